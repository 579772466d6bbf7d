#pragma once
// A GL shader program built from GLSL 1.20 style sources. A prelude is put in front of each
// source: "#version 120", empty lowp/mediump/highp, the built-in matrix and time uniforms
// (CC_PMatrix, CC_MVMatrix, CC_MVPMatrix, CC_Time, CC_SinTime, CC_CosTime, CC_Random01) and, in
// fragment shaders, the sampler CC_Texture0. Sources declare none of these nor #version.
//
// Uniform setters remember the last value per location and skip an unchanged one. A failed file
// read, compile or link prints one line on stderr; such a program never becomes current.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Mat4.h"

namespace scene {

enum VertexAttrib : unsigned { kAttribPosition = 0, kAttribColor = 1, kAttribTexCoords = 2 };
inline constexpr const char* kAttribNamePosition = "a_position";
inline constexpr const char* kAttribNameColor = "a_color";
inline constexpr const char* kAttribNameTexCoord = "a_texCoord";

class Program {
  struct Token {};

 public:
  // Compiles both sources; the names label diagnostics.
  static std::shared_ptr<Program> fromSources(std::string_view vertexSource,
                                              std::string_view fragmentSource,
                                              std::string vertexName = "vertex shader",
                                              std::string fragmentName = "fragment shader");
  // Reads two bundle resources by bare name and compiles them.
  static std::shared_ptr<Program> fromFiles(std::string_view vertexFile, std::string_view fragmentFile);

  Program(Token, std::string vertexName, std::string fragmentName);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Before link().
  void bindAttribute(const char* name, unsigned index);
  // Links (again); forgets cached locations and values, which a link resets.
  bool link();
  // Sets CC_Texture0 to texture unit 0.
  void updateUniforms();
  // Makes this program current, or no program when it is not linked.
  void use();
  // The stack tops of the current RenderContext, P × MV, the time values and a random vec4.
  void setBuiltinUniforms();

  // Cached until the next link; -1 when the program has no such active uniform.
  int uniformLocation(std::string_view name);

  // Location -1 is ignored. A changed value makes this program current first.
  void setUniform(int location, int value);
  void setUniform(int location, float value);
  void setUniform(int location, const std::array<float, 3>& value);
  void setUniform(int location, const std::array<float, 4>& value);
  void setUniform(int location, const Mat4& value);

  unsigned id() const { return m_id; }
  bool isLinked() const { return m_linked; }

 private:
  struct Cached {
    unsigned char kind = 0;  // 0 unset, else the number of floats (int values use kind 255)
    std::array<float, 16> value{};
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Builtins {
    int p = -1, mv = -1, mvp = -1, time = -1, sinTime = -1, cosTime = -1, random = -1, sampler = -1;
  };

  bool compile(unsigned type, std::string_view source, const std::string& name);
  void report(const std::string& what, const std::string& log);
  // True when the value differs from the cached one (and caches it).
  bool changed(int location, unsigned char kind, const float* value);
  void forgetUniforms();

  unsigned m_id = 0;
  std::vector<unsigned> m_shaders;
  std::string m_vertexName, m_fragmentName;
  bool m_compiled = true;
  bool m_linked = false;
  bool m_reported = false;
  Builtins m_builtins;
  std::vector<Cached> m_values;
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> m_locations;
};

}  // namespace scene
