/*
 * Holds the GLSL source of the built-in programs as constant strings and finds one by key. Each
 * table entry pairs a key with a vertex and a fragment source plus flags. The textured programs
 * share one vertex shader except the per-vertex colour one, which adds an a_color attribute. The
 * sources use CC_MVPMatrix and CC_Texture0 without declaring them here.
 */
#include "internal/BuiltinShaders.h"

#include <array>

namespace scene::detail {

namespace {

constexpr std::string_view kPositionTextureVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
}
)";

constexpr std::string_view kPositionTextureFragment = R"(
varying vec2 v_texCoord;
void main() {
  gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// Untextured: the point size comes from u_pointSize, so the same program can draw points as well
// as shapes.
constexpr std::string_view kPositionUColorVertex = R"(
attribute vec4 a_position;
uniform float u_pointSize;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  gl_PointSize = u_pointSize;
}
)";

// Targets hold premultiplied colour.
constexpr std::string_view kPositionUColorFragment = R"(
uniform vec4 u_color;
void main() {
  gl_FragColor = vec4(u_color.rgb * u_color.a, u_color.a);
}
)";

// Texture times a straight tint and opacity, written premultiplied.
constexpr std::string_view kPositionTextureUColorFragment = R"(
uniform vec4 u_color;
varying vec2 v_texCoord;
void main() {
  gl_FragColor = texture2D(CC_Texture0, v_texCoord) * vec4(u_color.rgb * u_color.a, u_color.a);
}
)";

// The same tint and opacity per vertex: quads of different tints need no uniform change between
// them, which the software driver pays for on every draw.
constexpr std::string_view kPositionTextureVColorVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
  v_color = a_color;
}
)";

constexpr std::string_view kPositionTextureVColorFragment = R"(
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(CC_Texture0, v_texCoord) * vec4(v_color.rgb * v_color.a, v_color.a);
}
)";

// Keys must stay distinct, since the lookup returns the first entry whose key matches.
constexpr std::array kBuiltins{
    BuiltinShader{"ShaderPositionTexture", kPositionTextureVertex, kPositionTextureFragment, true},
    BuiltinShader{"ShaderPosition_uColor", kPositionUColorVertex, kPositionUColorFragment, false},
    BuiltinShader{"ShaderPositionTexture_uColor", kPositionTextureVertex, kPositionTextureUColorFragment, true},
    BuiltinShader{"ShaderPositionTexture_vColor", kPositionTextureVColorVertex, kPositionTextureVColorFragment,
                  true, true},
};

}  // namespace

// Linear scan over the few entries, matching the key exactly and case-sensitively; the result
// points into the static table, so it stays valid for the whole run, or is null for an unknown
// key.
const BuiltinShader* findBuiltinShader(std::string_view key) {
  for (const BuiltinShader& shader : kBuiltins) {
    if (shader.key == key) return &shader;
  }
  return nullptr;
}

}  // namespace scene::detail
