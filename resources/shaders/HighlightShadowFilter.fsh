// Lifts shadows and pulls highlights on the luminance, keeping the hue.
varying vec2 v_texCoord;

uniform float opacity;
uniform float shadows;
uniform float highlights;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  float lt = l + 0.5 * shadows * (1.0 - l) * (1.0 - l) + 0.5 * (highlights - 1.0) * l * l;
  vec3 r = l > 0.0 ? c * (lt / l) : vec3(lt);
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
