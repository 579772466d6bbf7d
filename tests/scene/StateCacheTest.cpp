// Run with force_gl_names_reuse=true (set by CMake): Mesa hands freed names out again only then.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <vector>

#include "EglWindow.h"
#include "GLState.h"
#include "Program.h"
#include "RenderTexture.h"
#include "SceneTestHelpers.h"

namespace {

// Minimal shaders: position through the built-in matrix, every fragment white.
constexpr const char* kVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = CC_MVPMatrix * a_position; }\n";
constexpr const char* kFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

class SceneStateCache : public ::testing::Test {
 protected:
  // Each test needs a current GL context from the 100 × 80 window.
  void SetUp() override { ASSERT_TRUE(window.ok()) << window.error(); }
  test::EglWindow window{100, 80};
};

}  // namespace

// If the state cache still recorded the deleted name as bound, makeTexture's bind of the reused
// name would be skipped and the green upload would miss it.
TEST_F(SceneStateCache, DeletedTextureNameIsBoundAgainWhenReused) {
  const GLuint first = scenetest::makeTexture(1, 1, {255, 0, 0, 255});
  scene::gl::deleteTexture(first);
  // Green into a texture that GL gives the freed name.
  const GLuint second = scenetest::makeTexture(1, 1, {0, 255, 0, 255});
  ASSERT_EQ(second, first) << "names are not reused: is force_gl_names_reuse=true set?";

  // A 4 × 4 target fully covered by the 1 × 1 texture, so the centre must read pure green.
  auto target = scene::RenderTexture::create(4, 4);
  ASSERT_NE(target, nullptr);
  target->begin();
  scenetest::drawTexture(second, 0, 0, 4, 4);
  target->end();
  EXPECT_EQ(scenetest::pixelOf(*target, 2, 2), (scenetest::Rgba{0, 255, 0, 255}));
  scene::gl::deleteTexture(second);
}

namespace {
// Reads the binding on one unit and restores the active unit, so the query does not change the
// active-unit state the tests check.
GLuint boundOnUnit(unsigned unit) {
  GLint active = 0, bound = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0 + unit);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glActiveTexture(GLenum(active));
  return GLuint(bound);
}
}  // namespace

TEST_F(SceneStateCache, UnitsCacheApartAndADeletedNameIsBoundAgainOnItsUnit) {
  const GLuint onZero = scenetest::makeTexture(1, 1, {255, 0, 0, 255});
  const GLuint onTwo = scenetest::makeTexture(1, 1, {0, 255, 0, 255});
  scene::gl::bindTexture2D(onZero, 0);
  scene::gl::bindTexture2D(onTwo, 2);
  EXPECT_EQ(boundOnUnit(0), onZero);
  EXPECT_EQ(boundOnUnit(2), onTwo);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // Binding through the cache on unit 2 leaves unit 0 active again.
  EXPECT_EQ(active, GL_TEXTURE0);

  // GL unbinds a deleted texture from every unit; the cache must forget it on unit 2 too.
  scene::gl::deleteTexture(onTwo);
  GLuint reused = 0;
  // Made directly with GL to get the freed name without a cache bind.
  glGenTextures(1, &reused);
  ASSERT_EQ(reused, onTwo) << "names are not reused: is force_gl_names_reuse=true set?";
  scene::gl::bindTexture2D(reused, 2);
  // A cache that still recorded onTwo on unit 2 would skip this bind, leaving unit 2 empty.
  EXPECT_EQ(boundOnUnit(2), reused);
  EXPECT_EQ(boundOnUnit(0), onZero);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);

  scene::gl::deleteTexture(reused);
  scene::gl::deleteTexture(onZero);
}

// A program deleted while current, then a new one given the same id: use() must still call GL, not
// trust the cached id.
TEST_F(SceneStateCache, ProgramReusingADestroyedProgramsNameBecomesCurrent) {
  auto program = scene::Program::fromSources(kVertex, kFragment);
  ASSERT_TRUE(program->link());
  program->use();
  const unsigned oldId = program->id();
  program.reset();

  auto next = scene::Program::fromSources(kVertex, kFragment);
  ASSERT_EQ(next->id(), oldId) << "names are not reused: is force_gl_names_reuse=true set?";
  ASSERT_TRUE(next->link());
  next->use();
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(GLuint(current), next->id());
}

TEST_F(SceneStateCache, DrawCountsAndRestoresVertexBindings) {
  auto program = scene::Program::fromSources(kVertex, kFragment);
  program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
  ASSERT_TRUE(program->link());
  GLuint array = 0, buffer = 0;
  glGenVertexArrays(1, &array);
  glGenBuffers(1, &buffer);
  glBindVertexArray(array);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);

  // drawArrays must count each draw it issues and leave the caller's vertex array and buffer
  // bindings as they were.
  const std::uint64_t before = scene::gl::drawCount();
  program->use();
  const float triangle[] = {0, 0, 1, 0, 0, 1};
  scene::gl::drawArrays(GL_TRIANGLES, triangle);
  EXPECT_EQ(scene::gl::drawCount(), before + 1);
  GLint boundArray = 0, boundBuffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
  EXPECT_EQ(GLuint(boundArray), array);
  EXPECT_EQ(GLuint(boundBuffer), buffer);

  // No linked program current: no draw, nothing counted.
  scene::gl::useProgram(0);
  // After useProgram(0) the cache knows no program is current, so the draw is skipped and the
  // count stays.
  scene::gl::drawArrays(GL_TRIANGLES, triangle);
  EXPECT_EQ(scene::gl::drawCount(), before + 1);

  // A program made current behind the cache's back is seen after an invalidation.
  glUseProgram(program->id());
  // invalidateStateCache makes the cache read GL's state again, so the program set behind its back
  // is seen and the draw counted.
  scene::gl::invalidateStateCache();
  scene::gl::drawArrays(GL_TRIANGLES, triangle);
  EXPECT_EQ(scene::gl::drawCount(), before + 2);

  glBindVertexArray(0);
  glDeleteVertexArrays(1, &array);
  glDeleteBuffers(1, &buffer);
}
