// Magnifies a disc round the centre: points inside the radius are pulled towards the centre,
// most strongly at the centre.
varying vec2 v_texCoord;

uniform float opacity;
uniform float aspectRatio;
uniform float radius;
uniform float scale;

void main() {
  vec2 uv = v_texCoord;
  vec2 centre = vec2(0.5);
  float d = length(vec2(uv.s, 0.5 + (uv.t - 0.5) * aspectRatio) - centre);
  if (d < radius) {
    float k = 1.0 - scale * (radius - d) / radius;
    uv = centre + (uv - centre) * k * k;
  }
  gl_FragColor = texture2D(CC_Texture0, uv) * opacity;
}
