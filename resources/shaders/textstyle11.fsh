// Relief: the colour brightened where coverage rises towards the lower right (edges facing the
// upper-left light) and darkened where it falls; flat areas look like plain text.
varying vec2 v_texCoord;

uniform vec4 u_color;

void main() {
  float coverage = texture2D(CC_Texture0, v_texCoord).a;
  vec2 upLeft = v_texCoord - dFdx(v_texCoord) + dFdy(v_texCoord);
  float slope = coverage - texture2D(CC_Texture0, upLeft).a;
  vec3 rgb = clamp(u_color.rgb * (1.0 + 0.5 * slope), 0.0, 1.0);
  gl_FragColor = vec4(rgb * u_color.a, u_color.a) * coverage;
}
