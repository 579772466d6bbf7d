#pragma once
// A stack of matrices whose top is the current projection or model-view.

#include <vector>

#include "Mat4.h"

namespace scene {

class MatrixStack {
 public:
  MatrixStack() : m_stack(1) {}

  // Pushes a copy of the top.
  void push() { m_stack.push_back(m_stack.back()); }
  // Popping the last matrix is a caller fault; the stack keeps it.
  void pop();
  void loadIdentity() { m_stack.back() = Mat4::identity(); }
  void load(const Mat4& m) { m_stack.back() = m; }
  // Top := top × m, so m acts first on a point.
  void multiply(const Mat4& m) { m_stack.back() = m_stack.back() * m; }
  const Mat4& top() const { return m_stack.back(); }
  std::size_t depth() const { return m_stack.size(); }

 private:
  std::vector<Mat4> m_stack;
};

}  // namespace scene
