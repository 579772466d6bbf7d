#pragma once
// The zip brush package: entries are brush setting texts, found by name without regard to case
// and possibly encrypted with the package password.

#include <memory>
#include <string>

struct zip;

namespace corvel {

class Brush;

class BrushPackage {
 public:
  static constexpr std::size_t kMaxEntrySize = 1 << 20;

  // Null when the archive cannot be opened.
  static std::unique_ptr<BrushPackage> open(const char* path);
  ~BrushPackage();
  BrushPackage(const BrushPackage&) = delete;
  BrushPackage& operator=(const BrushPackage&) = delete;

  // A key file: exactly 16 printable ASCII characters without blanks, then an optional "\n".
  static bool read_key_file(const std::string& path, std::string* key);

  // Handed to every entry open; entries that are not encrypted ignore it. Empty: none.
  void set_password(std::string password) { m_password = std::move(password); }

  // The whole entry, read to its end so that its CRC is checked; false when it is missing,
  // larger than kMaxEntrySize, cannot be decrypted or does not read back whole and intact.
  bool read_entry(const char* name, std::string* text) const;

  // Reads the first encrypted entry whole with the password: false when it does not decrypt
  // intact (a wrong key); true when it does or no entry is encrypted.
  bool password_opens_entries() const;

  // The result of closing the archive: 0, or -1 when it failed.
  int close();

 private:
  explicit BrushPackage(zip* archive) : m_zip(archive) {}
  zip* m_zip;
  std::string m_password;
};

// 0 on success; -1 when the entry is missing or unreadable, or a line is over 1023 characters.
int LoadBrushSettingFromPackage(const BrushPackage& package, const char* entry_name, Brush* brush);

}  // namespace corvel
