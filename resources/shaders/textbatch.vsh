// Glyph batches: position, glyph texture coordinates (x below 0 on edge meshes, which have no
// texture) and each vertex's straight colour.
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying vec2 v_texCoord;
varying vec4 v_color;

void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
  v_color = a_color;
}
