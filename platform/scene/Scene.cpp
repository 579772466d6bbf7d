/*
 * Creates scenes sized to the director's window size.
 */
#include "Scene.h"

#include "Director.h"

namespace scene {

Scene* Scene::create() {
  auto* scene = new Scene;
  scene->init();
  return autoreleased(scene);
}

bool Scene::init() {
  setContentSize(Director::shared().winSize());
  return true;
}

}  // namespace scene
