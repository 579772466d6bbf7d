/*
 * Keeps an RGBA buffer of width × height × 4 bytes together with a CTexture2D made from it. Init
 * and the copy constructor build a new texture, Release frees both, MoveTo hands both over, and
 * Upload copies pixels edited in place into the texture that already exists. A copy of an empty
 * image stays empty.
 */
#include "CRImage.h"

#include <cstring>

#include "CTexture2d.h"

CCRImage::CCRImage() = default;

CCRImage::CCRImage(int width, int height, const std::uint8_t* pixels) { Init(width, height, pixels); }

CCRImage::CCRImage(const CCRImage& other) {
  if (!other.IsEmpty()) Init(other.m_nWidth, other.m_nHeight, other.m_pixels.data());
}

CCRImage::~CCRImage() { Release(); }

int CCRImage::Release() {
  // Swapping with an empty vector frees the storage, which clear alone would keep.
  std::vector<std::uint8_t>().swap(m_pixels);
  m_pTexture.reset();
  m_nWidth = m_nHeight = 0;
  return 0;
}

int CCRImage::Init(int width, int height, const std::uint8_t* pixels) {
  Release();
  if (width <= 0 || height <= 0) return 0;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  if (pixels)
    m_pixels.assign(pixels, pixels + bytes);
  else
    m_pixels.assign(bytes, 0);
  m_nWidth = width;
  m_nHeight = height;
  m_pTexture = std::make_unique<CTexture2D>(m_pixels.data(), width, height);
  return 0;
}

int CCRImage::MoveTo(CCRImage& target) {
  target.Release();
  target.m_pixels = std::move(m_pixels);
  target.m_nWidth = m_nWidth;
  target.m_nHeight = m_nHeight;
  target.m_pTexture = std::move(m_pTexture);
  m_pixels.clear();
  m_nWidth = m_nHeight = 0;
  return 0;
}

int CCRImage::Upload() {
  if (!m_pTexture) return -1;
  m_pTexture->SetPixels(m_pixels.data(), m_nWidth, m_nHeight);
  return 0;
}
