/*
 * Exercises scene::Program with a small shader pair that uses CC_MVPMatrix and CC_Time without
 * declaring them, so the program must supply those names itself. Uniform values are read back
 * straight from GL. This checks the cached setters, the built-in uniforms taken from the bound
 * render target and the render context's clock, and the one-line error report for a missing file
 * or a failed compile.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <fstream>

#include "EglWindow.h"
#include "Program.h"
#include "RenderContext.h"
#include "RenderTexture.h"
#include "Resources.h"
#include "SceneTestHelpers.h"
#include "TempDir.h"

namespace {

// v_time goes into the colour at a scale of 1e-9, so CC_Time stays in use and keeps a location
// while the colour stays u_value.
constexpr const char* kVertex = R"(
attribute vec4 a_position;
varying lowp vec4 v_time;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_time = CC_Time;
}
)";

constexpr const char* kFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform lowp float u_value;
varying lowp vec4 v_time;
void main() {
  gl_FragColor = vec4(u_value) + v_time * 1e-9;
}
)";

std::shared_ptr<scene::Program> linkedProgram() {
  auto program = scene::Program::fromSources(kVertex, kFragment);
  // Bound before link, so the position attribute takes the fixed index kAttribPosition.
  program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
  program->link();
  return program;
}

float uniformValue(const scene::Program& program, const char* name) {
  float value = -1;
  // Asks GL itself, bypassing Program's cache. The value stays -1 if GL writes nothing.
  glGetUniformfv(program.id(), glGetUniformLocation(program.id(), name), &value);
  return value;
}

std::size_t lineCount(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

class SceneProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.ok()) << window.error(); }
  test::EglWindow window{100, 80};
};

}  // namespace

TEST_F(SceneProgram, PreludeNamesLinkAndValuesSurviveARelink) {
  auto program = linkedProgram();
  ASSERT_TRUE(program->isLinked());
  const int location = program->uniformLocation("u_value");
  ASSERT_NE(location, -1);

  program->setUniform(location, 0.5f);
  EXPECT_FLOAT_EQ(uniformValue(*program, "u_value"), 0.5f);
  // An unchanged value is not sent again.
  glUniform1f(location, 0.25f);
  program->setUniform(location, 0.5f);
  EXPECT_FLOAT_EQ(uniformValue(*program, "u_value"), 0.25f);

  // A link resets the program's values, so the cache must forget them.
  ASSERT_TRUE(program->link());
  program->setUniform(program->uniformLocation("u_value"), 0.5f);
  EXPECT_FLOAT_EQ(uniformValue(*program, "u_value"), 0.5f);
}

TEST_F(SceneProgram, ProgramsKeepTheirValuesApart) {
  auto a = linkedProgram();
  auto b = linkedProgram();
  // Both programs give u_value the same location, so b's write only goes through if values are
  // cached per program.
  ASSERT_EQ(a->uniformLocation("u_value"), b->uniformLocation("u_value"));
  a->setUniform(a->uniformLocation("u_value"), 0.5f);
  b->setUniform(b->uniformLocation("u_value"), 0.5f);
  EXPECT_FLOAT_EQ(uniformValue(*a, "u_value"), 0.5f);
  EXPECT_FLOAT_EQ(uniformValue(*b, "u_value"), 0.5f);
  // A setter makes its own program current.
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(GLuint(current), b->id());
}

TEST_F(SceneProgram, BuiltinsFollowTheTargetAndTheClock) {
  auto program = linkedProgram();
  auto target = scene::RenderTexture::create(64, 32);
  ASSERT_TRUE(target && program->isLinked());
  // With the clock at 2, CC_Time is (t/10, t, 2t, 4t) = (0.2, 2, 4, 8).
  window.renderContext().setTime(2);
  target->begin();
  program->use();
  program->setBuiltinUniforms();
  target->end();

  float mvp[16];
  glGetUniformfv(program->id(), program->uniformLocation("CC_MVPMatrix"), mvp);
  // An orthographic box over the 64 × 32 target with depth -1024..1024, taken from the target
  // bound when setBuiltinUniforms ran.
  const scene::Mat4 expected = scene::Mat4::ortho(0, 64, 0, 32, -1024, 1024);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mvp[i], expected.m[std::size_t(i)]) << i;
  float time[4];
  glGetUniformfv(program->id(), program->uniformLocation("CC_Time"), time);
  EXPECT_FLOAT_EQ(time[0], 0.2f);
  EXPECT_FLOAT_EQ(time[1], 2);
  EXPECT_FLOAT_EQ(time[2], 4);
  EXPECT_FLOAT_EQ(time[3], 8);
}

TEST_F(SceneProgram, MissingFileIsReportedOnceAndDrawsNothing) {
  test::TempDir dir;
  std::ofstream(dir / "plain.vsh") << kVertex;
  // Bare names resolve below this root. It is cleared afterwards, so later tests see no root.
  scene::Resources::setRoot(dir.path());
  testing::internal::CaptureStderr();
  auto program = scene::Program::fromFiles("plain.vsh", "missing.fsh");
  program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
  EXPECT_FALSE(program->link());
  // Even after a second failed link, the log must hold exactly one line.
  EXPECT_FALSE(program->link());
  const std::string log = testing::internal::GetCapturedStderr();
  scene::Resources::setRoot({});
  EXPECT_FALSE(program->isLinked());
  EXPECT_EQ(lineCount(log), 1u) << log;
  EXPECT_NE(log.find("missing.fsh"), std::string::npos) << log;

  auto target = scene::RenderTexture::create(8, 8);
  // The target is cleared blue, and the quad drawn with the unlinked program must leave it blue.
  target->clear(0, 0, 1, 1);
  target->begin();
  program->use();
  const float quad[] = {0, 0, 8, 0, 0, 8, 8, 8};
  scene::gl::drawArrays(GL_TRIANGLE_STRIP, quad);
  target->end();
  EXPECT_EQ(scenetest::pixelOf(*target, 4, 4), (scenetest::Rgba{0, 0, 255, 255}));
}

TEST_F(SceneProgram, CompileErrorNamesTheFileAndItsOwnLine) {
  testing::internal::CaptureStderr();
  auto program = scene::Program::fromSources(kVertex, "void main() {\n  gl_FragColor = vec4(1.0);\n  oops;\n}\n",
                                             "good.vsh", "bad.fsh");
  EXPECT_FALSE(program->link());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(lineCount(log), 1u) << log;
  EXPECT_NE(log.find("bad.fsh"), std::string::npos) << log;
  EXPECT_NE(log.find(":3("), std::string::npos) << log;
}
