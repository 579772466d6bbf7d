// The texture cache's bundle names: a name found once answers from memory, a missing one is
// looked for again, and after removeAll() a name is found afresh under the root of the moment.
// The bundle's pictures decode in the program, others in the decoder helper.

#include <gtest/gtest.h>

#include <filesystem>

#include "AutoreleasePool.h"
#include "ImageDecoder.h"
#include "InterfaceRoot.h"
#include "Resources.h"
#include "TempDir.h"
#include "TextureCache.h"

namespace {

namespace fs = std::filesystem;

class SceneTextureCache : public ::testing::Test {
 protected:
  void TearDown() override {
    cache.removeAll();
    scene::AutoreleasePool::shared().drain();
  }

  // A picture in a subfolder of the root, where only the full search finds it.
  static fs::path addNested(tooltest::InterfaceRoot& root, const std::string& name, int size) {
    root.addPicture(name, size, size);
    fs::create_directories(root.path() / "pictures");
    const fs::path nested = root.path() / "pictures" / name;
    fs::rename(root.path() / name, nested);
    return nested;
  }

  scene::TextureCache& cache = scene::TextureCache::shared();
};

TEST_F(SceneTextureCache, AFoundNameAnswersFromMemoryAndSharesItsFilesTexture) {
  tooltest::InterfaceRoot root;
  const fs::path file = addNested(root, "cached.png", 2);
  scene::Texture2D* texture = cache.addImage("cached.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(cache.addImage(file.string()), texture) << "the name and the path are one file";
  fs::remove(file);
  EXPECT_EQ(cache.addImage("cached.png"), texture) << "no search for a name already found";
  EXPECT_EQ(cache.size(), 1u);

  cache.removeAll();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cache.addImage("cached.png"), nullptr) << "forgotten with the textures";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cached.png"), std::string::npos);
}

TEST_F(SceneTextureCache, AMissingNameIsLookedForAgain) {
  tooltest::InterfaceRoot root;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cache.addImage("late.png"), nullptr);
  testing::internal::GetCapturedStderr();
  addNested(root, "late.png", 3);
  scene::Texture2D* texture = cache.addImage("late.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->contentSize(), (scene::Size{3, 3}));
}

TEST_F(SceneTextureCache, AnotherResourcesRootCountsOnceTheCacheIsEmptied) {
  tooltest::InterfaceRoot first;
  addNested(first, "same.png", 2);
  scene::Texture2D* old = cache.addImage("same.png");
  ASSERT_NE(old, nullptr);
  test::TempDir second;
  scene::Resources::setRoot(second.path());
  first.addPicture("same.png", 5, 5);
  fs::rename(first.path() / "same.png", second.path() / "same.png");
  EXPECT_EQ(cache.addImage("same.png"), old) << "the root is the bundle's for as long as pictures are cached";
  cache.removeAll();
  scene::Texture2D* texture = cache.addImage("same.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->contentSize(), (scene::Size{5, 5}));
}

// The interface's pictures are the program's own: decoded here, not by the decoder helper, which
// the window would wait for. A file elsewhere is an outside picture, which the helper decodes.
TEST_F(SceneTextureCache, BundlePicturesDecodeInTheProgramOutsideOnesInTheHelper) {
  tooltest::InterfaceRoot root;
  root.addPicture("own.png", 4, 3);
  test::TempDir elsewhere;
  fs::copy_file(root.path() / "own.png", elsewhere / "outside.png");
  const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
  scene::Texture2D* own = cache.addImage("own.png");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->contentSize(), (scene::Size{4, 3}));
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "a bundle picture went to the helper";
  ASSERT_NE(cache.addImage((elsewhere / "outside.png").string()), nullptr);
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes + 1);
}

}  // namespace
