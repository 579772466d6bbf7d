/*
 * Command-line packer for brush files. run_brushpack reads the options and the key file, then
 * reads and checks every brush, keying entries by lower-cased file name. It writes them as
 * deflated, password-encrypted zip entries to a temporary file and reopens that file to confirm
 * each entry decrypts back to its source. Only then is the file renamed onto the output. Usage
 * errors return 2, any other failure returns 1 with reasons on err, and success returns 0.
 */
#include "BrushPacker.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "BrushChecker.h"
#include "BrushPackage.h"

namespace brushpack {

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; success means the stream is still good or stopped at end of file.
bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return bool(in) || in.eof();
}

// ASCII letters only; other bytes pass unchanged.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

std::string zip_error_text(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

// Writes the entries (name → text) to path; an empty string on success, else the reason.
std::string write_package(const std::string& path, const std::map<std::string, std::string>& entries,
                          const std::string& password) {
  int error = 0;
  // ZIP_TRUNCATE discards whatever a file already at path held.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return "cannot create the package";
  for (const auto& [name, text] : entries) {
    // With freep 0 libzip does not own the bytes and reads them at zip_close, so each text must
    // outlive the archive; the caller's map does.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    // The comma operator discards the archive first, then yields the message.
    if (!source) return zip_discard(archive), "cannot add " + name;
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A source that zip_file_add refused still belongs to the caller, so it is freed here.
      zip_source_free(source);
      std::string why = zip_error_text(archive);
      zip_discard(archive);
      return "cannot add " + name + ": " + why;
    }
    // Entry times stay as libzip sets them: changing them breaks encrypted entries in some
    // libzip releases, which the read-back below would catch.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
      std::string why = zip_error_text(archive);
      zip_discard(archive);
      return "cannot set up " + name + ": " + why;
    }
  }
  // zip_close is where the data is actually written; on failure the archive stays open and must be
  // discarded.
  if (zip_close(archive) != 0) {
    std::string why = zip_error_text(archive);
    zip_discard(archive);
    return "cannot write the package: " + why;
  }
  return "";
}

// Every entry must read back, to its end, equal to its source.
std::string verify_package(const std::string& path, const std::map<std::string, std::string>& entries,
                           const std::string& password) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return "cannot reopen the package";
  std::string problem;
  // A count mismatch skips the per-entry loop entirely.
  if (zip_get_num_entries(archive, 0) != zip_int64_t(entries.size())) problem = "wrong entry count";
  for (const auto& [name, text] : entries) {
    if (!problem.empty()) break;
    zip_file_t* file = zip_fopen_encrypted(archive, name.c_str(), 0, password.c_str());
    if (!file) {
      problem = name + " does not open with the password";
      break;
    }
    std::string back;
    char buffer[4096];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) back.append(buffer, std::size_t(n));
    // Any close error, read error or content difference marks the entry, and the loop stops at the
    // first problem.
    if (zip_fclose(file) != 0 || n < 0 || back != text) problem = name + " does not read back";
  }
  zip_discard(archive);
  return problem;
}

}  // namespace

int run_brushpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string password_file, output;
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Both options take the next argument; a later repeat overwrites an earlier one, and an option
    // with no value left becomes an input path.
    if ((args[i] == "--password-file" || args[i] == "--out") && i + 1 < args.size()) {
      (args[i] == "--out" ? output : password_file) = args[i + 1];
      ++i;
    } else {
      inputs.push_back(args[i]);
    }
  }
  if (password_file.empty() || output.empty() || inputs.empty()) {
    err << "usage: brushpack --password-file FILE --out FILE BRU...\n";
    return 2;
  }
  std::string password;
  // The key file's rule is the one the message states: exactly 16 printable characters without
  // blanks.
  if (!corvel::BrushPackage::read_key_file(password_file, &password)) {
    err << password_file << ": needs exactly 16 printable characters without blanks\n";
    return 1;
  }

  std::map<std::string, std::string> entries;  // ordered by name
  bool clean = true;
  // Every input is read and checked even after a failure, so all problems are reported in one run.
  for (const std::string& path : inputs) {
    std::string text;
    if (!read_file(path, &text)) {
      err << path << ": cannot read\n";
      clean = false;
      continue;
    }
    for (const std::string& problem : check_brush_text(path, text)) {
      err << problem << '\n';
      clean = false;
    }
    // Only the lower-cased file name is kept, so "a/Soft.bru" and "b/soft.bru" collide and are
    // refused.
    const std::string name = lower(fs::path(path).filename().string());
    if (!entries.emplace(name, text).second) {
      err << path << ": a second file named " << name << '\n';
      clean = false;
    }
  }
  if (!clean) return 1;

  // The temporary file sits beside the output and carries the process id, so the rename stays
  // within one directory and concurrent runs do not share it.
  const std::string temporary = output + ".tmp-" + std::to_string(getpid());
  std::string problem = write_package(temporary, entries, password);
  if (problem.empty()) problem = verify_package(temporary, entries, password);
  std::error_code ec;
  if (problem.empty()) {
    // The output is replaced only after the package read back intact; on any earlier failure an
    // existing output is left untouched.
    fs::rename(temporary, output, ec);
    if (ec) problem = "cannot move the package into place: " + ec.message();
  }
  if (!problem.empty()) {
    // Removal errors are ignored; the reported problem is the one that stopped the packing.
    fs::remove(temporary, ec);
    err << output << ": " << problem << '\n';
    return 1;
  }
  out << "packed " << entries.size() << " brushes into " << output << '\n';
  return 0;
}

}  // namespace brushpack
