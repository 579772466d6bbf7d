// The luminance overlaid on filterColor, mixed in by intensity.
varying vec2 v_texCoord;

uniform float opacity;
uniform float intensity;
uniform vec3 filterColor;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  vec3 o = l < 0.5 ? 2.0 * l * filterColor
                   : 1.0 - 2.0 * (1.0 - l) * (1.0 - filterColor);
  vec3 r = mix(c, o, intensity);
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
