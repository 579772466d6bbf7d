/*
 * Keeps the bottom matrix when asserts are disabled.
 */
#include "MatrixStack.h"

#include <cassert>

namespace scene {

void MatrixStack::pop() {
  assert(m_stack.size() > 1 && "MatrixStack::pop on the last matrix");
  if (m_stack.size() > 1) m_stack.pop_back();
}

}  // namespace scene
