// The zip brush package: opened as the engine opens it, each entry read with the password and
// parsed as a brush.

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Brush.h"
#include "BrushPackage.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzinput::TempFile file(data, size, ".dat");
  auto package = corvel::BrushPackage::open(file.path().c_str());
  if (!package) return 0;
  package->set_password("7+BSou:+:RV9Abgp");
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
    corvel::Brush brush;
    corvel::LoadBrushSettingFromPackage(*package, name.c_str(), &brush);
  }
  return 0;
}
