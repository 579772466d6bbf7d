// Variable-radius background blur. u_image0: the photo B (premultiplied), u_image1: the radius
// map R (alpha = radius byte), u_image2: the cut-out C (alpha = matte). The GPU filter layer
// declares v_texCoord and the samplers. Every input is sampled at the output pixel's position.
uniform float texelWidth;
uniform float texelHeight;

void main() {
  vec2 p = v_texCoord;
  vec4 centre = texture2D(u_image0, p);
  float r = texture2D(u_image1, p).a * 256.0;
  // A zero radius samples only p with weight 1 - a: B at p.
  if (r <= 0.0) {
    gl_FragColor = centre;
    return;
  }

  float y = 0.3 * centre.r + 0.6 * centre.g + 0.1 * centre.b;
  if (y > 200.0 / 256.0) {
    r = r + (y - 200.0 / 256.0) * 256.0 * r / 100.0;
  }
  if (texture2D(u_image2, p).a > 0.999) {
    gl_FragColor = centre;
    return;
  }

  // Above radius 6 the disc keeps 8832 / long side samples a side and spreads them; capped at
  // 127 because the driver ends a loop after 65,535 rounds.
  float s = 1.0;
  if (r > 6.0) {
    float perSide = min(floor(min(texelWidth, texelHeight) * 1472.0 * 6.0), 127.0);
    s = r / perSide;
    r = perSide;
  }

  float n = 2.0 * r + 1.0;
  float nn = n * n;
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  float count = 0.0;
  for (float k = 0.0; k < nn; k += 1.0) {
    float row = floor(k / n);
    float col = k - row * n;
    float dx = col - r;
    float dy = row - r;
    if (dx * dx + dy * dy <= r * r) {
      vec2 q = p + vec2(texelWidth * dx * s, texelHeight * dy * s);
      float w = 1.0 - texture2D(u_image2, q).a;
      sum += w * texture2D(u_image0, q).rgb;
      weight += w;
      count += 1.0;
    }
  }

  // No sample, or every one inside the subject: B at p.
  vec3 colour = (count == 0.0 || weight < 1e-6) ? centre.rgb : sum / weight;
  gl_FragColor = vec4(colour, centre.a);
}
