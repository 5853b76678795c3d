#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/file_slots.h"
#include "core/run_host.h"
#include "core/run_state.h"
#include "core/settings.h"

namespace zam {

enum class NoInputExit { FinSub, CloseOnly };
enum class SizeFrom { SourceRead, DestWritten };

// Where the converters differ inside the common frame.
struct ConverterParams {
  bool pumpAfterNames;      // the binary readers pump events once after reading the names
  NoInputExit noInputExit;  // what a missing source ends with
  // Texts of the catalog by their address (&text::kBinToHexDone), read when the summary is
  // shown, so that they follow the language that the host chose at start-up.
  const char* const* summaryFirstLine;  // e.g. "Bin to HEX 変換終了．"
  const char* const* sizeLabel;         // "データサイズ: " or "出力データサイズ: "
  SizeFrom sizeFrom;                    // which slot's position the summary reports
  bool textReader;                      // resets LineNo and the progress value at the start
  bool pumpInSummary;                   // the binary readers pump once more before the summary
  uint64_t maxSourceLength;             // a longer source is refused before anything is converted
  std::string (*sizeRefusal)(const std::string& name);  // its message; null without a limit
  double (*progressMaximum)(uint64_t sourceLength);     // never below 1 once applied
};

// The name of the standard streams, as a source or a destination, where the host has them.
inline constexpr char kStandardStream[] = "-";

// How the latest run ended.
enum class RunEnding { None, NoInput, Failed, Canceled, Succeeded };

// The frame that every conversion run shares: the run state, the file slots, the start of a run,
// the poll point, the byte sum, the closing boxes and the endings. A converter is a function of a
// RunFrame that ends in exactly one of the endings; it never opens a path or shows a box itself.
class RunFrame {
 public:
  using Clock = std::function<double()>;  // seconds on a monotonic scale

  explicit RunFrame(RunHost& host);

  RunHost& host() { return host_; }
  RunState& state() { return state_; }
  const RunState& state() const { return state_; }
  // The user's settings for the runs; the host sets them before Convert, the converters read
  // them. The defaults give the program's own layout.
  const ConversionSettings& settings() const { return settings_; }
  void setSettings(const ConversionSettings& settings) { settings_ = settings; }
  FileSlots& slots() { return slots_; }
  SourceSlot& source() { return slots_.source; }
  DestSlot& dest() { return slots_.dest; }

  // Starts a run: names, checks, the temporary destination, resets, size limit, progress maximum
  // and CancelCode. False when the run has already ended (missing source or a refusal).
  bool BeginRun(const ConverterParams& params);

  bool IsCancelRequested() const;
  void FoldSum();
  std::string SumText() const;

  // A poll point: progress value, event pump, FoldSum, then the cancel test (with the cancel
  // ending) and a check for read and write failures (with the failure ending). True when the
  // run has ended and the converter must return.
  bool poll(double progressValue);

  // Writes n bytes of a long step without records (an image written bank by bank, a fill) to the
  // destination in pieces of at most kOutputStep bytes, with a poll point (at progressValue)
  // wherever kOutputStep bytes have been written since the last one, so that such a step can
  // be cancelled too. True when the run has ended at one of them.
  static constexpr size_t kOutputStep = 64 << 10;
  bool writeOutput(const uint8_t* data, size_t n, double progressValue);

  // The endings. Each leaves no file open.
  void cancelEnding();                          // ShowCanceled, progress 0, finSub
  void successEnding();                         // destination put in place, summary, OkfinSub
  void failEnding(const std::string& message);  // error box, finSub
  void ioFailEnding();                          // the box for the slot that failed, finSub
  // The source gave fewer bytes than its length promised (a read error, or a file that shrank
  // while it was read): the read-error box, finSub.
  void shortReadEnding();
  // The failure ending for the record being read: the box "<name> <record number><text>",
  // secondLine, then finSub.
  void recordFailEnding(const char* text, const char* secondLine);
  void cSumErr();    // the record fails its checksum (or holds no digit pair): its failure ending
  void badRecErr();  // a record type the reader does not know: its failure ending
  void finSub();
  void OkfinSub();

  void ShowCanceled();
  void ShowSummary();

  // A read or write of the run failed (the end of the source is no failure).
  bool ioFailed() const;

  // The source's name as a lookup in its folder gives it; empty when it has gone.
  std::string sourceLookupName() const;
  // The host's work folder when the run began; the run's names are resolved against it.
  const std::filesystem::path& workFolder() const { return workFolder_; }

  // The Cancel command: only stores the request.
  void Command3_Click() { state_.CancelCode = CancelCode::Requested; }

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
  void showError(const std::string& message);
  std::string ioErrorMessage() const;
  int64_t elapsedSeconds() const;
  bool checkDestination();

  RunHost& host_;
  RunState state_;
  ConversionSettings settings_;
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
  RunEnding lastEnding_ = RunEnding::None;
  int outputWhileReading_ = -1;  // -1: by the processors
};

// Formatting shared by the frame and its tests.
std::string groupedDecimal(uint64_t value);  // "#,###,###,###": 0 -> "", 1234 -> "1,234"
std::string elapsedClock(int64_t seconds);   // H:MM:SS, 65 -> "0:01:05"
// The text of the cancel box after `seconds`.
std::string canceledText(int64_t seconds);

}  // namespace zam
