// Plain text and filled edges in one draw: an edge (texture x below 0) is u_edgeColor, a letter
// u_color where the glyph covers, both straight RGBA written premultiplied, as the edge and
// textstyle0.fsh programs draw them.
varying vec2 v_texCoord;

uniform vec4 u_color;
uniform vec4 u_edgeColor;

void main() {
  if (v_texCoord.x < 0.0) {
    gl_FragColor = vec4(u_edgeColor.rgb * u_edgeColor.a, u_edgeColor.a);
  } else {
    float coverage = texture2D(CC_Texture0, v_texCoord).a;
    gl_FragColor = vec4(u_color.rgb * u_color.a, u_color.a) * coverage;
  }
}
