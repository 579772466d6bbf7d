/*
 * Connects the layer to the director's touch dispatcher according to its touch mode and priority.
 * Registration happens only while the layer is running and touch is enabled. onEnter and onExit
 * add and remove it. The setters re-register at once when the layer is running, and otherwise
 * leave the work to onEnter.
 */
#include "Layer.h"

#include "Director.h"
#include "TouchDispatcher.h"

namespace scene {

Layer* Layer::create() {
  auto* layer = new Layer;
  layer->init();
  return autoreleased(layer);
}

bool Layer::init() {
  setContentSize(Director::shared().winSize());
  return true;
}

void Layer::registerWithTouchDispatcher() {
  TouchDispatcher& dispatcher = Director::shared().touchDispatcher();
  if (m_touchMode == TouchMode::OneByOne) {
    // The third argument makes the targeted delegate swallow the touches it claims.
    dispatcher.addTargetedDelegate(this, m_touchPriority, true);
  } else {
    dispatcher.addStandardDelegate(this, m_touchPriority);
  }
}

void Layer::reregister() {
  // When not running, only the fields change. onEnter later registers with the new mode and
  // priority.
  if (!m_touchEnabled || !m_running) return;
  // Removal first, because the new mode or priority requires a fresh registration.
  Director::shared().touchDispatcher().removeDelegate(this);
  registerWithTouchDispatcher();
}

void Layer::setTouchEnabled(bool enabled) {
  if (m_touchEnabled == enabled) return;
  m_touchEnabled = enabled;
  // Enabling while off stage only records the flag. onEnter does the registration.
  if (!m_running) return;
  if (enabled) {
    registerWithTouchDispatcher();
  } else {
    Director::shared().touchDispatcher().removeDelegate(this);
  }
}

void Layer::setTouchMode(TouchMode mode) {
  if (m_touchMode == mode) return;
  m_touchMode = mode;
  reregister();
}

void Layer::setTouchPriority(int priority) {
  if (m_touchPriority == priority) return;
  m_touchPriority = priority;
  reregister();
}

void Layer::onEnter() {
  // Registers before the children enter.
  if (m_touchEnabled) registerWithTouchDispatcher();
  Node::onEnter();
}

void Layer::onExit() {
  if (m_touchEnabled) Director::shared().touchDispatcher().removeDelegate(this);
  Node::onExit();
}

}  // namespace scene
