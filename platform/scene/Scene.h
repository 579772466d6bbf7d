#pragma once
// The root of what the director shows: placed by its bottom-left corner, window-sized.

#include "Node.h"

namespace scene {

class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;

 protected:
  Scene() = default;
};

}  // namespace scene
