/*
 * Wraps a read-only libzip archive that the object owns until close or destruction. read_entry
 * locates an entry by name regardless of case and rejects it by its header size before allocating.
 * It opens the entry with the password, if one is set, and reads to the end so that libzip
 * verifies the CRC. password_opens_entries checks a key by reading the first encrypted entry.
 * LoadBrushSettingFromPackage feeds an entry's text to the text loader.
 */
#include "BrushPackage.h"

#include <zip.h>

#include <fstream>

#include "BrushText.h"

namespace corvel {

bool BrushPackage::read_key_file(const std::string& path, std::string* key) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char text[18];
  // Reading 18 bytes lets a longer file show up as n = 18 and be refused; 16 characters plus "\n"
  // give 17.
  in.read(text, sizeof text);
  std::size_t n = std::size_t(in.gcount());
  if (n == 17 && text[16] == '\n') n = 16;
  if (n != 16) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // Accepts bytes 0x21 through 0x7E only.
    if (text[i] <= ' ' || text[i] > '~') return false;
  }
  key->assign(text, n);
  return true;
}

std::unique_ptr<BrushPackage> BrushPackage::open(const char* path) {
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
  if (!archive) return nullptr;
  return std::unique_ptr<BrushPackage>(new BrushPackage(archive));
}

BrushPackage::~BrushPackage() { close(); }

int BrushPackage::close() {
  if (!m_zip) return 0;
  const int result = zip_close(m_zip);
  // zip_discard frees the handle when closing fails. Nulling it makes later calls, and the
  // destructor, return 0.
  if (result != 0) zip_discard(m_zip);
  m_zip = nullptr;
  return result == 0 ? 0 : -1;
}

bool BrushPackage::read_entry(const char* name, std::string* text) const {
  if (!m_zip) return false;
  const zip_int64_t index = zip_name_locate(m_zip, name, ZIP_FL_NOCASE);
  if (index < 0) return false;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return false;
  if (st.size > kMaxEntrySize) return false;

  zip_file_t* file = zip_fopen_index_encrypted(m_zip, zip_uint64_t(index), 0,
                                               m_password.empty() ? nullptr : m_password.c_str());
  if (!file) return false;
  text->assign(std::size_t(st.size), '\0');
  std::size_t done = 0;
  bool ok = true;
  // libzip checks the CRC on the read after the last byte: read until it reports the end.
  for (;;) {
    char spare[256];
    // Once the buffer is full, reads go to the spare array; any byte landing there fails the read.
    char* into = done < text->size() ? text->data() + done : spare;
    const std::size_t room = done < text->size() ? text->size() - done : sizeof spare;
    const zip_int64_t n = zip_fread(file, into, room);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (into == spare) {
      ok = false;  // longer than it said
      break;
    }
    done += std::size_t(n);
  }
  if (zip_fclose(file) != 0) ok = false;
  // Also fails when fewer bytes arrive than the header stated.
  return ok && done == text->size();
}

bool BrushPackage::password_opens_entries() const {
  if (!m_zip) return false;
  const zip_int64_t count = zip_get_num_entries(m_zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0) continue;
    if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) continue;
    if (!(st.valid & ZIP_STAT_NAME)) return false;
    std::string text;
    // Only the first encrypted entry is tried; its result decides.
    return read_entry(st.name, &text);
  }
  return true;
}

int LoadBrushSettingFromPackage(const BrushPackage& package, const char* entry_name, Brush* brush) {
  std::string text;
  if (!package.read_entry(entry_name, &text)) return -1;
  return LoadBrushSettingFromText(text.c_str(), brush);
}

}  // namespace corvel
