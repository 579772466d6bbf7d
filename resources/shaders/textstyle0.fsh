// Plain text: u_color (straight RGBA) where the glyph covers, premultiplied.
varying vec2 v_texCoord;

uniform vec4 u_color;

void main() {
  float coverage = texture2D(CC_Texture0, v_texCoord).a;
  gl_FragColor = vec4(u_color.rgb * u_color.a, u_color.a) * coverage;
}
