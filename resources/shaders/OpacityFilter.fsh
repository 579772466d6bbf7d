// The texture times the layer's opacity; exact at 1.0.
varying vec2 v_texCoord;

uniform float opacity;

void main() {
  gl_FragColor = texture2D(CC_Texture0, v_texCoord) * opacity;
}
