#pragma once
// The program's one image decoder: every path that reads a picture file sees the same pixels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace imageio {

// 8-bit RGBA, colour not premultiplied, top row first, rows packed (width * 4 bytes), with the
// file's EXIF orientation already applied (JPEG and camera raw files).
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Largest picture accepted, in pixels: width * height * 4 then fits an int in every caller.
inline constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

// Why a file was not decoded, where the user can do something about it; every other failure is
// Undecodable (no picture we read, or a damaged one).
struct Refusal {
  enum class Reason {
    None,           // decoded
    Undecodable,
    SystemError,    // opening, examining or reading the file failed: error is the errno
    NotAFile,       // a FIFO, device or socket
    TooManyPixels,  // the declared width x height is over limit pixels
    SideTooLong,    // a declared side is over limit pixels, the codecs' own bound
    TooManyBytes,   // width x height pixels of bytesPerPixel, at the file's own depth, are over
                    // limit bytes
    MemoryLimit,    // the decoder needed more than limit bytes of memory
    TimeLimit,      // the decoder ran out of time
    TooManyPackets, // a JPEG 2000 of more packets than limit, the most the decoder takes for a
                    // picture of its declared size (of its coding too, past 1000 quality layers)
    DecoderFailed,  // the decoder crashed, or its reply did not fit: a damaged file, most likely
    NoDecoder,      // no decoder helper could be started: error is the errno
    Unconfined,     // a format the codecs read only by path, where the kernel cannot confine
                    // the decoder's paths (it has no Landlock)
    DecoderKilled,  // the decoder was ended from outside: by the system or another program
    DecoderStalled, // the decoder's end was not told in time: a helper that told nothing,
                    // not even that it heard the decoder hang up, is replaced for the next picture
  };
  Reason reason = Reason::None;
  int error = 0;
  std::uint64_t width = 0, height = 0;  // the declared size, for the size reasons and TooManyPackets
  std::uint64_t limit = 0;
  std::uint64_t bytesPerPixel = 0;
};

// The oriented size of the picture in a file. The decoded picture is kept (one entry) for a
// readImage of the same unchanged file that follows.
bool readImageSize(const std::string& path, int& width, int& height);

// The size a file's header declares, before any EXIF orientation, read from the file's first
// 64 KiB and where its header points past them (1 MiB at most, never the whole file) and never
// decoded: false when it is no picture readImage decodes, its header is not found within that,
// or it declares a size readImage refuses. Camera raw files ("raw" and "arw") are identified by
// the decoder helper, as no library reads an outside picture in this process: their size costs
// a decoder's start.
bool readHeaderSize(const std::string& path, int& width, int& height);

// readHeaderSize where it needs no decoder helper; false when the file cannot be decoded, or,
// with byDecoder set, when only the helper can tell (camera raw files).
bool readHeaderSizeHere(const std::string& path, int& width, int& height, bool& byDecoder);

// Files are decoded outside the program, each by a helper process (tamlivo-decode) under hard
// limits on memory and time that a file whose header tells the truth can still reach (DecoderLimits.h):
// the worst a picture can do is be refused. The helper is found beside the running program only.
// The header checks come first, in this process: a file they refuse starts no decoder.

// Starts the decoder helper when none runs, off the calling thread, and returns at once: the
// program calls it once its window shows, so that the first picture does not wait for the
// helper's start.
void startDecoderHelper();

// Decodes a file, read whole only once its header is judged as readHeaderSize does; a picture
// the decoder answers at another size than the judged one (or its EXIF quarter turn) is refused.
// "raw" and "arw" files (any case) go to the camera raw decoder first; a file that is not camera
// raw data, whatever its name, goes to the ordinary codecs. GIF is not read. why, when given,
// says why a file was not decoded.
bool readImage(const std::string& path, Image& out, Refusal* why = nullptr);

// The lower-case file extensions, without a dot, of the pictures readImage decodes: the codecs'
// formats, then camera raw. A fixed order; GIF is not among them.
const std::vector<std::string>& readableExtensions();

// For callers that decode into memory of their own, in the row order and alpha form they keep.
struct PixelLayout {
  bool bottomRowFirst = false;
  bool premultiplied = false;  // colour times alpha, rounded: (c * a + 127) / 255
};
// Given the decoded picture's size, gives where to write its width * height * 4 bytes (rows
// packed), or null to write nothing. It is called only once the picture has been decoded.
using PixelDestination = std::function<std::uint8_t*(int width, int height)>;

// readImage into the caller's memory; false when the file cannot be decoded or the destination
// gave null.
bool readImage(const std::string& path, const PixelDestination& destination, PixelLayout layout = {},
               Refusal* why = nullptr);

// readImage of a picture scaled, in the helper, so that neither side is longer than longest
// (INTER_AREA; the shorter side keeps at least one pixel): the program never holds the full
// size. scaled: whether it was.
bool readFittedImage(const std::string& path, int longest, Image& out, bool& scaled, Refusal* why = nullptr);

// readFittedImage into the caller's memory, in the row order and alpha form it keeps.
bool readFittedImage(const std::string& path, int longest, const PixelDestination& destination, PixelLayout layout,
                     Refusal* why = nullptr);

// width x height scaled as readFittedImage scales a picture of that size.
void fitSize(int& width, int& height, int longest);

// A decoded picture's width * height * 4 bytes written in another layout, exactly as readImage
// with that layout writes them: one decode serves callers that keep different forms.
void writePixels(const Image& image, std::uint8_t* destination, PixelLayout layout);

namespace detail {
// Files this thread has decoded, for checks that one was not decoded again.
std::uint64_t decodesOnThisThread();
// Files every thread of the process has decoded.
std::uint64_t decodesInProcess();
}  // namespace detail

}  // namespace imageio
