// Removes a haze that grows with the texture's t.
varying vec2 v_texCoord;

uniform float opacity;
uniform float distance;
uniform float slope;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  float d = distance + slope * v_texCoord.t;
  vec3 r = (c - d) / (1.0 - d > 0.001 ? 1.0 - d : 0.001);
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
