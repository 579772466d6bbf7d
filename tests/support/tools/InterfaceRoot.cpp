/*
 * Gives a test a temporary resource root. The constructor links each built interface picture into
 * the root's interface folder, saves HOME and points it at a temporary folder, empties the texture
 * cache, and points scene::Resources at the root. The destructor undoes these steps in reverse
 * order. In between, addFile and addPicture write name lists and one-colour PNGs that
 * scene::Resources finds by bare name.
 */
#include "InterfaceRoot.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "ImageEncoder.h"
#include "Resources.h"
#include "TextureCache.h"

namespace fs = std::filesystem;

namespace tooltest {

fs::path InterfaceRoot::builtInterfaceFolder() { return fs::path(TAMLIVO_RESOURCES_BUILD_DIR) / "interface"; }

InterfaceRoot::InterfaceRoot() {
  const fs::path pictures = m_root / "interface";
  fs::create_directories(pictures);
  std::error_code error;
  // This is the error_code overload, so a missing built folder yields no links instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(builtInterfaceFolder(), error)) {
    if (entry.is_regular_file()) fs::create_symlink(entry.path(), pictures / entry.path().filename());
  }
  // Remembering whether HOME existed at all lets the destructor unset it rather than leave it set
  // to some value.
  if (const char* home = std::getenv("HOME")) {
    m_hadHome = true;
    m_oldHome = home;
  }
  setenv("HOME", m_home.path().c_str(), 1);
  scene::TextureCache::shared().removeAll();
  scene::Resources::setRoot(m_root.path());
}

InterfaceRoot::~InterfaceRoot() {
  scene::Resources::setRoot({});
  scene::TextureCache::shared().removeAll();
  if (m_hadHome) {
    setenv("HOME", m_oldHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

void InterfaceRoot::addFile(const std::string& name, const std::string& text) {
  std::ofstream(m_root / name, std::ios::binary) << text;
}

void InterfaceRoot::addPicture(const std::string& name, int width, int height, unsigned rgba) {
  imageio::Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  // The colour is packed as 0xRRGGBBAA, with the top byte written first: 0xff000080 gives red 255,
  // green 0, blue 0 and alpha 128 in every pixel.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = std::uint8_t(rgba >> 24);
    image.rgba[i + 1] = std::uint8_t(rgba >> 16);
    image.rgba[i + 2] = std::uint8_t(rgba >> 8);
    image.rgba[i + 3] = std::uint8_t(rgba);
  }
  std::vector<std::uint8_t> png;
  // If encoding fails, no file is written at all.
  if (!imageio::encodeImage(image, "png", png)) return;
  std::ofstream(m_root / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

}  // namespace tooltest
