/*
 * Checks in a live GL context that each algorithm in the filter table builds a linked program
 * whose active uniforms match its parameters in name and type. It also checks that SetValue
 * reaches those uniforms, and that filters whose algorithm is unknown or whose program did not
 * link leave the draw target as it was. activeUniforms and uniformValue read the program state
 * back through GL queries. DocGLTest supplies the context and the read and solid helpers.
 */
#include "GPUImageFilter.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "DocGLTest.h"
#include "ImageFilter.h"
#include "Program.h"
#include "Resources.h"
#include "TempDir.h"
#include "TextStylePrograms.h"

namespace {

using GpuFilterProgram = DocGLTest;

// Maps each active uniform's name to its GL type; names are cut to the 256-byte buffer.
std::map<std::string, GLenum> activeUniforms(unsigned program) {
  std::map<std::string, GLenum> out;
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
    out[name] = type;
  }
  return out;
}

std::array<float, 4> uniformValue(const CGPUImageFilter& filter, const char* name) {
  // Filled with -1 so that components the query does not write, such as those past a float, show
  // as -1.
  std::array<float, 4> v{-1, -1, -1, -1};
  const unsigned id = filter.GetProgram()->id();
  glGetUniformfv(id, glGetUniformLocation(id, name), v.data());
  return v;
}

TEST_F(GpuFilterProgram, EveryAlgorithmLinksWithATypedUniformPerParameter) {
  const CImageFilterInfo& table = *GetImageFilterInfo();
  for (int i = 0; i < table.GetCount(); ++i) {
    const _structAlgorithmItem& item = *table.GetItem(i);
    CGPUImageFilter filter(item.nAlgorithm);
    ASSERT_NE(filter.GetProgram(), nullptr) << item.strName;
    EXPECT_TRUE(filter.GetProgram()->isLinked()) << item.strName;
    EXPECT_EQ(filter.GetRecord().strName, item.strName);

    const std::map<std::string, GLenum> uniforms = activeUniforms(filter.GetProgram()->id());
    for (const UNI_VARIABLE& p : item.vectorParam) {
      const std::string name(GetUniName(p));
      // Colour parameters must be vec3 uniforms and every other parameter a float.
      const GLenum want = p.nType == kUniTypeColor ? GL_FLOAT_VEC3 : GL_FLOAT;
      ASSERT_TRUE(uniforms.count(name)) << item.strName << " lacks " << name;
      EXPECT_EQ(uniforms.at(name), want) << item.strName << " " << name;
    }
  }
}

TEST_F(GpuFilterProgram, ValuesReachTheUniforms) {
  // The table's name for the opacity record, spelt as it stands.
  CGPUImageFilter opacity("Opactiy");
  ASSERT_NE(opacity.GetProgram(), nullptr);
  EXPECT_EQ(opacity.GetRecord().vectorParam.size(), 1u);
  opacity.SetValue(0, UniFloat(0.5f));
  EXPECT_EQ(opacity.GetValue(0).fValue, 0.5f);
  EXPECT_EQ(uniformValue(opacity, "opacity")[0], 0.5f);

  // Outside the parameter list: zeros read, nothing stored.
  const UNI_VALUE outside = opacity.GetValue(1);
  // Every byte of the returned value must be zero.
  EXPECT_EQ(std::count(outside.szValue, outside.szValue + kUniValueSize, 0), int(kUniValueSize));
  opacity.SetValue(1, UniFloat(0.25f));
  opacity.SetValue(-1, UniFloat(0.25f));
  // Writes at 1 and -1 must not grow the list.
  EXPECT_EQ(opacity.GetRecord().vectorParam.size(), 1u);

  CGPUImageFilter mono(kImageAlgorithmMonoChrome);
  // Use pushes the defaults into the uniforms before they are read; the red, green and blue bytes
  // are 160, 128 and 80.
  mono.Use();
  const std::array<float, 4> colour = uniformValue(mono, "filterColor");
  EXPECT_FLOAT_EQ(colour[0], 160 / 255.0f);
  EXPECT_FLOAT_EQ(colour[1], 128 / 255.0f);
  EXPECT_FLOAT_EQ(colour[2], 80 / 255.0f);

  CGPUImageFilter levels(kImageAlgorithmLevels);
  // Index 2 is "mid"; the low byte goes to red, so 0x102030 reads back as red 0x30 and blue 0x10.
  levels.SetValue(2, UniColor(0x102030));
  const std::array<float, 4> mid = uniformValue(levels, "mid");
  EXPECT_FLOAT_EQ(mid[0], 0x30 / 255.0f);
  EXPECT_FLOAT_EQ(mid[2], 0x10 / 255.0f);
  // "max" is untouched and keeps its white default.
  EXPECT_FLOAT_EQ(uniformValue(levels, "max")[1], 1.0f);
}

TEST_F(GpuFilterProgram, UnknownAlgorithmsHaveNoProgramAndDrawNothing) {
  CDisplayTexture source(8, 8), target(8, 8);
  source.Clear(255, 0, 0, 255);
  // Number 2, number 16 and the name "Opacity" are not in the table; each raw pointer is owned on
  // the next line.
  for (CImageFilter* bad : {new CImageFilter(2), new CImageFilter("Opacity"), new CImageFilter(16)}) {
    std::unique_ptr<CImageFilter> owned(bad);
    EXPECT_FALSE(bad->IsValid());
    EXPECT_EQ(bad->GetProgram(), nullptr);
    EXPECT_EQ(bad->GetName(), "");
    target.Clear(0, 0, 255, 255);
    source.SetFilter(bad, 1.0f);
    target.DrawTexture(&source, 0, 0, 8, 8, 1, 1, nullptr);
    // The target keeps its blue clear colour.
    EXPECT_EQ(read(target), solid(8, 8, {0, 0, 255, 255}));
  }
  // Back to the default filter: the copy happens.
  source.SetFilter(nullptr, 1.0f);
  target.DrawTexture(&source, 0, 0, 8, 8, 1, 1, nullptr);
  EXPECT_EQ(read(target), solid(8, 8, {255, 0, 0, 255}));
}

// A bundle whose fragment shaders are missing: the kit reports each program once.
TEST_F(GpuFilterProgram, ProgramsThatDoNotLinkDrawNothing) {
  test::TempDir bundleDir;
  // Only the vertex shader is copied, so every fragment shader lookup fails.
  std::filesystem::copy_file(scene::Resources::fullPath("normal.vsh"), bundleDir / "normal.vsh");
  scene::Resources::setRoot(bundleDir.path());
  testing::internal::CaptureStderr();
  auto filter = std::make_unique<CImageFilter>(kImageAlgorithmNegative);
  int other = 0;
  CSKContextInfo* registry = CSKContextInfo::GetInstance();
  // A second canvas is made current so that InitTextStylePrograms builds programs from the
  // stripped bundle.
  registry->SetCurrentCanvas(&other);
  InitTextStylePrograms();
  const std::string reported = testing::internal::GetCapturedStderr();
  // The resource root is reset so that later tests load the normal bundle.
  scene::Resources::setRoot({});

  EXPECT_NE(reported.find("ColorInvertFilter.fsh"), std::string::npos) << reported;
  EXPECT_FALSE(filter->IsValid());
  // Registered all the same, and never drawn with.
  ASSERT_NE(GetTextStyleProgram(11), nullptr);
  EXPECT_FALSE(GetTextStyleProgram(11)->isLinked());
  registry->RemoveCanvas(&other);

  CDisplayTexture source(4, 4), target(4, 4);
  source.Clear(255, 255, 255, 255);
  source.SetFilter(filter.get(), 1.0f);
  target.DrawTexture(&source, 0, 0, 4, 4, 1, 1, nullptr);
  source.SetFilter(nullptr, 1.0f);
  // All zeros: the failed filter draws nothing into the target.
  EXPECT_EQ(read(target), solid(4, 4, {0, 0, 0, 0}));
}

}  // namespace
