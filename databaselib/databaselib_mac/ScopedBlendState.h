#pragma once
// Saves the blend enable flag and the four blend factors, and puts them back when it goes.
// A host may blend with separate colour and alpha factors, so both pairs are kept.

class ScopedBlendState {
 public:
  ScopedBlendState();
  ~ScopedBlendState();
  ScopedBlendState(const ScopedBlendState&) = delete;
  ScopedBlendState& operator=(const ScopedBlendState&) = delete;

  // Blending with (ONE, ONE_MINUS_SRC_ALPHA): premultiplied source over the target.
  static void BlendPremultiplied();
  static void Disable();

 private:
  bool m_enabled;
  int m_srcRGB, m_dstRGB, m_srcAlpha, m_dstAlpha;
};
