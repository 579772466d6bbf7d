// Inside a circle of radius 0.25 round the centre, each block of a 32 × 32 grid takes the colour
// at its block's centre.
varying vec2 v_texCoord;

uniform float opacity;

void main() {
  vec2 uv = v_texCoord;
  if (length(uv - vec2(0.5)) < 0.25) {
    uv = (floor(uv * 32.0) + 0.5) / 32.0;
  }
  gl_FragColor = texture2D(CC_Texture0, uv) * opacity;
}
