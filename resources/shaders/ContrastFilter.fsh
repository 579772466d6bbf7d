// Stretches the channels about mid grey.
varying vec2 v_texCoord;

uniform float opacity;
uniform float contrast;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  vec3 r = (c - 0.5) * contrast + 0.5;
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
