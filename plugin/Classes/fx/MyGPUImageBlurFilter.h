#pragma once
// The variable-radius blur as a three-input GPU filter: inputs background, radius map and
// cut-out in attach order, the shader "VariableRadiusBlur.fsh" from the bundle, and the texel
// size of the processed images in "texelWidth" and "texelHeight". Threads as for every filter of
// the layer (ThreeInputFilter.h).

#include <memory>
#include <string_view>

#include "ThreeInputFilter.h"

namespace fx {

class MyGPUImageBlurFilter : public gpufilter::ThreeInputFilter {
 public:
  // The filter with the bundle's shader; null (the layer or the lookup has said why on stderr)
  // when the text cannot be read or does not build.
  static std::unique_ptr<MyGPUImageBlurFilter> create(std::shared_ptr<gpufilter::Context> context);
  // The shader text, read from the bundle; empty, with one stderr line, when missing.
  static std::string shaderText();

  explicit MyGPUImageBlurFilter(std::shared_ptr<gpufilter::Context> context);

  // The base's initialisation, then the texel uniforms' locations.
  bool init(std::string_view fragmentSource) override;

  void setTexelWidth(float value);
  void setTexelHeight(float value);

 private:
  int texelWidthUniform = -1;
  int texelHeightUniform = -1;
  float texelWidth = 0.0f;
  float texelHeight = 0.0f;
};

}  // namespace fx
