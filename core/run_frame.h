#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/file_slots.h"
#include "core/image.h"
#include "core/run_host.h"
#include "core/run_request.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/texts.h"

namespace zam {

class RunFrame;

// The two kinds of converter, which the frame treats apart: a writer reads a binary image and
// writes text (Intel HEX or Motorola S), a reader reads text and writes a binary image.
//   - A writer's run pumps events once more after taking the names and once more before its
//     summary; a missing source ends it as a failure does (both buttons off); its summary gives
//     the bytes read, as "データサイズ: ".
//   - A reader's run numbers its records and starts with the progress value at 0; a missing
//     source only closes its files (Cancel stays as Convert left it); its summary gives the bytes
//     written, as "出力データサイズ: ".
enum class ConverterKind { Writer, Reader };

// What a converter tells the frame before it begins.
struct ConverterParams {
  ConverterKind kind;
  // Texts of the catalog by their address (&text::kBinToHexDone), read when the summary is
  // shown, so that they follow the language that the host chose at start-up.
  const char* const* summaryFirstLine;  // e.g. "Bin to HEX 変換終了．"
  uint64_t maxSourceLength;             // a longer source is refused before anything is converted
  std::string (*sizeRefusal)(const std::string& name);  // its message; null without a limit
  double (*progressMaximum)(uint64_t sourceLength);     // never below 1 once applied
};

// How a converter's work ended. The converter returns it; the frame performs the one ending that
// goes with it (the boxes, the buttons, the files).
struct RunOutcome {
  enum class Kind {
    Done,         // the destination is complete: it is put in place and the summary shown
    Canceled,     // the Cancel command was seen at a poll point
    Failed,       // with the Error box's text
    ReadFailed,   // the source gave fewer bytes than its length promised
    IoFailed,     // a read or a write of a slot failed; the slot's own box
    RecordError,  // the record being read is wrong: its error text and the box's second line
  };
  Kind kind = Kind::Done;
  std::string message;          // Failed
  const char* error = nullptr;  // RecordError: "行目チェックサムエラーです．" ...
  const char* secondLine = nullptr;  // RecordError
  // RecordError: records of a type that a setting reads (text::kS5Records...), refused without
  // it; the box tells which setting reads them.
  const char* readWithAllRecords = nullptr;

  static RunOutcome done() { return of(Kind::Done); }
  static RunOutcome canceled() { return of(Kind::Canceled); }
  static RunOutcome failed(std::string message) {
    RunOutcome o = of(Kind::Failed);
    o.message = std::move(message);
    return o;
  }
  static RunOutcome readFailed() { return of(Kind::ReadFailed); }
  static RunOutcome ioFailed() { return of(Kind::IoFailed); }
  static RunOutcome recordError(const char* error, const char* secondLine) {
    RunOutcome o = of(Kind::RecordError);
    o.error = error;
    o.secondLine = secondLine;
    return o;
  }
  // The record error of a record type that the readers take with the setting "all records".
  static RunOutcome refusedRecord(const char* records) {
    RunOutcome o = recordError(text::kBadRecordType, text::kAbort);
    o.readWithAllRecords = records;
    return o;
  }

 private:
  static RunOutcome of(Kind kind) {
    RunOutcome o;
    o.kind = kind;
    return o;
  }
};

// A converter: what it tells the frame, and its work, which runs once the frame has begun the
// run (the names checked, the files open, the sums reset) and returns how it ended.
struct Converter {
  ConverterParams params;
  RunOutcome (*work)(RunFrame& frame);
};

// The name of the standard streams, as a source or a destination, where the host has them.
inline constexpr char kStandardStream[] = "-";

// One destination of an image run (RunFrame::runImage) and what goes into it: `length` bytes in
// memory, which its writer takes as its source. They are the bytes of `ranges` one after another
// (a text writer writes each range at its addresses); no ranges: one range from the base.
struct ImageOutput {
  std::string destination;  // as the user gave it (UTF-8), relative to the request's folder
  const uint8_t* bytes = nullptr;
  uint64_t length = 0;
  std::vector<Range> ranges;
};

// How the latest run ended.
enum class RunEnding { None, NoInput, Failed, Canceled, Succeeded };

// The frame that every conversion run shares: the request, the run state, the file slots, the
// start of a run, the poll point, the byte sum, the closing boxes and the one ending of each run.
// A converter's work sees the frame only; it never opens a path or shows a box itself.
class RunFrame {
 public:
  using Clock = std::function<double()>;  // seconds on a monotonic scale

  explicit RunFrame(RunHost& host);

  RunHost& host() { return host_; }
  RunState& state() { return state_; }
  const RunState& state() const { return state_; }
  // The request of the latest run, as the frame took it; its settings are the user's settings
  // for the run, which the converters read.
  const RunRequest& request() const { return request_; }
  const ConversionSettings& settings() const { return request_.settings; }
  void takeRequest(const RunRequest& request) { request_ = request; }
  FileSlots& slots() { return slots_; }
  SourceSlot& source() { return slots_.source; }
  // The destination being written: slot 2, or in an image run the current output's.
  DestSlot& dest() { return output_ == 0 ? slots_.dest : *extras_[output_ - 1].slot; }

  // A run of the converter on the request taken: the start (names, checks, the temporary
  // destination, resets, size limit, progress maximum, the Cancel request cleared), the
  // converter's work, and the ending of its outcome. A run that cannot begin has its ending
  // already (a missing source, a refused name).
  void run(const Converter& converter);

  // A look at the request's source by a reader: the run's start without a destination, the
  // reader's work telling `sink` what the records hold instead of writing an image, and no
  // ending: the outcome comes back, a failure's with the text of its Error box in `message`
  // (the record's number stays in the run state), and no box is shown.
  RunOutcome look(const Converter& reader, ImageSink& sink);
  // An image run: the writer's work once for each output, the output's bytes as its source, into
  // a destination of its own, each checked before anything is written (as a run's destination
  // is, and against each of `sources` too, the files the image came from) and put in place only
  // once all are written; one ending for all. The summary, under `firstLine`, gives the total and,
  // for more than one output, a line for each with its size and byte sum.
  void runImage(const Converter& writer, const std::vector<ImageOutput>& outputs,
                const std::vector<std::filesystem::path>& sources, const char* const* firstLine);
  // The ranges of the output being written (see ImageOutput); empty outside an image run.
  const std::vector<Range>& layout() const { return *layout_; }
  // An ending for a run that failed or was canceled before its converter began (an image run's
  // sources): the box of the outcome, or the cancel box, and the buttons off.
  void endBefore(const RunOutcome& outcome);

  // What the reader of a look tells; null outside a look.
  ImageSink* sink() const { return sink_; }
  // The text of the Error box that a failed outcome ends its run with; "" for the others.
  std::string failureText(const RunOutcome& outcome) const;

  bool cancelRequested() const;
  void foldSum();
  std::string sumText() const;

  // A poll point: progress value, event pump, foldSum, then the cancel test and a check for read
  // and write failures. The outcome that ends the run there, or none while it goes on.
  std::optional<RunOutcome> poll(double progressValue);
  // Writes n bytes of a long step without records (an image written bank by bank, a fill) to the
  // destination in pieces of at most kOutputStep bytes, with a poll point (at progressValue)
  // wherever kOutputStep bytes have been written since the last one, so that such a step can
  // be cancelled too. The outcome that ends the run at one of them, or none.
  static constexpr size_t kOutputStep = 64 << 10;
  std::optional<RunOutcome> writeOutput(const uint8_t* data, size_t n, double progressValue);

  // A read or write of the run failed (the end of the source is no failure).
  bool ioFailed() const;

  // The source's name as a lookup in its folder gives it; empty when it has gone.
  std::string sourceLookupName() const;
  // The request's folder when the run began; the run's names are resolved against it.
  const std::filesystem::path& workFolder() const { return workFolder_; }

  // The Cancel command: only stores the request.
  void cancel() { state_.cancelCode = CancelCode::Requested; }

  bool running() const { return running_; }
  void setRunning(bool running) { running_ = running; }
  RunEnding lastEnding() const { return lastEnding_; }

  void setClock(Clock clock) { clock_ = std::move(clock); }

  // Whether a reader may write its output on a thread while it still reads (a third thread
  // beside the run's and the reading one): where the process has three processors or more,
  // unless set. Tests set it to take either way on any machine.
  bool outputWhileReading() const;
  void setOutputWhileReading(bool on) { outputWhileReading_ = on ? 1 : 0; }

 private:
  bool begin(const ConverterParams& params);
  // The resets of a run's start once its files are open; false, with the refusal's text in
  // `refusal`, for a source longer than the converter takes.
  bool reset(const ConverterParams& params, std::string& refusal);
  // Opens the destination that checkDestination() found; false after the failure ending.
  bool openDestination();
  bool checkDestination(const std::string& destination);
  // An image run's outputs beyond the first, and the line of each output in its summary.
  struct Extra {
    std::filesystem::path path;
    std::string shown;
    bool stream = false;
    std::unique_ptr<DestSlot> slot;
  };
  struct OutputLine {
    std::string shown;
    uint64_t size = 0;
    uint64_t sum = 0;
  };
  bool createExtras();
  uint64_t sumSoFar();
  // The ending of an outcome. Each leaves no file open.
  void end(const RunOutcome& outcome);
  void endCanceled();
  void endSucceeded();
  void endFailed(const std::string& message);
  // The buttons off, the progress bar at 0 and every slot closed: what every ending but a
  // reader's missing source does. A file of the destination's name stays as it was.
  void finish(RunEnding ending);
  void showCanceled();
  void showSummary();
  void showError(const std::string& message);
  std::string ioErrorMessage() const;
  int64_t elapsedSeconds() const;
  bool isRegularFile(const std::filesystem::path& path) const;

  RunHost& host_;
  RunRequest request_;
  RunState state_;
  FileSlots slots_;
  Clock clock_;
  const ConverterParams* params_ = nullptr;
  double startTime_ = 0;
  std::filesystem::path workFolder_;
  std::filesystem::path sourcePath_;
  std::filesystem::path destPath_;  // where the destination goes, its symbolic links followed
  std::string destShown_;           // the destination's name in the boxes
  bool destIsStream_ = false;       // a device or a pipe, written straight into
  bool destToOutput_ = false;       // standard output, named "-" on a host that allows it
  bool fromInput_ = false;          // the source is standard input, named "-" likewise
  std::filesystem::path bankFolder_;
  uint64_t destSize_ = 0;
  size_t outputSincePoll_ = 0;  // bytes writeOutput() has written since the last poll point
  bool running_ = false;
  ImageSink* sink_ = nullptr;
  std::vector<Extra> extras_;
  std::vector<OutputLine> lines_;  // an image run's, for its summary
  std::vector<std::filesystem::path> imageSources_;
  size_t output_ = 0;
  const char* const* imageFirstLine_ = nullptr;  // an image run's summary line; null otherwise
  inline static const std::vector<Range> kNoRanges{};
  const std::vector<Range>* layout_ = &kNoRanges;
  RunEnding lastEnding_ = RunEnding::None;
  int outputWhileReading_ = -1;  // -1: by the processors
};

// Seconds on a monotonic scale: the clock of a run's elapsed time, and of a window's event pumps.
double monotonicSeconds();

// Formatting shared by the frame and its tests.
std::string groupedDecimal(uint64_t value);  // "#,###,###,###": 0 -> "", 1234 -> "1,234"
std::string elapsedClock(int64_t seconds);   // H:MM:SS, 65 -> "0:01:05"
// A 40-bit byte sum as the summary shows it: ten upper-case hexadecimal digits, the carries out
// of the low 24 bits first (0x1000000 -> "0001000000").
std::string sumText(uint64_t sum);
// The text of the cancel box after `seconds`.
std::string canceledText(int64_t seconds);

}  // namespace zam
