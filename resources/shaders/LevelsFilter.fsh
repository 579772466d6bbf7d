// Input levels with a mid-tone gamma, then output levels. The uniforms "min" and "max"
// hide the functions of those names, so only clamp is called.
varying vec2 v_texCoord;

uniform float opacity;
uniform vec3 min;
uniform vec3 mid;
uniform vec3 max;
uniform vec3 minOutput;
uniform vec3 maxOutput;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  vec3 range = clamp(max - min, 0.001, 1.0);
  vec3 x = clamp((c - min) / range, 0.0, 1.0);
  vec3 m = clamp((mid - min) / range, 0.001, 0.999);
  vec3 y = pow(x, log(vec3(0.5)) / log(m));
  vec3 r = minOutput + (maxOutput - minOutput) * y;
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
