// Plain text and filled edges in one draw: an edge vertex (texture x below 0) is its colour,
// premultiplied; a letter is that colour where the glyph covers, as textstyle0.fsh draws it.
varying vec2 v_texCoord;
varying vec4 v_color;

void main() {
  vec4 premultiplied = vec4(v_color.rgb * v_color.a, v_color.a);
  if (v_texCoord.x < 0.0) {
    gl_FragColor = premultiplied;
  } else {
    float coverage = texture2D(CC_Texture0, v_texCoord).a;
    gl_FragColor = premultiplied * coverage;
  }
}
