#pragma once
// An RGBA image (rows bottom-up, colour premultiplied) that owns a texture made from its pixels.
// The texture needs a current GL context and canvas.

#include <cstdint>
#include <memory>
#include <vector>

class CTexture2D;

class CCRImage {
 public:
  CCRImage();
  CCRImage(int width, int height, const std::uint8_t* pixels);
  CCRImage(const CCRImage& other);
  CCRImage& operator=(const CCRImage&) = delete;
  virtual ~CCRImage();

  int Release();
  // Pixels copied, or zeros when null.
  int Init(int width, int height, const std::uint8_t* pixels);
  // Hands pixels, size and texture to target, leaving this image empty.
  int MoveTo(CCRImage& target);
  // Uploads the whole image into its texture; -1 without one.
  int Upload();

  bool IsEmpty() const { return m_pTexture == nullptr; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  std::uint8_t* GetPixels() { return m_pixels.data(); }
  const std::uint8_t* GetPixels() const { return m_pixels.data(); }
  CTexture2D* GetTexture() const { return m_pTexture.get(); }

 private:
  std::vector<std::uint8_t> m_pixels;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::unique_ptr<CTexture2D> m_pTexture;
};
