/*
 * Keeps a canvas-size display texture as the background: a fill colour with an optional picture.
 * SetBackground checks the picture's header and asks the loader for a decode. TakePicture or
 * WaitForPicture hands the result to arrive, which checks its size; showPicture then uploads it
 * into a texture, and redraw draws it tiled or centred into the display texture. Changes to the
 * ratio or the view redraw only while a picture is held. Display, DisplayRect and DrawInto copy
 * the finished texture out.
 */
#include "MovingBackgroundTexture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "CTexture2d.h"
#include "Database.h"
#include "DisplayTexture.h"
#include "FittedPicture.h"
#include "ImageToBuffer.h"
#include "PictureLoader.h"

namespace {

// Tiles and pictures this large cover any view; the bound keeps the integer arithmetic of the
// layout defined for extreme ratios.
constexpr double kMaxDrawnSide = double(1 << 24);

// Tiles collected per draw call in drawTiled.
constexpr std::size_t kTilesPerBatch = 4096;

// Zero for a side that is zero, negative or NaN (NaN fails side > 0); anything else is capped at
// 2^24.
int truncatedSide(double side) {
  if (!(side > 0)) return 0;
  return int(std::min(side, kMaxDrawnSide));
}

int truncatedCoordinate(double value) {
  if (std::isnan(value)) return 0;
  // Clamped to ±4·2^24 = ±67,108,864, which always fits in an int.
  return int(std::clamp(value, -4 * kMaxDrawnSide, 4 * kMaxDrawnSide));
}

int largestPictureSide() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  // When GL reports 0 or less, 8192 is used; GL's 16384 also gives 8192.
  return side > 0 ? std::min<int>(side, CMovingBackgroundTexture::kMaxPictureSide)
                  : CMovingBackgroundTexture::kMaxPictureSide;
}

// The name as one line of the log: a document may name anything.
std::string printable(const std::string& name) {
  std::string line = name;
  // Control characters and DEL become '?', so a name with a line break still prints as one log
  // line.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

bool fitsTexture(const std::string& name, int width, int height) {
  const int largest = largestPictureSide();
  if (width <= largest && height <= largest) return true;
  std::printf("background: \"%s\" is %d x %d pixels, more than %d on a side\n", printable(name).c_str(), width,
              height, largest);
  return false;
}

// The header first: the size decides before anything is read whole or decoded. A camera raw
// file's size is the decoder helper's to tell, which this thread does not wait for: it is judged
// with the picture.
bool pictureFits(const std::string& name, bool fromResource) {
  int width = 0, height = 0;
  // 0 gives the size to judge now. 1 passes without a size and is judged again when the picture
  // arrives. Anything else refuses the picture.
  switch (GetImageHeaderSize(name.c_str(), fromResource, &width, &height)) {
    case 0: return fitsTexture(name, width, height);
    case 1: return true;
    default:
      std::printf("background: \"%s\" is no picture that can be read\n", printable(name).c_str());
      return false;
  }
}

}  // namespace

CMovingBackgroundTexture::CMovingBackgroundTexture(CDatabase* database, int width, int height,
                                                   int viewX, int viewY, int viewW, int viewH,
                                                   int strokeID)
    : m_viewX(viewX),
      m_viewY(viewY),
      m_viewW(viewW),
      m_viewH(viewH),
      m_pLoader(std::make_unique<imageio::PictureLoader>()) {
  m_pDisplayTexture = std::make_unique<CDisplayTexture>(width, height);
  m_pDisplayTexture->Clear(255, 255, 255, 255);
  if (database) loadFromLog(database, strokeID);
  // The committed ratio starts at the ratio read from the log, or at 1.0.
  m_fCommittedRatio = m_fRatio;
}

CMovingBackgroundTexture::~CMovingBackgroundTexture() = default;

void CMovingBackgroundTexture::loadFromLog(CDatabase* database, int strokeID) {
  myeventinfo event;
  // The ratio is read before the picture, so SetBackground below draws at the logged ratio. A
  // logged ratio that is not valid leaves 1.0.
  if (database->GetMaxEventFromClass(event, kSetBackgroundRatioEventClass, -1.0f, strokeID) == 0 &&
      IsValidRatio(event.Para2)) {
    m_fRatio = event.Para2;
  }
  // A nonzero result means no background event, and the colour fill alone stays.
  if (database->GetMaxEventFromClass(event, kSetBackgroundEventClass, -1.0f, strokeID) != 0) return;
  // A picture that cannot be read leaves the logged name and options with no picture.
  m_strImageName = event.FileName;
  m_bFromResource = event.Para2 != 0.0f;
  m_bTiled = event.Para3 != 0.0f;
  // A refusal here is ignored, and the name and flags set above stay.
  SetBackground(m_strImageName, m_bFromResource, m_bTiled);
}

int CMovingBackgroundTexture::SetBackground(std::string_view name, bool fromResource, bool tiled) {
  const std::string path(name);
  // An embedded NUL would cut the name at c_str(), so such a name is refused.
  if (path.find('\0') != std::string::npos) return -1;
  const bool none = path == "null";
  if (none) {
    m_pLoader->cancel();
  } else {
    // The refusal comes before any member changes, so on −1 the name, flags and shown picture are
    // all untouched.
    if (!pictureFits(path, fromResource)) return -1;
    m_pLoader->request(ImageFilePath(path.c_str(), fromResource), kMaxImageSide);
  }
  m_strImageName = path;
  m_bFromResource = fromResource;
  m_bTiled = tiled;
  if (none) {
    showPicture(nullptr);
  } else {
    // A picture that is ready now (the program's own) shows at once; otherwise the previous
    // picture stays until a later TakePicture.
    TakePicture();
  }
  return 0;
}

bool CMovingBackgroundTexture::IsLoading() const { return m_pLoader->pending(); }

bool CMovingBackgroundTexture::TakePicture() {
  std::shared_ptr<const imageio::FittedPicture> picture;
  if (!m_pLoader->take(picture)) return false;
  arrive(picture.get());
  return true;
}

void CMovingBackgroundTexture::WaitForPicture() {
  std::shared_ptr<const imageio::FittedPicture> picture;
  if (m_pLoader->wait(picture)) arrive(picture.get());
}

// A picture that cannot be shown leaves the name and options with no picture, as a document that
// names it opens.
void CMovingBackgroundTexture::arrive(const imageio::FittedPicture* picture) {
  if (!picture) {
    std::printf("background: \"%s\" could not be decoded\n", printable(m_strImageName).c_str());
  } else if (!fitsTexture(m_strImageName, picture->judgedWidth, picture->judgedHeight)) {
    picture = nullptr;
  }
  showPicture(picture);
}

void CMovingBackgroundTexture::showPicture(const imageio::FittedPicture* picture) {
  if (!picture) {
    // With no image texture, HasImage is false and SetRatio and SetViewRect skip redrawing.
    m_pImageTexture.reset();
    m_pDisplayTexture->Clear(m_color[0], m_color[1], m_color[2], m_color[3]);
    return;
  }
  // The decoded size, which may be scaled down to kMaxImageSide; the draw methods scale it by the
  // ratio.
  m_nImageWidth = picture->width;
  m_nImageHeight = picture->height;
  // Bottom row first: the texture's first row is its bottom.
  m_pImageTexture = std::make_unique<CTexture2D>(picture->rgba.data(), picture->width, picture->height);
  redraw();
}

bool CMovingBackgroundTexture::IsValidRatio(float ratio) {
  return std::isfinite(ratio) && ratio > 0.0f;
}

int CMovingBackgroundTexture::SetRatio(float ratio) {
  if (!IsValidRatio(ratio)) return -1;
  m_fRatio = ratio;
  if (m_pImageTexture) redraw();
  return 0;
}

int CMovingBackgroundTexture::SetCommittedRatio(float ratio) {
  if (!IsValidRatio(ratio)) return -1;
  m_fCommittedRatio = ratio;
  return 0;
}

void CMovingBackgroundTexture::SetViewRect(int x, int y, int w, int h) {
  m_viewX = x;
  m_viewY = y;
  m_viewW = w;
  m_viewH = h;
  if (m_pImageTexture) redraw();
}

int CMovingBackgroundTexture::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a) {
  m_color[0] = r;
  m_color[1] = g;
  m_color[2] = b;
  m_color[3] = a;
  // The drawn picture is wiped along with the colour and comes back only at the next redraw.
  m_pDisplayTexture->Clear(r, g, b, a);
  return 0;
}

void CMovingBackgroundTexture::redraw() {
  // The picture draws through the shared default filter, whose opacity others change.
  m_pImageTexture->SetFilter(nullptr, 1.0f);
  if (m_bTiled) {
    drawTiled();
  } else {
    drawCentred();
  }
}

void CMovingBackgroundTexture::drawTiled() {
  m_pDisplayTexture->Clear(m_color[0], m_color[1], m_color[2], m_color[3]);
  // Tile size in canvas units: a 300-pixel-wide picture at ratio 1.5 gives sw = 450.
  const int sw = truncatedSide(double(m_nImageWidth) * m_fRatio);
  const int sh = truncatedSide(double(m_nImageHeight) * m_fRatio);
  if (sw < 1 || sh < 1 || m_viewW <= 0 || m_viewH <= 0) return;  // the fill only

  const std::int64_t p = m_pDisplayTexture->GetPOTWidth();
  const std::int64_t q = m_pDisplayTexture->GetPOTHeight();
  // Integer division truncates toward zero. With viewX = −100 and sw = 450, c0 = −549/450 = −1, a
  // tile spanning −450 to 0 that covers the view's left edge.
  const int c0 = (m_viewX + 1 - sw) / sw;
  const int r0 = (m_viewY + 1 - sh) / sh;
  // Enough columns to span the view with margin: viewW = 1920 and sw = 450 give 2371/450 + 1 = 6.
  const int nc = (m_viewW + sw + 1) / sw + 1;
  const int nr = (m_viewH + sh + 1) / sh + 1;
  // The view's width maps onto the texture's power-of-two width p, so a tile is p·sw/viewW texture
  // pixels wide: 2048·450/1920 = 480.
  const float w = float(p * sw) / float(m_viewW);
  const float h = float(q * sh) / float(m_viewH);
  // Drawn in batches: tiny tiles are millions.
  std::vector<TextureRect> tiles;
  tiles.reserve(kTilesPerBatch);
  // Draws the collected tiles in one call and empties the list for the next batch.
  const auto flush = [&] {
    m_pDisplayTexture->DrawTexture2D(m_pImageTexture.get(), tiles, 1.0f, 1.0f, false);
    tiles.clear();
  };
  for (int i = 0; i < nr; ++i) {
    // The 64-bit products keep q times an offset of up to 2^24 from overflowing before the
    // division.
    const float y = float(q * (std::int64_t(r0 + i) * sh - m_viewY)) / float(m_viewH);
    for (int j = 0; j <= nc; ++j) {
      const float x = float(p * (std::int64_t(c0 + j) * sw - m_viewX)) / float(m_viewW);
      tiles.push_back({x, y, w, h});
      if (tiles.size() == kTilesPerBatch) flush();
    }
  }
  flush();
}

void CMovingBackgroundTexture::drawCentred() {
  m_pDisplayTexture->Clear(255, 255, 255, 255);
  if (m_viewW <= 0 || m_viewH <= 0) return;
  const int p = m_pDisplayTexture->GetPOTWidth();
  const int q = m_pDisplayTexture->GetPOTHeight();
  // The view's centre in canvas coordinates.
  const int cx = m_viewW / 2 + m_viewX;
  const int cy = m_viewH / 2 + m_viewY;
  const double scaledWidth = double(m_nImageWidth) * m_fRatio;
  const double scaledHeight = double(m_nImageHeight) * m_fRatio;
  // The picture's centre on the canvas origin; both sides scaled by the horizontal factor.
  const int x = truncatedCoordinate((-scaledWidth * 0.5 - cx) * p / m_viewW + p / 2);
  const int y = truncatedCoordinate((-scaledHeight * 0.5 - cy) * q / m_viewH + q / 2);
  const int w = truncatedSide(p * scaledWidth / m_viewW);
  const int h = truncatedSide(p * scaledHeight / m_viewW);
  m_pDisplayTexture->DrawTexture2D(m_pImageTexture.get(), float(x), float(y), float(w), float(h),
                                   1.0f, 1.0f, false);
}

void CMovingBackgroundTexture::Display(int x, int y, int w, int h) {
  const int width = m_pDisplayTexture->GetWidth();
  const int height = m_pDisplayTexture->GetHeight();
  // Integer halving centres the texture; odd differences round toward zero.
  m_pDisplayTexture->Draw(x + w / 2 - width / 2, y + h / 2 - height / 2, width, height);
}

void CMovingBackgroundTexture::DisplayRect(float sx0, float sy0, float sx1, float sy1, float dx0,
                                           float dy0, float dx1, float dy1) {
  const float width = float(m_pDisplayTexture->GetWidth());
  const float height = float(m_pDisplayTexture->GetHeight());
  // The destination is cut to whole points. The source is turned into 0–1 texture coordinates, so
  // sx0 = 512 on a 2048-wide texture gives 0.25.
  m_pDisplayTexture->DrawToScreen(float(int(dx0)), float(int(dy0)), float(int(dx1 - dx0)),
                                  float(int(dy1 - dy0)), sx0 / width, sx1 / width, sy0 / height,
                                  sy1 / height, nullptr);
}

void CMovingBackgroundTexture::DrawInto(CDisplayTexture* target) {
  // A null target draws nothing.
  if (!target) return;
  // Composing passes the pixels through the source's filter: the default one, opaque.
  m_pDisplayTexture->SetFilter(nullptr, 1.0f);
  target->DrawTexture(m_pDisplayTexture.get(), 0, 0, float(m_pDisplayTexture->GetWidth()),
                      float(m_pDisplayTexture->GetHeight()), 1.0f, 1.0f, nullptr);
}
