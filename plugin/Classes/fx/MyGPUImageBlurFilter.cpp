/*
 * Builds a three-input GPU filter from the variable-radius blur fragment shader in the resources,
 * and keeps its texel width and height uniforms. create checks the context, loads the shader text,
 * constructs the filter and initialises it, returning null if any step fails. Each setter stores
 * the value and also pushes it to its uniform.
 */
#include "MyGPUImageBlurFilter.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "Resources.h"

namespace fx {

namespace {

constexpr const char* kShaderFile = "VariableRadiusBlur.fsh";

}  // namespace

std::string MyGPUImageBlurFilter::shaderText() {
  std::optional<std::string> text = scene::Resources::readText(kShaderFile);
  // A missing resource is logged to stderr and turned into empty text, which create treats as
  // failure.
  if (!text) {
    std::fprintf(stderr, "blur: the shader %s is missing from the resources\n", kShaderFile);
    return {};
  }
  return std::move(*text);
}

std::unique_ptr<MyGPUImageBlurFilter> MyGPUImageBlurFilter::create(std::shared_ptr<gpufilter::Context> context) {
  if (!context) return nullptr;
  const std::string text = shaderText();
  // An empty shader file is refused in the same way as a missing one.
  if (text.empty()) return nullptr;
  auto filter = std::make_unique<MyGPUImageBlurFilter>(std::move(context));
  // The half-built filter is dropped when base initialisation fails.
  if (!filter->init(text)) return nullptr;
  return filter;
}

MyGPUImageBlurFilter::MyGPUImageBlurFilter(std::shared_ptr<gpufilter::Context> context)
    : ThreeInputFilter(std::move(context)) {}

bool MyGPUImageBlurFilter::init(std::string_view fragmentSource) {
  if (!ThreeInputFilter::init(fragmentSource)) return false;
  // Uniform locations are looked up only after the base init succeeded.
  texelWidthUniform = uniformLocation("texelWidth");
  texelHeightUniform = uniformLocation("texelHeight");
  return true;
}

void MyGPUImageBlurFilter::setTexelWidth(float value) {
  // The value is kept in a member as well as sent to the uniform.
  texelWidth = value;
  setFloat(texelWidthUniform, value);
}

void MyGPUImageBlurFilter::setTexelHeight(float value) {
  texelHeight = value;
  setFloat(texelHeightUniform, value);
}

}  // namespace fx
