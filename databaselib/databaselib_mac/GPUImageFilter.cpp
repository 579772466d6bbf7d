/*
 * Turns an image algorithm number into a linked shader program, built from the table below and a
 * vertex shader that every entry shares, and copies the algorithm's parameter record beside it.
 * SetValue changes one value in that record, then Use loads every parameter into the program's
 * uniform of the same name, after the built-in uniforms. A filter without a program keeps its
 * record but loads nothing.
 */
#include "GPUImageFilter.h"

#include <array>
#include <cstdio>

#include "Program.h"

namespace {

struct ShaderFiles {
  int nAlgorithm;
  const char* fragment;
};

constexpr const char* kVertexShader = "normal.vsh";

// Algorithm numbers absent here, such as 2 and 16, give a filter without a program.
constexpr ShaderFiles kShaderFiles[] = {
    {1, "ColorInvertFilter.fsh"},
    {3, "GrayscaleFilter.fsh"},
    {4, "BrightnessFilter.fsh"},
    {5, "ContrastFilter.fsh"},
    {6, "ExposureFilter.fsh"},
    {7, "GammaFilter.fsh"},
    {8, "HighlightShadowFilter.fsh"},
    {9, "HueFilter.fsh"},
    {10, "HazeFilter.fsh"},
    {11, "LevelsFilter.fsh"},
    {12, "MonochromeFilter.fsh"},
    {13, "OpacityFilter.fsh"},
    {14, "RGBFilter.fsh"},
    {15, "PixellatePositionFilter.fsh"},
    {17, "SaturationFilter.fsh"},
    {18, "WhiteBalanceFilter.fsh"},
    {19, "CrosshatchFilter.fsh"},
    {20, "HalftoneFilter.fsh"},
    {21, "BulgeDistortionFilter.fsh"},
};

// Byte 0 is red and byte 3 is alpha: 0x80FF0000 gives (0, 0, 1, 0.502).
std::array<float, 4> colorBytes(uint32_t packed) {
  return {float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
          float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 24) & 0xFF) / 255.0f};
}

}  // namespace

CGPUImageFilter::CGPUImageFilter(int nAlgorithm) { InitImageFilter(nAlgorithm); }

CGPUImageFilter::CGPUImageFilter(std::string_view name) {
  int index = -1;
  const int n = GetImageFilterInfo()->GetAlgorithmFromName(name, index);
  if (n != -1) InitImageFilter(n);
}

CGPUImageFilter::~CGPUImageFilter() = default;

int CGPUImageFilter::InitImageFilter(int nAlgorithm) {
  // Dropped first, so calling again with an unknown number leaves no program from before; the
  // record, though, stays as it was.
  m_program.reset();
  const ShaderFiles* files = nullptr;
  for (const ShaderFiles& f : kShaderFiles) {
    if (f.nAlgorithm == nAlgorithm) files = &f;
  }
  if (!files) return 0;

  std::shared_ptr<scene::Program> program = scene::Program::fromFiles(kVertexShader, files->fragment);
  // Attribute locations are bound before link, the only point at which GL applies such bindings.
  program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
  program->bindAttribute(scene::kAttribNameTexCoord, scene::kAttribTexCoords);
  // The kit has reported a failed build; such a filter stays invalid and draws nothing.
  if (program->link()) {
    program->updateUniforms();
    m_program = std::move(program);
  }
  // Copied even when the link failed, so the parameter values can still be read and set.
  GetImageFilterInfo()->GetAlogorithmItem(ENUM_IMAGE_ALGORITHM(nAlgorithm), m_record);
  return 0;
}

UNI_VALUE CGPUImageFilter::GetValue(int index) const {
  if (index < 0 || size_t(index) >= m_record.vectorParam.size()) return UNI_VALUE{};
  return m_record.vectorParam[size_t(index)].value;
}

void CGPUImageFilter::SetValue(int index, const UNI_VALUE& value) {
  if (index < 0 || size_t(index) >= m_record.vectorParam.size()) return;
  m_record.vectorParam[size_t(index)].value = value;
  // Leaves this filter's program current in GL.
  Use();
}

void CGPUImageFilter::Use() {
  if (!m_program) return;
  m_program->use();
  m_program->setBuiltinUniforms();
  for (const UNI_VARIABLE& p : m_record.vectorParam) {
    const int location = m_program->uniformLocation(GetUniName(p));
    // Reported once per filter, however many uniforms are missing; a missing uniform's value is
    // still passed to setUniform with location −1.
    if (location == -1 && !m_reportedMissingUniform) {
      // The shader file lacks the uniform or never uses it: an error of the bundle.
      m_reportedMissingUniform = true;
      std::fprintf(stderr, "image filter %s: no active uniform \"%s\"\n", m_record.strName.c_str(),
                   p.szName);
    }
    switch (p.nType) {
      case kUniTypeInt:
        m_program->setUniform(location, int(p.value.nValue));
        break;
      case kUniTypeFloat:
        m_program->setUniform(location, p.value.fValue);
        break;
      case kUniTypeColorAlpha:
        m_program->setUniform(location, colorBytes(p.value.uValue));
        break;
      case kUniTypeColor: {
        const std::array<float, 4> c = colorBytes(p.value.uValue);
        // A plain colour drops its alpha byte.
        m_program->setUniform(location, std::array<float, 3>{c[0], c[1], c[2]});
        break;
      }
      default:
        break;
    }
  }
  m_program->updateUniforms();
}
