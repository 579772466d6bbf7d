/*
 * Builds zip packages for tests with libzip, reads and writes whole files as raw bytes, and finds
 * the built brush package, its key and the brush sources through directory macros set at build
 * time. write_package adds every entry from the caller's own buffers, then sets each entry's
 * compression and optional encryption; the archive is only written when zip_close runs.
 */
#include "PackageFixture.h"

#include <zip.h>

#include <fstream>
#include <sstream>

namespace brushtest {

bool write_package(const std::string& path, const std::vector<PackageEntry>& entries,
                   const std::string& password) {
  int error = 0;
  // ZIP_TRUNCATE replaces any archive already at path, so the package holds only the given
  // entries.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const PackageEntry& e : entries) {
    // The buffer source neither copies nor frees the text, so the entries must stay alive until
    // zip_close, which is when libzip reads them.
    zip_source_t* source = zip_source_buffer(archive, e.text.data(), e.text.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, e.name.c_str(), source, 0) : -1;
    if (index < 0) {
      // A source that zip_file_add refused still belongs to the caller and is freed here.
      // zip_discard then drops the half-built archive without writing anything.
      if (source) zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    zip_set_file_compression(archive, zip_uint64_t(index), e.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    if (e.encrypted) {
      zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.c_str());
    }
  }
  return zip_close(archive) == 0;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string built_package_path() { return std::string(TAMLIVO_RESOURCES_BUILD_DIR) + "/brush.dat"; }

std::string built_package_key() {
  std::string key = read_bytes(std::string(TAMLIVO_RESOURCES_BUILD_DIR) + "/brush.key");
  // Only one trailing newline is removed; any other whitespace stays part of the key.
  if (!key.empty() && key.back() == '\n') key.pop_back();
  return key;
}

std::string brush_source_path(const std::string& name) {
  return std::string(TAMLIVO_BRUSH_SOURCE_DIR) + "/" + name;
}

}  // namespace brushtest
