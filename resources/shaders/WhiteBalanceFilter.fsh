// Warms above 5000 K and cools below it; tint moves green against magenta.
varying vec2 v_texCoord;

uniform float opacity;
uniform float temperature;
uniform float tint;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  float k = temperature > 5000.0 ? (temperature - 5000.0) / 3000.0
                                  : (temperature - 5000.0) / 4000.0;
  vec3 r = c * vec3(1.0 + 0.25 * k, 1.0 - 0.25 * tint, 1.0 - 0.25 * k);
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
