/*
 * Builds the alert texts for refused photos. The text function switches on the refusal's reason.
 * It shows the file's last path component through shownName, which keeps each well-formed UTF-8
 * sequence and replaces each malformed byte. It formats pixel sizes, megapixels and memory limits,
 * and lets DiskAdvice finish the text for write errors other than a missing folder.
 */
#include "ImportRefusal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "DiskAdvice.h"

namespace {

using Reason = imageio::Refusal::Reason;

// The UTF-8 bytes that shownName puts in place of each byte that starts no well-formed sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t sequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // An ASCII byte is a whole sequence by itself.
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF reach the final branch and give 0: they are continuation
  // bytes, leads of overlong two-byte forms, or leads beyond Unicode's range.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // For example, E0 80 80 is rejected because its second byte is below 0xA0.
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The length check comes before any byte past the first is read, so a sequence cut off at the
  // end of the name gives 0.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

std::string quoted(const std::string& path) { return "\u201C" + ImportRefusal::shownName(path) + "\u201D"; }

std::string size(const imageio::Refusal& refusal) {
  return std::to_string(refusal.width) + " \u00D7 " + std::to_string(refusal.height) + " pixels";
}

// Megapixels as a photographer counts them: the picture's rounded up, so that it never reads as
// the limit it passes; the limit's rounded down. Declared sides may be far beyond any product
// that an integer holds.
std::string megapixels(double pixels, bool roundUp) {
  const double mega = pixels / 1e6;
  // For example, 1,000,001 pixels give 1.000001, which the picture rounds up to 2 megapixels,
  // while a limit of 1,999,999 pixels reads as 1.
  return std::to_string(std::uint64_t(roundUp ? std::ceil(mega) : std::floor(mega))) + " megapixels";
}

std::string pictureMegapixels(const imageio::Refusal& refusal) {
  return megapixels(double(refusal.width) * double(refusal.height), true);
}

// Whole gigabytes, else megabytes, counted in 1024s as the limit is set.
std::string memory(std::uint64_t bytes) {
  constexpr std::uint64_t kMega = std::uint64_t{1} << 20, kGiga = std::uint64_t{1} << 30;
  // For example, 3 × 2^30 bytes read as "3 GB", while 1.5 × 2^30 bytes are not a whole number of
  // gigabytes and read as "1536 MB".
  if (bytes >= kGiga && bytes % kGiga == 0) return std::to_string(bytes / kGiga) + " GB";
  return std::to_string(bytes / kMega) + " MB";
}

}  // namespace

std::string ImportRefusal::shownName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = sequenceLength(name.substr(at));
    // Only one byte is skipped here, so the bytes after it are checked again. For example, the
    // bytes 61 FF 62 show as "a", the replacement sequence and "b".
    if (length == 0) {
      shown += kReplacement;
      ++at;
    } else {
      shown += name.substr(at, length);
      at += length;
    }
  }
  return shown;
}

std::string ImportRefusal::systemError(const std::string& path, int error) {
  char buffer[256];
  return quoted(path) + " could not be opened: " + strerror_r(error, buffer, sizeof buffer) + ".";
}

std::string ImportRefusal::copyNotWritten(const std::string& path, int error) {
  const std::string head = "The scaled copy of " + quoted(path) + " could not be written";
  // With no errno there is no reason to give, so the sentence ends after the head.
  if (error == 0) return head + ".";
  char buffer[256];
  const std::string why = strerror_r(error, buffer, sizeof buffer);
  // The copies' folder is made again by every import.
  if (error == ENOENT) return head + ": " + why + ". Try again.";
  // DiskAdvice supplies the text after the head: the reason, then advice for it, beginning with ":
  // ".
  return head + DiskAdvice::explain(why);
}

std::string ImportRefusal::text(const imageio::Refusal& refusal, const std::string& path) {
  switch (refusal.reason) {
    case Reason::SystemError: return systemError(path, refusal.error);
    case Reason::NotAFile: return quoted(path) + " could not be opened: it is not a file.";
    case Reason::TooManyPixels:
      return quoted(path) + " is " + size(refusal) + " (" + pictureMegapixels(refusal) +
             "). The largest picture that can be opened has " + megapixels(double(refusal.limit), false) + ".";
    case Reason::SideTooLong:
      return quoted(path) + " is " + size(refusal) + ". The largest width or height that can be opened is " +
             std::to_string(refusal.limit) + " pixels.";
    case Reason::TooManyBytes:
      return quoted(path) + " is " + size(refusal) + " (" + pictureMegapixels(refusal) +
             "). At its colour depth, the largest picture that can be opened has " +
             megapixels(double(refusal.limit / std::max<std::uint64_t>(refusal.bytesPerPixel, 1)), false) + ".";
    case Reason::MemoryLimit:
      return quoted(path) + " needs more memory than " + memory(refusal.limit) + " to open.";
    case Reason::TimeLimit: return quoted(path) + " took too long to decode.";
    case Reason::TooManyPackets:
      return quoted(path) + " is a JPEG 2000 picture of more packets (quality layers \u00D7 resolutions \u00D7 "
             "components \u00D7 precincts) than the decoder takes: at most " + std::to_string(refusal.limit) +
             " for a picture of " + size(refusal) + ".";
    case Reason::DecoderFailed: return quoted(path) + " could not be decoded: likely damaged.";
    case Reason::DecoderKilled:
      return quoted(path) + " could not be decoded: the picture decoder was ended by the system or another program.";
    case Reason::DecoderStalled:
      return quoted(path) + " could not be decoded: the picture decoder stopped responding. Try again.";
    case Reason::NoDecoder: {
      char buffer[256];
      return quoted(path) + " could not be opened: the picture decoder (tamlivo-decode) could not be started: " +
             strerror_r(refusal.error, buffer, sizeof buffer) + ".";
    }
    case Reason::Unconfined:
      return quoted(path) + " could not be opened: this system cannot keep the decoder of its format from "
             "other files (the kernel has no Landlock).";
    case Reason::None:
    // No reason or an undecodable picture leaves the switch, and the function then returns an
    // empty string.
    case Reason::Undecodable: break;
  }
  return {};
}
