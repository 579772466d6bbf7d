#pragma once
// The paper under a painting: a canvas-size display texture filled with a colour and, optionally,
// a picture tiled over the view or drawn once centred on the canvas, at a scale (the ratio). The
// texture is drawn for the view rectangle it was made with. GL thread only, with a current canvas
// in the shared registry.
//
// A picture from outside the program is decoded off the GL thread, which shows the picture before
// it until the new one is taken (TakePicture); the program's own pictures are there at once. The
// loader's thread is joined when the background goes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CDatabase;
class CDisplayTexture;
class CTexture2D;
namespace imageio {
class PictureLoader;
struct FittedPicture;
}

// Event classes that carry the background: the picture (FileName, Para2 from-resource flag,
// Para3 tiled flag) and the ratio (Para2).
inline constexpr int kSetBackgroundEventClass = 12;
inline constexpr int kSetBackgroundRatioEventClass = 14;

class CMovingBackgroundTexture {
 public:
  // Decoded pictures are scaled down to fit this on their longer side.
  static constexpr int kMaxImageSide = 2048;
  // A picture larger on a side than a texture holds, or than this where GL allows more, is
  // refused from its header.
  static constexpr int kMaxPictureSide = 8192;

  // A width × height texture for the view (canvas coordinates); the ratio and picture are the
  // newest logged at or below strokeID (−1: the newest of all), when the database is given.
  CMovingBackgroundTexture(CDatabase* database, int width, int height, int viewX, int viewY,
                           int viewW, int viewH, int strokeID);
  virtual ~CMovingBackgroundTexture();
  CMovingBackgroundTexture(const CMovingBackgroundTexture&) = delete;
  CMovingBackgroundTexture& operator=(const CMovingBackgroundTexture&) = delete;

  // "null" removes the picture. fromResource: name is a bare resource name, else a file path.
  // 0; −1 when the picture's header shows it cannot be read or is too large, and then nothing
  // changes but one line on the standard output. The name and options are the new ones at once; a
  // picture that turns out not to decode leaves them with no picture, and one line.
  int SetBackground(std::string_view name, bool fromResource, bool tiled);
  // Whether a picture asked for has not been taken.
  bool IsLoading() const;
  // Shows the picture asked for once it has come; false while it is decoded, or none is asked for.
  bool TakePicture();
  // Shows the picture asked for, waiting for its decode.
  void WaitForPicture();

  // A ratio that is not finite or not above 0 is refused: −1, nothing changes.
  static bool IsValidRatio(float ratio);
  int SetRatio(float ratio);
  float GetRatio() const { return m_fRatio; }
  int SetCommittedRatio(float ratio);
  float GetCommittedRatio() const { return m_fCommittedRatio; }

  void SetViewRect(int x, int y, int w, int h);
  // Clears to the colour; the picture is drawn again only by the next redraw.
  int SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  void SetTiled(bool tiled) { m_bTiled = tiled; }

  // As last given to SetBackground; empty before any.
  const std::string& GetImageName() const { return m_strImageName; }
  bool IsFromResource() const { return m_bFromResource; }
  bool IsTiled() const { return m_bTiled; }
  bool HasImage() const { return m_pImageTexture != nullptr; }
  int GetImageWidth() const { return m_nImageWidth; }
  int GetImageHeight() const { return m_nImageHeight; }
  CDisplayTexture* GetDisplayTexture() const { return m_pDisplayTexture.get(); }
  // The picture at its decoded size; null when there is none.
  const CTexture2D* GetImageTexture() const { return m_pImageTexture.get(); }

  // Onto the window, centred in (x, y, w, h) (window points from the top-left), one texture
  // pixel per point.
  void Display(int x, int y, int w, int h);
  // The source rectangle (texture pixels) into the destination rectangle (window points).
  void DisplayRect(float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                   float dy1);
  // The whole background into target at (0, 0): the bottom of an exported image.
  void DrawInto(CDisplayTexture* target);

 private:
  void loadFromLog(CDatabase* database, int strokeID);
  void arrive(const imageio::FittedPicture* picture);
  void showPicture(const imageio::FittedPicture* picture);
  void redraw();
  void drawTiled();
  void drawCentred();

  std::uint8_t m_color[4] = {255, 255, 255, 255};
  std::string m_strImageName;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  bool m_bTiled = false;
  bool m_bFromResource = false;
  int m_viewX, m_viewY, m_viewW, m_viewH;
  std::unique_ptr<CDisplayTexture> m_pDisplayTexture;
  std::unique_ptr<CTexture2D> m_pImageTexture;
  std::unique_ptr<imageio::PictureLoader> m_pLoader;
  float m_fRatio = 1.0f;
  float m_fCommittedRatio = 1.0f;
};
