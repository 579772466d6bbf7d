// Between grey (0) and twice the colour's saturation (1); 0.5 leaves it.
varying vec2 v_texCoord;

uniform float opacity;
uniform float saturation;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  vec3 r = mix(vec3(dot(c, vec3(0.2126, 0.7152, 0.0722))), c, 2.0 * saturation);
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
