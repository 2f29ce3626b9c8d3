#pragma once
// The GIF codec: a stream as its blocks in file order, read from and written to
// bytes, optimised by one of three methods, and composited into frames.
// Nothing here knows the compressor's command line or its files; the program
// in src/pixtrim builds on this library alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace gif {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct ColourTable {
  std::vector<Rgb> colours;  // 2, 4, ..., 256 entries, as stored
  bool sorted = false;
};

// The graphic control extension that stands right before an image.
struct GraphicControl {
  std::uint8_t disposal = 0;  // 0-7 as stored: 1 keep, 2 background, 3 previous
  bool userInput = false;
  std::optional<std::uint8_t> transparent;
  std::uint16_t delay = 0;  // hundredths of a second
};

struct Image {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::optional<ColourTable> local;
  std::optional<GraphicControl> control;
  std::uint8_t minCodeSize = 8;  // as read; the encoder chooses its own
  // width × height indices, top row first. When the data ended early, only
  // the pixels it gave, in the order stored (for an interlaced image its rows
  // in interlace order): a viewer leaves the rest undrawn.
  std::vector<std::uint8_t> pixels;
  bool complete() const { return pixels.size() == std::size_t(width) * height; }
};

// The screen row of the image's row number `stored` in file order.
std::size_t displayRow(const Image& image, std::size_t stored);

// Every other extension, kept as read: application (0xFF), comment (0xFE),
// plain text (0x01), unknown labels, and a graphic control extension that
// precedes no image.
struct Extension {
  std::uint8_t label = 0;
  std::vector<std::vector<std::uint8_t>> blocks;  // its data sub-blocks
};

using Block = std::variant<Image, Extension>;

struct Stream {
  std::string version = "89a";  // "87a" or "89a", as read
  std::uint16_t width = 0, height = 0;
  std::uint8_t colourResolution = 7;
  std::uint8_t background = 0, aspect = 0;
  std::optional<ColourTable> global;
  bool globalSorted = false;
  std::vector<Block> blocks;
  // The data ended before a trailer: frames after the last one read may be
  // lost. The whole frames read are kept, and a frame whose data was cut
  // keeps the pixels it gave.
  bool endedEarly = false;
};

struct DecodeError : std::runtime_error {
  enum class Kind { NotGif, Truncated, Damaged, TooLarge };
  DecodeError(Kind k, std::size_t at, const std::string& what) : std::runtime_error(what), kind(k), offset(at) {}
  Kind kind;
  std::size_t offset;  // the byte where reading broke
};

struct DecodeOptions {
  // A screen or a frame of more pixels than this is refused (TooLarge)
  // before anything is allocated for it: a few bytes can claim 65535 × 65535.
  // So is a frame where the screen grown to hold it (`grownScreen`) would be.
  std::uint64_t maxCanvasPixels = std::uint64_t(1) << 28;
};

struct ScreenSize {
  std::uint16_t width = 0, height = 0;
};

// The screen of width × height grown to hold `image` too, as far as a screen
// reaches (65535 pixels either way).
ScreenSize grownScreen(std::uint16_t width, std::uint16_t height, const Image& image);
// Grows the stream's screen to hold every frame, the way gifsicle and gifdiff
// read such a file, so that nothing a frame holds is cut off by the screen;
// true where it grew. Call it before `optimise` for output that gifdiff finds
// identical to the source.
bool growScreen(Stream& stream);
// Gives each frame whose data ended early (Image::complete() is false) the
// rest of its pixels as index 0, as gifsicle and gifdiff read it (and
// ImageMagick, where it reads such a frame at all), where a viewer's decoder
// may leave them undrawn: what the frame shows is then one thing to every
// reader. Frames are filled in file order while
// the pixels added stay within `maxPixels`, since a few bytes can claim many
// large frames. True where it filled any.
bool completeShortFrames(Stream& stream, std::uint64_t maxPixels);

// Never trusts a claimed size for allocation. Kept as a viewer shows them
// (each has its fixture in tests/gif/decode_test.cpp):
// - a missing trailer, and whatever follows the trailer;
// - data that ends inside a block after the first whole image: the blocks
//   before it are kept, an image cut in its data keeps the pixels it gave,
//   and `endedEarly` says so (cut before that, the stream is Truncated);
// - an unknown block after the first image ends the stream;
// - LZW data that ends before the last pixel (Image::complete() is false)
//   or runs on past it;
// - codes held at 12 bits without a clear code;
// - LZW minimum code sizes 1 to 11 (above 8 no index may pass 255);
// - a graphic control extension whose index byte is set while its
//   transparency flag is clear, or with reserved bits set, or a first data
//   block longer than 4 bytes: read for its disposal, delay and flags.
// The last graphic control extension before an image becomes its `control`,
// earlier ones stay as extensions.
Stream decode(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});

// A plain, valid encoding of the stream (no optimisation). smallTables: the
// same bytes in a small fraction of the memory, somewhat slower, for a
// caller that encodes once (see lzw::GreedyTable).
std::vector<std::uint8_t> encode(const Stream& stream, bool smallTables = false);

struct OptimiseOptions {
  int method = 1;  // 3 lossless; 2 lossy within a small bound; 1 lossy within a larger one
  // 0..1, now and then; may be empty. Called from any of the worker threads,
  // one call at a time.
  std::function<void(double done)> progress;
  // Worker threads for the trial encodings; 0 for the cores this process may
  // use. The bytes written never depend on it.
  int threads = 0;
  // How far past the method's own result a stricter method's plans are
  // followed before they are given up, so that their sizes are known that
  // close (`Optimised::stricterBytes`). The bytes never depend on it.
  std::size_t stricterMarginBytes = 0;
};

struct Optimised {
  std::vector<std::uint8_t> bytes;
  // By method: what `optimise` gives for each method stricter than the one
  // asked, in bytes, where that is at most stricterMarginBytes over `bytes`;
  // nullopt where it is more, and for the method asked and the looser ones.
  std::array<std::optional<std::size_t>, 4> stricterBytes;
};

// The smallest stream the method finds. Extensions keep their order; frames
// keep their timing, user-input flag and loop count, and their disposal but
// where one that clears or restores may become "keep" with the frames the
// same. Method 3 keeps every composited frame pixel for pixel. A looser
// method weighs what each stricter one finds: bytes(1) <= bytes(2) <= bytes(3).
// Never larger than a faithful re-encoding (`encode`).
std::vector<std::uint8_t> optimise(const Stream& stream, const OptimiseOptions& options);
// The same, with the sizes of the stricter methods' results found on the way.
Optimised optimiseWithSizes(const Stream& stream, const OptimiseOptions& options);

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// The logical screen after each image, as a viewer shows it: width × height
// pixels, disposals applied; transparent where nothing was ever drawn.
// Disposal 2 clears the image's area to transparent (the background colour
// index is only a hint viewers ignore), 3 restores what was there before it,
// 4-7 keep like 1. Parts of an image off the screen are cut off; an index
// with no colour in the table in force is opaque black.
std::vector<std::vector<Rgba>> composite(const Stream& stream);

// The same one frame at a time, holding only the screen and what disposal 3
// needs: `frame` is called after each image with the screen and the image.
void compositeEach(const Stream& stream,
                   const std::function<void(const std::vector<Rgba>& screen, const Image& image)>& frame);

}  // namespace gif
