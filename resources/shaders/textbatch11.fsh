// Relief text and filled edges in one draw: letters as textstyle11.fsh draws them, edge vertices
// (texture x below 0) their colour, premultiplied.
varying vec2 v_texCoord;
varying vec4 v_color;

void main() {
  float coverage = texture2D(CC_Texture0, v_texCoord).a;
  vec2 upLeft = v_texCoord - dFdx(v_texCoord) + dFdy(v_texCoord);
  float slope = coverage - texture2D(CC_Texture0, upLeft).a;
  vec3 rgb = clamp(v_color.rgb * (1.0 + 0.5 * slope), 0.0, 1.0);
  vec4 letter = vec4(rgb * v_color.a, v_color.a) * coverage;
  vec4 edge = vec4(v_color.rgb * v_color.a, v_color.a);
  gl_FragColor = v_texCoord.x < 0.0 ? edge : letter;
}
