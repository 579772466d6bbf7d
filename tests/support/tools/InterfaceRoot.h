#pragma once
// A temporary resource root for a test: the built interface pictures, plus the lists and preview
// pictures the test writes, all found by bare name through scene::Resources while it lives. HOME
// points at a temporary folder meanwhile. The texture cache is emptied on the way in and out, so
// no picture of another root lingers.

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace tooltest {

class InterfaceRoot {
 public:
  InterfaceRoot();
  ~InterfaceRoot();
  InterfaceRoot(const InterfaceRoot&) = delete;
  InterfaceRoot& operator=(const InterfaceRoot&) = delete;

  // A text file (a name list) in the root.
  void addFile(const std::string& name, const std::string& text);
  // An opaque picture of one colour (RGBA), width x height, as a PNG in the root.
  void addPicture(const std::string& name, int width, int height, unsigned rgba = 0xffffffffu);

  const std::filesystem::path& path() const { return m_root.path(); }
  std::filesystem::path home() const { return m_home.path(); }
  // The folder the built interface pictures come from.
  static std::filesystem::path builtInterfaceFolder();

 private:
  test::TempDir m_root, m_home;
  std::string m_oldHome;
  bool m_hadHome = false;
};

}  // namespace tooltest
