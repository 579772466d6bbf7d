#pragma once
// A filter of three input images through the caller's fragment shader, drawn into an off-screen
// RGBA8 target and captured as an Image.
//
// The shader text is GLSL 1.20 style (texture2D, gl_FragColor) and gets, already declared:
// `varying vec2 v_texCoord` (the output pixel's normalised position: row r of the output at
// y = (r + 0.5) / height) and `uniform sampler2D u_image0, u_image1, u_image2` (the inputs in
// slot order, each sampled at that same position whatever its size). It declares none of these,
// nor #version; diagnostics number its own lines from 1.
//
// Sources fill the slots in attach order (ImageSource::addTarget). When a frame arrives and all
// three slots hold one, the filter renders once, at once, without blending. The output is
// setOutputSize()'s size, else slot 0's source size. A filter feeds no further filter.
//
// Made, used and destroyed on any thread, one call at a time, like its sources; see Context.h.
// Subclasses add their own uniforms.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Image.h"

namespace scene {
class Program;
class RenderTexture;
}  // namespace scene

namespace gpufilter {

class Context;
class ImageSource;

namespace detail {
class ContextUse;
}

class ThreeInputFilter {
 public:
  static constexpr int kInputs = 3;

  explicit ThreeInputFilter(std::shared_ptr<Context> context);
  // Detaches every source.
  virtual ~ThreeInputFilter();
  ThreeInputFilter(const ThreeInputFilter&) = delete;
  ThreeInputFilter& operator=(const ThreeInputFilter&) = delete;

  // Compiles and links the program. False, with the compiler's or linker's log on one stderr
  // line, when it fails; the filter then renders nothing until a later init succeeds.
  virtual bool init(std::string_view fragmentSource);

  // −1 for a name the program does not use (the linker drops unused uniforms), or before init.
  int uniformLocation(std::string_view name);
  // A value stays until changed and may be set before any input arrives. Location −1 does nothing.
  void setFloat(int location, float value);
  // False for a name the program does not use.
  bool setFloat(std::string_view name, float value);

  // Renders width × height whatever the inputs' sizes; 0 × 0 returns to slot 0's size.
  void setOutputSize(int width, int height);

  // rows > 0 with a stop check: each later render draws rows [0, rows), [rows, 2 × rows), … and
  // finishes each band before asking stop() about the next. stop runs on the rendering thread
  // under the context's lock and must not call this layer; true ends the render with no frame
  // kept. rows ≤ 0 or no stop: one whole draw (the default). The output is the same either way.
  void setBanding(int rows, std::function<bool()> stop);
  // True when the last render was ended by the stop check, until the next render.
  bool renderStopped() const { return m_stopped.load(); }

  // Keeps the next render's frame for capture().
  void useNextFrameForImageCapture();
  // The kept frame, handed over once; nothing when no frame was kept.
  std::optional<Image> capture();

  const std::shared_ptr<Context>& context() const { return m_context; }

 private:
  friend class ImageSource;

  struct Slot {
    ImageSource* source = nullptr;
    bool hasFrame = false;
  };

  // Under the context's lock, with ImageSource.
  int attach(ImageSource& source);
  void detach(ImageSource& source);
  void frameArrived(const ImageSource& source, detail::ContextUse& use);
  void render(detail::ContextUse& use);
  bool draw(int width, int height);

  std::shared_ptr<Context> m_context;
  std::shared_ptr<scene::Program> m_program;
  std::array<Slot, kInputs> m_slots;
  int m_outputWidth = 0, m_outputHeight = 0;
  int m_bandRows = 0;
  std::function<bool()> m_stop;
  bool m_keepNext = false;
  std::atomic<bool> m_stopped{false};
  // The render target, and the kept frame waiting for capture.
  std::unique_ptr<scene::RenderTexture> m_target;
  std::unique_ptr<scene::RenderTexture> m_kept;
};

}  // namespace gpufilter
