#pragma once
// The session as an animated GIF, written while it runs: one frame for every
// change of the picture the user sees (the blinking cursor included), with its
// real duration. The file always ends in a trailer, so whatever ends the
// session leaves a valid file.
#include <sys/uio.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gif/lzw_kept.h"
#include "platform/console/ega_model.h"
#include "platform/record/unforked_allocator.h"
#include "platform/unique_fd.h"

namespace pix {

// The cast's screen-sized buffers, in memory no child process gets.
using CastBytes = std::vector<std::uint8_t, UnforkedAllocator<std::uint8_t>>;

// 640x350 attributes, each the first of the palette's attributes showing its
// colour: the indices a frame is written with, equal where the colours are
// equal while the palette stands.
struct CastPicture {
  CastBytes index;
  std::array<std::uint8_t, 16> palette{};  // EGA colour values
};

class CastRecorder {
 public:
  // A pause of the screen longer than this is cut to it.
  static constexpr double kLongestPauseSeconds = 2.0;
  // A frame of at most this many screen lines is small: the cursor's blink.
  static constexpr std::size_t kSmallLines = 2;

  // fd: a new, empty regular file open for reading and writing. Writes the
  // file's header at once. Throws std::runtime_error when it cannot write.
  CastRecorder(UniqueFd fd, std::string path);

  // The screen as it is at time t (seconds of the console's clock, never
  // going back). Cheap when nothing changed. The newest frame goes into the
  // file at the next flush or once a later frame follows it: a screen drawn
  // in several steps within one centisecond is encoded once.
  void show(const EgaModel& model, double t);
  // Writes the newest frame: the file shows the screen as last shown. For
  // before the Shell waits.
  void flush();
  // Whether a frame or a delay waits for flush(): without one a flush
  // writes nothing.
  bool unwritten() const { return pending_ || delayDue_; }
  // Whether what waits is at most kSmallLines lines (or only a delay):
  // cheap to encode again should the next change take its place.
  bool unwrittenIsSmall() const {
    return !pending_ || (!pending_->whole && pending_->lines.count() <= kSmallLines);
  }
  // The last frame lasts until t: the file is complete.
  void finish(double t);

  std::size_t frames() const { return frames_; }

 private:
  using Palette = std::array<std::uint8_t, 16>;
  using Picture = CastPicture;
  // Screen lines, one bit each: where two pictures may differ. Lines outside
  // such a set are known to be equal, so only the lines in it are compared,
  // copied and searched for the changed rectangle.
  using Lines = std::bitset<EgaModel::Height>;
  struct CursorLook {
    bool visible = false;
    int row = 0, col = 0;
    std::uint8_t colour = 0;  // an EGA colour value
    bool operator==(const CursorLook&) const = default;
  };
  // Brings cur_ up to the model, its cursor taken away: whether any colour
  // changed. Marks in `changed` the lines whose indices changed.
  bool render(const EgaModel& model, Lines& changed);
  // canon: each attribute's index (see CastPicture).
  bool renderText(const EgaModel& model, const Palette& canon, Lines& changed);
  bool renderGraphics(const EgaModel& model, const Palette& canon, Lines& changed);
  // A change of the screen at cast time `cast` begins: when the last frame
  // has a centisecond of its own, it is written and becomes the base of the
  // next, before cur_ moves on.
  void beginChange(double cast);
  // The newest frame into the file, and base_ brought up to it.
  void seal();
  // Around a change of cur_: the lines the cursor touches now or as `next`
  // are kept (the whole picture under new colours), and the cursor taken
  // away; then the cursor drawn as cursor_ says, lit or not, and `changed`
  // made exact where the cursor was or is (everywhere under new colours).
  void liftCursor(const CursorLook& next, bool newColours);
  void dropCursor(bool lit, Lines& changed);
  // The blink changes of the screen as it stands, up to real time t.
  void blinkUntil(double t);
  double castTime(double t) const;
  // cur_ changed in `changed` (none: no change shows) at cast time `cast`.
  void emit(double castSeconds, const Lines& changed);
  // Writes `picture` as the image after `before` (nullptr: the whole
  // screen), which shows the same colours outside `lines`.
  void writeFrame(std::uint64_t at, const Picture& picture, const Picture* before, const Lines& lines);
  void patchDelay(std::uint64_t frameAt, long delayCs);
  void put(const std::uint8_t* bytes, std::size_t n, std::uint64_t at);
  // Writes frameBytes_ (a frame and the trailer) at `at`, and the delay
  // that is due; frameBytes_ then holds what written_ held.
  void putFrameBytes(std::uint64_t at);
  // n bytes at `at`, frameBytes_ right after them.
  void putAfter(const std::uint8_t* first, std::size_t n, std::uint64_t at);
  // One or two pieces (at most), one after the other from `at`, whole.
  void putParts(std::span<const iovec> parts, std::uint64_t at);
  void writeDueDelay();
  void endFileAt(std::uint64_t at);

  UniqueFd fd_;
  std::string path_;
  std::uint64_t headerBytes_ = 0, end_ = 0;  // end_: where the trailer stands
  std::uint64_t fileBytes_ = 0;
  std::vector<std::uint8_t> frameBytes_;
  // The bytes of the frame written last, as the file holds them at writtenAt_.
  std::vector<std::uint8_t> written_;
  std::uint64_t writtenAt_ = 0;
  bool writtenValid_ = false;
  // The delay a frame has now that the next one began, not yet in the file.
  struct DelayDue {
    std::uint64_t at = 0;  // the frame's place
    long cs = 0;
  };
  std::optional<DelayDue> delayDue_;
  gif::lzw::KeptGreedy lzw_;
  std::vector<std::uint8_t> codes_;  // the codes of the rectangle being written

  // Rectangles written lately: their place, a hash of their indices and the
  // codes that encode them.
  struct Encoded {
    int x = -1, y = -1, w = 0, h = 0;
    std::uint64_t used = 0;  // uses_ when last written or taken
    std::array<std::uint64_t, 2> hash{};
    std::vector<std::uint8_t> codes;
  };
  std::array<Encoded, 16> encoded_;
  std::uint64_t uses_ = 0;
  // The hash of the rectangle of cur_ hashed last, while cur_'s indices
  // stay as they were then: new colours over the same picture (a fade)
  // find their codes without reading the screen again.
  struct Hashed {
    int x = -1, y = -1, w = 0, h = 0;
    std::array<std::uint64_t, 2> hash{};
  };
  Hashed hashed_;
  bool hashedValid_ = false;

  // The screen as the newest frame shows it, the cursor drawn in, and its
  // palette the model's: the one copy of the screen the cast keeps besides
  // base_. The frame is written from it, so it is written before cur_ moves
  // on to a later centisecond.
  Picture cur_;
  Palette canon_{};  // each attribute's index in cur_: canonical(cur_.palette)
  // The text screen's cells as cur_ shows them.
  std::array<Cell, EgaModel::Rows * EgaModel::Cols> textCells_{};
  bool textValid_ = false, graphicsValid_ = false;
  std::array<std::uint64_t, EgaModel::Rows> rowsSeen_{};  // the model's rowVersion as cur_ shows it
  CursorLook cursor_;
  CursorLook drawn_;                                       // the cursor as cur_ shows it (not visible: unlit)
  std::array<std::uint8_t, 2 * EgaModel::CellW> under_{};  // cur_'s indices where drawn_ covers them
  // Lines of cur_ as they were before a change, where only the cursor's
  // lines are kept; before new colours the whole picture is kept in
  // keptPicture_ (or base_) and its palette here.
  struct KeptLine {
    int y = -1;
    std::array<std::uint8_t, EgaModel::Width> index;
  };
  std::array<KeptLine, 4> keptLines_{};
  int keptCount_ = 0;
  bool keptWhole_ = false;
  // Under new colours the picture kept is base_ itself when cur_ is known to
  // equal it (the frame before sealed, nothing drawn since): no copy.
  bool keptInBase_ = false;
  CastBytes keptPicture_;  // empty until a picture is first kept apart from base_
  int liftedRow_ = -1;     // the text row of the cursor taken away for a change, -1 for none
  Palette keptPalette_{};
  std::uint64_t version_ = ~std::uint64_t(0);
  ScreenMode mode_ = ScreenMode::Text;
  bool seen_ = false;

  // The frame before the newest, when baseKnown_; after the newest frame's
  // centisecond has passed (sealed_), the newest frame itself.
  Picture base_;
  Lines lastLines_;  // where cur_ may differ from base_, when baseKnown_
  bool baseKnown_ = false;
  bool sealed_ = false;  // the newest frame is written and stays as it is
  bool lastIsWhole_ = false;

  struct Written {
    std::uint64_t at = 0;
    double start = 0;  // cast seconds
  };
  // The newest frame (cur_) when not yet in the file: where it goes, and
  // either the whole screen or the lines where it differs from base_.
  struct Pending {
    std::uint64_t at = 0;
    bool whole = false;
    Lines lines;
  };
  std::optional<Pending> pending_;
  bool haveLast_ = false, havePrev_ = false;
  Written last_, prev_;
  std::size_t frames_ = 0;

  double lastT_ = 0;                     // real time of the last look
  double idleSince_ = 0, idleCast_ = 0;  // the last change of the model: real and cast seconds
  long phase_ = 0;                       // blink half-periods since time 0 at the last frame's start
};

}  // namespace pix
