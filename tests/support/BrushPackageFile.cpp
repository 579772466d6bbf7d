/*
 * Writes a zip archive at the path holding one entry whose bytes are the settings text, replacing
 * any earlier archive there.
 */
#include "BrushPackageFile.h"

#include <zip.h>

namespace test {

std::string WriteBrushPackage(const std::string& path, const std::string& entry,
                              const std::string& settings) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return {};
  // The buffer is read at zip_close, while settings still lives.
  zip_source_t* source = zip_source_buffer(archive, settings.data(), settings.size(), 0);
  if (!source || zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
    // The source is freed here only because zip_file_add did not take it; it takes ownership only
    // when it succeeds.
    if (source) zip_source_free(source);
    zip_discard(archive);
    return {};
  }
  return zip_close(archive) == 0 ? path : std::string();
}

}  // namespace test
