#pragma once
// The GPU side of one image filter: the shader program of its algorithm, built from the bundle's
// "normal.vsh" and the algorithm's fragment shader file, and the algorithm's record, whose current
// parameter values it loads into the program's uniforms of the same names. GL thread only.

#include <memory>
#include <string_view>

#include "ImageFilterInfo.h"

namespace scene {
class Program;
}

class CGPUImageFilter {
 public:
  // An algorithm number or name not in the table gives a filter without a program.
  explicit CGPUImageFilter(int nAlgorithm);
  explicit CGPUImageFilter(std::string_view name);
  virtual ~CGPUImageFilter();
  CGPUImageFilter(const CGPUImageFilter&) = delete;
  CGPUImageFilter& operator=(const CGPUImageFilter&) = delete;

  // Builds the program and copies the algorithm's record; 0.
  int InitImageFilter(int nAlgorithm);

  // The current value of a parameter; 512 zero bytes outside the parameter list.
  UNI_VALUE GetValue(int index) const;
  // Stores the value and reloads every uniform; nothing outside the parameter list.
  void SetValue(int index, const UNI_VALUE& value);
  // Makes the program current and loads the built-in and parameter uniforms.
  void Use();

  // Null when the algorithm is unknown or its program did not link.
  const std::shared_ptr<scene::Program>& GetProgram() const { return m_program; }
  const _structAlgorithmItem& GetRecord() const { return m_record; }

 private:
  std::shared_ptr<scene::Program> m_program;
  _structAlgorithmItem m_record;
  bool m_reportedMissingUniform = false;
};
