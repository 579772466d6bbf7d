// The zip brush package: opened through the engine's interface with a key file beside it, then
// each entry it lists made into a brush.

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Corvelapi.h"
#include "FuzzInput.h"

// The engine asks its host for tiles only while painting, which this target never does.
extern "C" unsigned char* CR_ProvideTile(void*, int, int, int) { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzinput::TempFile file(data, size, ".dat");
  const std::string key = file.path().substr(0, file.path().size() - 4) + ".key";
  std::ofstream(key) << TAMLIVO_BRUSH_PASSWORD << "\n";  // the built package's, for its seed
  if (CR_Init(file.path().c_str())) {
    // The names as the archive lists them; a few at most, as a package holds.
    std::vector<std::string> names;
    if (zip_t* listing = zip_open(file.path().c_str(), ZIP_RDONLY, nullptr)) {
      const zip_int64_t count = zip_get_num_entries(listing, 0);
      for (zip_int64_t i = 0; i < count && i < 16; ++i) {
        if (const char* name = zip_get_name(listing, zip_uint64_t(i), 0)) names.emplace_back(name);
      }
      zip_discard(listing);
    }
    for (const auto& name : names) {
      if (CR_HBRUSH brush = CR_CreateBrushFromPackage(nullptr, name.c_str())) {
        CR_DestroyBrush(nullptr, brush);
      }
    }
    CR_Uninit();
  }
  std::remove(key.c_str());
  return 0;
}
