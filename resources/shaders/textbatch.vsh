// Glyph batches: position and glyph texture coordinates, x below 0 on edge meshes, which have no
// texture.
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
}
