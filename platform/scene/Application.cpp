/*
 * Tracks the live application in one file-level pointer: the constructor sets it, the destructor
 * clears it only if it still points here, and shared reads it.
 */
#include "Application.h"

#include <cassert>

#include "Director.h"

namespace scene {

namespace {
Application* g_application = nullptr;
}

Application::Application() {
  assert(!g_application && "one Application at a time");
  g_application = this;
}

Application::~Application() {
  if (g_application == this) g_application = nullptr;
}

Application* Application::shared() { return g_application; }

int Application::run() { return applicationDidFinishLaunching() ? 0 : 1; }

void Application::setAnimationInterval(double seconds) { Director::shared().setAnimationInterval(seconds); }

}  // namespace scene
