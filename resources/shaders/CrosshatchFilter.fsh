// White paper with up to four sets of diagonal hatching, more of them the darker the colour.
varying vec2 v_texCoord;

uniform float opacity;
uniform float crossHatchSpacing;
uniform float lineWidth;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  float sp = crossHatchSpacing;
  float u = v_texCoord.s;
  float v = v_texCoord.t;
  float ink = 1.0;
  if (l < 0.99 && mod(u + v, sp) < lineWidth) ink = 0.0;
  if (l < 0.75 && mod(u - v, sp) < lineWidth) ink = 0.0;
  if (l < 0.5 && mod(u + v - sp / 2.0, sp) < lineWidth) ink = 0.0;
  if (l < 0.3 && mod(u - v - sp / 2.0, sp) < lineWidth) ink = 0.0;
  gl_FragColor = vec4(vec3(ink) * s.a, s.a) * opacity;
}
