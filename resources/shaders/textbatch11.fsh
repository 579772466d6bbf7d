// Relief text and filled edges in one draw: letters as textstyle11.fsh draws them, edges (texture
// x below 0) u_edgeColor, premultiplied.
varying vec2 v_texCoord;

uniform vec4 u_color;
uniform vec4 u_edgeColor;

void main() {
  float coverage = texture2D(CC_Texture0, v_texCoord).a;
  vec2 upLeft = v_texCoord - dFdx(v_texCoord) + dFdy(v_texCoord);
  float slope = coverage - texture2D(CC_Texture0, upLeft).a;
  vec3 rgb = clamp(u_color.rgb * (1.0 + 0.5 * slope), 0.0, 1.0);
  vec4 letter = vec4(rgb * u_color.a, u_color.a) * coverage;
  vec4 edge = vec4(u_edgeColor.rgb * u_edgeColor.a, u_edgeColor.a);
  gl_FragColor = v_texCoord.x < 0.0 ? edge : letter;
}
