// Black dots on white, one per cell, larger where the cell's centre is darker.
varying vec2 v_texCoord;

uniform float opacity;
uniform float fractionalWidthOfPixel;
uniform float aspectRatio;
uniform float dotScaling;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec2 cell = vec2(0.05 * fractionalWidthOfPixel, 0.05 * fractionalWidthOfPixel * aspectRatio);
  if (cell.x == 0.0 || cell.y == 0.0) {
    gl_FragColor = s * opacity;
    return;
  }
  vec2 centre = (floor(v_texCoord / cell) + 0.5) * cell;
  vec4 cs = texture2D(CC_Texture0, centre);
  vec3 cc = cs.a > 0.0 ? cs.rgb / cs.a : vec3(0.0);
  float l = clamp(dot(cc, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
  float dotRadius = dotScaling * cell.x * 0.7071 * sqrt(1.0 - l);
  float ink = distance(v_texCoord, centre) < dotRadius ? 0.0 : 1.0;
  gl_FragColor = vec4(vec3(ink) * s.a, s.a) * opacity;
}
