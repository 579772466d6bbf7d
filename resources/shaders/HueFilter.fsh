// Rotates the chroma plane of YIQ by hueAdjust radians.
varying vec2 v_texCoord;

uniform float opacity;
uniform float hueAdjust;

void main() {
  vec4 s = texture2D(CC_Texture0, v_texCoord);
  vec3 c = s.a > 0.0 ? s.rgb / s.a : vec3(0.0);
  float y = dot(c, vec3(0.299, 0.587, 0.114));
  float i = dot(c, vec3(0.596, -0.274, -0.322));
  float q = dot(c, vec3(0.211, -0.523, 0.312));
  float cs = cos(hueAdjust);
  float sn = sin(hueAdjust);
  vec3 yiq = vec3(y, i * cs - q * sn, i * sn + q * cs);
  vec3 r = vec3(dot(yiq, vec3(1.0, 0.956170685, 0.621432566)),
                dot(yiq, vec3(1.0, -0.272688602, -0.646813237)),
                dot(yiq, vec3(1.0, -1.103744082, 1.700623095)));
  gl_FragColor = vec4(clamp(r, 0.0, 1.0) * s.a, s.a) * opacity;
}
