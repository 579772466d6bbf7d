/*
 * Builds and drives one GL shader program. fromSources and fromFiles create the program object and
 * compile each source behind a prelude. Callers then bind attributes, call link(), and set
 * uniforms. A failed read or compile sets m_compiled false, so link() fails and use() binds
 * program 0. Uniform setters pass through changed(), which keeps the last value per location. An
 * unchanged value makes no GL call, and a changed one first makes this program current, because
 * glUniform acts on the current program.
 */
#include "Program.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "GLState.h"
#include "RenderContext.h"
#include "Resources.h"
#include "internal/ContextState.h"

namespace scene {

namespace {

// The empty precision defines let GLES-style sources compile as desktop GLSL 1.20. The uniforms
// declared here are the ones that link() looks up and setBuiltinUniforms() fills.
constexpr std::string_view kCommonPrelude =
    "#version 120\n"
    "#define lowp\n"
    "#define mediump\n"
    "#define highp\n"
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n";
constexpr std::string_view kFragmentPrelude = "uniform sampler2D CC_Texture0;\n";
// Diagnostics count the file's own lines from 1 (GLSL 1.20: the line after #line N is N + 1).
constexpr std::string_view kLineReset = "#line 0\n";

// The kind marker for int uniforms stays clear of the float counts 1, 3, 4 and 16. The int's bits
// sit in one float slot.
constexpr unsigned char kIntKind = 255;

// Trims trailing newlines and spaces, then joins the lines with " | " so that a multi-line GL log
// prints as one stderr line. For example, "a\nb\n" becomes "a | b".
std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += " | ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<Program> Program::fromSources(std::string_view vertexSource,
                                              std::string_view fragmentSource,
                                              std::string vertexName, std::string fragmentName) {
  detail::requireContext("Program::fromSources");
  auto program = std::make_shared<Program>(Token{}, std::move(vertexName), std::move(fragmentName));
  // The fragment shader is compiled only after the vertex shader succeeds, so at most one compile
  // error is reported.
  if (program->compile(GL_VERTEX_SHADER, vertexSource, program->m_vertexName)) {
    program->compile(GL_FRAGMENT_SHADER, fragmentSource, program->m_fragmentName);
  }
  return program;
}

std::shared_ptr<Program> Program::fromFiles(std::string_view vertexFile, std::string_view fragmentFile) {
  detail::requireContext("Program::fromFiles");
  std::optional<std::string> vertex = Resources::readText(vertexFile);
  std::optional<std::string> fragment = Resources::readText(fragmentFile);
  if (vertex && fragment) {
    return fromSources(*vertex, *fragment, std::string(vertexFile), std::string(fragmentFile));
  }
  // A program object is still returned, so callers never get null. With m_compiled false, link()
  // fails and use() binds program 0.
  auto program = std::make_shared<Program>(Token{}, std::string(vertexFile), std::string(fragmentFile));
  program->m_compiled = false;
  // Lists the unreadable names, for example "a.vsh, b.fsh" when both reads fail.
  std::string missing = vertex ? "" : std::string(vertexFile);
  if (!fragment) missing += (missing.empty() ? "" : ", ") + std::string(fragmentFile);
  program->report("cannot read", missing);
  return program;
}

Program::Program(Token, std::string vertexName, std::string fragmentName)
    : m_id(glCreateProgram()), m_vertexName(std::move(vertexName)),
      m_fragmentName(std::move(fragmentName)) {}

Program::~Program() {
  // Without a current context the GL context is gone too, and its names with it.
  if (!RenderContext::current()) return;
  gl::detail::releaseProgram(m_id);
  for (unsigned shader : m_shaders) glDeleteShader(shader);
  glDeleteProgram(m_id);
}

void Program::report(const std::string& what, const std::string& log) {
  // Only the first failure of a program is printed. After a compile error, the link failure that
  // follows stays silent.
  if (m_reported) return;
  m_reported = true;
  std::fprintf(stderr, "scene: shader program (%s, %s): %s: %s\n", m_vertexName.c_str(),
               m_fragmentName.c_str(), what.c_str(), oneLine(log).c_str());
}

// A vertex shader gets the fragment prelude with length 0, so CC_Texture0 is declared only in
// fragment shaders. A successful shader stays attached and is kept for the destructor to delete. A
// failed one is deleted at once.
bool Program::compile(unsigned type, std::string_view source, const std::string& name) {
  const GLuint shader = glCreateShader(type);
  const char* parts[4] = {kCommonPrelude.data(), kFragmentPrelude.data(), kLineReset.data(),
                          source.data()};
  GLint lengths[4] = {GLint(kCommonPrelude.size()), GLint(kFragmentPrelude.size()),
                      GLint(kLineReset.size()), GLint(source.size())};
  if (type != GL_FRAGMENT_SHADER) lengths[1] = 0;
  glShaderSource(shader, 4, parts, lengths);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer has at least one byte, so data() is writable even when the driver reports a
    // length of 0. The strlen resize then drops the terminator.
    std::string log(std::size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    glDeleteShader(shader);
    m_compiled = false;
    report("cannot compile " + name, log);
    return false;
  }
  glAttachShader(m_id, shader);
  m_shaders.push_back(shader);
  return true;
}

void Program::bindAttribute(const char* name, unsigned index) { glBindAttribLocation(m_id, index, name); }

// The cache is cleared first because a relink can renumber uniform locations. m_linked is cleared
// before any check, so a failed link leaves uniformLocation() returning -1 and use() binding 0.
bool Program::link() {
  forgetUniforms();
  m_linked = false;
  if (!m_compiled) return false;
  glLinkProgram(m_id);
  GLint ok = GL_FALSE;
  glGetProgramiv(m_id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(m_id, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(m_id, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    report("cannot link", log);
    // A failed relink leaves GL's current program unusable; the cache must ask again.
    gl::detail::forgetProgram(m_id);
    return false;
  }
  // This must come before the lookups, because uniformLocation() returns -1 while m_linked is
  // false.
  m_linked = true;
  m_builtins.p = uniformLocation("CC_PMatrix");
  m_builtins.mv = uniformLocation("CC_MVMatrix");
  m_builtins.mvp = uniformLocation("CC_MVPMatrix");
  m_builtins.time = uniformLocation("CC_Time");
  m_builtins.sinTime = uniformLocation("CC_SinTime");
  m_builtins.cosTime = uniformLocation("CC_CosTime");
  m_builtins.random = uniformLocation("CC_Random01");
  m_builtins.sampler = uniformLocation("CC_Texture0");
  return true;
}

void Program::forgetUniforms() {
  m_values.clear();
  m_locations.clear();
  m_builtins = {};
}

// Binds the texture to unit 0.
void Program::updateUniforms() { setUniform(m_builtins.sampler, 0); }

void Program::use() { gl::useProgram(m_linked ? m_id : 0); }

// The p and mv setters ignore location -1 themselves. The product P × MV is computed only when
// CC_MVPMatrix is active. For t = 8, CC_Time becomes (0.8, 8, 16, 32) and CC_SinTime becomes (sin
// 1, sin 2, sin 4, sin 8).
void Program::setBuiltinUniforms() {
  detail::ContextState& state = detail::requireState("Program::setBuiltinUniforms");
  const Mat4& p = state.projection.top();
  const Mat4& mv = state.modelView.top();
  setUniform(m_builtins.p, p);
  setUniform(m_builtins.mv, mv);
  if (m_builtins.mvp != -1) setUniform(m_builtins.mvp, p * mv);
  const float t = float(state.time);
  // Records in the context state that this draw used a time or random uniform.
  if (m_builtins.time != -1 || m_builtins.sinTime != -1 || m_builtins.cosTime != -1 || m_builtins.random != -1)
    state.timeVaryingDraws = true;
  if (m_builtins.time != -1) setUniform(m_builtins.time, std::array<float, 4>{t / 10, t, 2 * t, 4 * t});
  if (m_builtins.sinTime != -1) {
    setUniform(m_builtins.sinTime, std::array<float, 4>{std::sin(t / 8), std::sin(t / 4),
                                                        std::sin(t / 2), std::sin(t)});
  }
  if (m_builtins.cosTime != -1) {
    setUniform(m_builtins.cosTime, std::array<float, 4>{std::cos(t / 8), std::cos(t / 4),
                                                        std::cos(t / 2), std::cos(t)});
  }
  if (m_builtins.random != -1) {
    std::uniform_real_distribution<float> unit(0, 1);
    setUniform(m_builtins.random, std::array<float, 4>{unit(state.random), unit(state.random),
                                                       unit(state.random), unit(state.random)});
  }
}

// A result of -1 is cached too, so a missing uniform is queried from GL once per link. The
// transparent hash lets a hit look up the string_view without allocating.
int Program::uniformLocation(std::string_view name) {
  if (!m_linked) return -1;
  if (auto it = m_locations.find(name); it != m_locations.end()) return it->second;
  const std::string key(name);
  const int location = glGetUniformLocation(m_id, key.c_str());
  m_locations.emplace(key, location);
  return location;
}

// Callers pass only a non-negative location. m_values grows to location + 1. For example, location
// 7 gives 8 slots, and the new slots start with kind 0, which never matches.
bool Program::changed(int location, unsigned char kind, const float* value) {
  const std::size_t index = std::size_t(location);
  if (index >= m_values.size()) m_values.resize(index + 1);
  Cached& cached = m_values[index];
  // An int is compared as one float slot; otherwise the kind is the float count.
  const std::size_t count = kind == kIntKind ? 1 : kind;
  // The kind must match as well, so the same bits set once as an int and once as a float count as
  // a change.
  if (cached.kind == kind && std::memcmp(cached.value.data(), value, count * sizeof(float)) == 0) {
    return false;
  }
  cached.kind = kind;
  std::memcpy(cached.value.data(), value, count * sizeof(float));
  gl::useProgram(m_id);
  return true;
}

void Program::setUniform(int location, int value) {
  if (location < 0 || !m_linked) return;
  float bits;
  // The int's bits are copied unchanged into a float so that changed() can compare them with
  // memcmp.
  std::memcpy(&bits, &value, sizeof bits);
  if (changed(location, kIntKind, &bits)) glUniform1i(location, value);
}

void Program::setUniform(int location, float value) {
  // The common case of a filter's parameters; kept short, it runs for every draw.
  if (location < 0) return;
  const std::size_t index = std::size_t(location);
  // This fast path reads the cache without calling changed(). NaN is excluded from it, so a NaN
  // always falls through to changed(), whose byte compare can still match it.
  if (index < m_values.size() && m_values[index].kind == 1 && m_values[index].value[0] == value &&
      !std::isnan(value)) {
    return;
  }
  if (m_linked && changed(location, 1, &value)) glUniform1f(location, value);
}

void Program::setUniform(int location, const std::array<float, 3>& value) {
  if (location < 0 || !m_linked) return;
  if (changed(location, 3, value.data())) glUniform3fv(location, 1, value.data());
}

void Program::setUniform(int location, const std::array<float, 4>& value) {
  if (location < 0 || !m_linked) return;
  if (changed(location, 4, value.data())) glUniform4fv(location, 1, value.data());
}

void Program::setUniform(int location, const Mat4& value) {
  if (location < 0 || !m_linked) return;
  if (changed(location, 16, value.data())) glUniformMatrix4fv(location, 1, GL_FALSE, value.data());
}

}  // namespace scene
