#pragma once
// The host's application object: run() launches it; the frame loop is the host's timer calling
// Director::mainLoop. The host ends the scene at its shutdown with the GL context current.
//
// No GL header here: a Qt host includes this file.

namespace scene {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one application object, or null.
  static Application* shared();

  // Sets up the director and runs the first scene; false stops the launch.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}

  // Launches: 0 when applicationDidFinishLaunching succeeded, else 1.
  int run();
  void setAnimationInterval(double seconds);
};

}  // namespace scene
