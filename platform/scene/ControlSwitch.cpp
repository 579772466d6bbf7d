/*
 * Implements an on/off switch that draws itself. A strip made of the on picture, the thumb and the
 * off picture slides sideways, and each piece is clipped to the content rectangle and multiplied
 * by the mask picture's alpha. m_slider is the strip's offset: 0 when on, offPosition when off.
 * Touches drag it, and the release decides the state. The four sprites are held but not added as
 * children, so draw renders them.
 */
#include "ControlSwitch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "Texture2D.h"
#include "Touch.h"

namespace scene {

namespace {

constexpr Color3B kPressedThumb{166, 166, 166};
constexpr Color3B kWhite{255, 255, 255};

// The mask's texture coordinates come from the position, so one quad list serves every picture.
constexpr std::string_view kMaskVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform vec4 u_maskSize;
varying vec2 v_texCoord;
varying vec2 v_maskCoord;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
  v_maskCoord = vec2(a_position.x / u_maskSize.x, 1.0 - a_position.y / u_maskSize.y);
}
)";

// Premultiplied picture times the mask's alpha and the straight tint, written premultiplied.
constexpr std::string_view kMaskFragment = R"(
uniform sampler2D u_mask;
uniform vec4 u_color;
varying vec2 v_texCoord;
varying vec2 v_maskCoord;
void main() {
  float cover = texture2D(u_mask, v_maskCoord).a;
  gl_FragColor = texture2D(CC_Texture0, v_texCoord) * cover * vec4(u_color.rgb * u_color.a, u_color.a);
}
)";

// Returns the cached program, or builds it once: the attributes are bound before linking, and the
// u_mask sampler is set to texture unit 1, where drawMasked binds the mask.
std::shared_ptr<Program> maskProgram() {
  ProgramCache& cache = programCache();
  if (auto program = cache.get(ControlSwitch::kMaskProgramKey)) return program;
  auto program = Program::fromSources(kMaskVertex, kMaskFragment, "ShaderPositionTextureMask.vsh",
                                      "ShaderPositionTextureMask.fsh");
  program->bindAttribute(kAttribNamePosition, kAttribPosition);
  program->bindAttribute(kAttribNameTexCoord, kAttribTexCoords);
  program->link();
  program->updateUniforms();
  program->setUniform(program->uniformLocation("u_mask"), 1);
  cache.add(ControlSwitch::kMaskProgramKey, program);
  return program;
}

}  // namespace

ControlSwitch* ControlSwitch::create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb) {
  auto* control = new ControlSwitch;
  if (!control->initWithSprites(mask, on, off, thumb)) {
    control->release();
    return nullptr;
  }
  return autoreleased(control);
}

ControlSwitch* ControlSwitch::create(const std::string& maskFile, const std::string& onFile,
                                     const std::string& offFile, const std::string& thumbFile) {
  Sprite* mask = Sprite::create(maskFile);
  Sprite* on = Sprite::create(onFile);
  Sprite* off = Sprite::create(offFile);
  Sprite* thumb = Sprite::create(thumbFile);
  if (!mask || !on || !off || !thumb) return nullptr;
  return create(mask, on, off, thumb);
}

bool ControlSwitch::initWithSprites(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb) {
  if (!Control::init() || !mask || !on || !off || !thumb) return false;
  m_anchor = {0.5f, 0.5f};
  m_mask = RefPtr<Sprite>(mask);
  m_onSprite = RefPtr<Sprite>(on);
  m_offSprite = RefPtr<Sprite>(off);
  m_thumb = RefPtr<Sprite>(thumb);
  setContentSize(mask->contentSize());
  m_on = false;
  // Starts off without sending value changed, unlike setOn.
  m_slider = offPosition();
  return true;
}

float ControlSwitch::offPosition() const {
  const float thumbWidth = m_thumb ? m_thumb->contentSize().width : 0;
  // Mask 100 wide and thumb 40 gives -60. A thumb at least as wide as the mask gives 0, so on and
  // off coincide.
  return std::min(0.0f, thumbWidth - m_contentSize.width);
}

float ControlSwitch::thumbCentreX() const {
  const float thumbWidth = m_thumb ? m_thumb->contentSize().width : 0;
  // With width 100 and thumb 40, on (offset 0) puts the centre at 80 and off (offset -60) puts it
  // at 20.
  return m_contentSize.width - thumbWidth / 2 + m_slider;
}

void ControlSwitch::setOn(bool on) {
  m_on = on;
  // Snaps the strip and sends value changed even when the state is unchanged.
  m_slider = on ? 0.0f : offPosition();
  sendActionsForControlEvents(kEventValueChanged);
}

void ControlSwitch::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  // Sets the switch's own opacity, which drawMasked multiplies into every piece.
  setOpacity(enabled ? 255 : 128);
}

bool ControlSwitch::touchBegan(Touch* touch) {
  if (!isTouchInside(touch) || !isEnabled() || !hasVisibleParents()) return false;
  m_moved = false;
  // Keeps the gap between finger and strip, so dragging moves the strip from where it was grabbed
  // instead of jumping to the finger.
  m_touchOffset = touchLocation(touch).x - m_slider;
  m_thumb->setColor(kPressedThumb);
  return true;
}

void ControlSwitch::touchMoved(Touch* touch) {
  m_moved = true;
  m_slider = std::clamp(touchLocation(touch).x - m_touchOffset, offPosition(), 0.0f);
}

void ControlSwitch::touchEnded(Touch*) {
  m_thumb->setColor(kWhite);
  if (m_moved) {
    // A drag ends on the side the thumb's centre is on: at or right of the middle means on.
    setOn(thumbCentreX() >= m_contentSize.width / 2);
  } else {
    setOn(!m_on);
  }
}

void ControlSwitch::touchCancelled(Touch*) {
  m_thumb->setColor(kWhite);
  // Cancel snaps back to the current state and sends no event.
  m_slider = m_on ? 0.0f : offPosition();
}

void ControlSwitch::draw() {
  const float w = m_contentSize.width, h = m_contentSize.height;
  if (w <= 0 || h <= 0) return;
  const float centre = thumbCentreX();
  // Each piece is centred vertically at the given left edge: the on picture ends at the thumb's
  // centre, the off picture starts there, and the thumb straddles it.
  const auto place = [h](Sprite& picture, float left) {
    const Size size = picture.contentSize();
    return Rect(left, (h - size.height) / 2, size.width, size.height);
  };
  drawMasked(*m_onSprite, place(*m_onSprite, centre - m_onSprite->contentSize().width));
  drawMasked(*m_offSprite, place(*m_offSprite, centre));
  drawMasked(*m_thumb, place(*m_thumb, centre - m_thumb->contentSize().width / 2));
}

// The picture's part inside the mask's rectangle, with the matching part of its texture.
void ControlSwitch::drawMasked(Sprite& picture, Rect area) {
  Texture2D* texture = picture.texture();
  Texture2D* mask = m_mask->texture();
  if (!texture || !mask || area.size.width <= 0 || area.size.height <= 0) return;
  const float w = m_contentSize.width, h = m_contentSize.height;
  // Clip to the content rectangle: an area from x -30 to 70 in width 100 keeps 0 to 70, with s
  // running from 0.3 to 1.
  const float x0 = std::max(area.minX(), 0.0f), x1 = std::min(area.maxX(), w);
  const float y0 = std::max(area.minY(), 0.0f), y1 = std::min(area.maxY(), h);
  if (x0 >= x1 || y0 >= y1) return;
  const float s0 = (x0 - area.minX()) / area.size.width, s1 = (x1 - area.minX()) / area.size.width;
  // t runs down from the picture's top edge.
  const float t0 = (area.maxY() - y1) / area.size.height, t1 = (area.maxY() - y0) / area.size.height;
  const unsigned pictureName = texture->name(), maskName = mask->name();
  if (!pictureName || !maskName) return;
  const auto program = maskProgram();
  if (!program || !program->isLinked()) return;
  program->use();
  program->setBuiltinUniforms();
  const Color3B tint = picture.color();
  // Opacity is the switch's times the picture's, and colour is the picture's tint times the
  // switch's, both straight; the shader premultiplies them.
  const float alpha = (m_opacity / 255.0f) * (picture.opacity() / 255.0f);
  program->setUniform(program->uniformLocation("u_color"),
                      std::array<float, 4>{tint.r / 255.0f * m_colour.r / 255.0f, tint.g / 255.0f * m_colour.g / 255.0f,
                                           tint.b / 255.0f * m_colour.b / 255.0f, alpha});
  program->setUniform(program->uniformLocation("u_maskSize"), std::array<float, 4>{w, h, 0, 0});
  // The mask goes on unit 1 to match u_mask, and the picture on unit 0 for CC_Texture0.
  gl::bindTexture2D(maskName, 1);
  gl::bindTexture2D(pictureName, 0);
  // Two triangles over the clipped rectangle; t runs opposite to y, so y0 pairs with t1.
  const float positions[] = {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1};
  const float texCoords[] = {s0, t1, s1, t1, s0, t0, s1, t1, s1, t0, s0, t0};
  gl::drawArrays(GL_TRIANGLES, positions, texCoords);
}

}  // namespace scene
