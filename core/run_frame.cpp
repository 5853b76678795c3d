#include "core/run_frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/os/process.h"
#include "core/texts.h"

namespace zam {
namespace fs = std::filesystem;

namespace {

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool isRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string join(const std::string& a, const std::string& b) { return a + "\r" + b; }

}  // namespace

std::string groupedDecimal(uint64_t value) {
  if (value == 0) return "";
  std::string digits = std::to_string(value);
  std::string out;
  int lead = static_cast<int>(digits.size() % 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string elapsedClock(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buf;
}

RunFrame::RunFrame(RunHost& host) : host_(host), clock_(monotonicSeconds) {}

bool RunFrame::BeginRun(const ConverterParams& params) {
  params_ = &params;
  destSize_ = 0;
  // A run's result, put in place before, is no longer what a signal would end.
  os::forgetResultInPlace();
  state_.SourceName = host_.sourceEntry();
  state_.DestName = host_.destinationText();
  // The run's files are resolved once, here, together with the names: a later change of the
  // host's folder (a new source chosen during the run, even in the pump just below) does not
  // move them.
  std::error_code ec;
  workFolder_ = host_.workFolder();
  if (params.pumpAfterNames) host_.pumpEvents();

  fromInput_ = state_.SourceName == kStandardStream && host_.standardStreams();
  sourcePath_ = state_.SourceName.empty() || fromInput_
                    ? fs::path()
                    : workFolder_ / os::pathFromUtf8(state_.SourceName);
  if (!fromInput_ && (state_.SourceName.empty() || !isRegularFile(sourcePath_))) {
    host_.message(text::kNoInput, Icon::Error, text::kTitleError);
    lastEnding_ = RunEnding::NoInput;
    if (params.noInputExit == NoInputExit::FinSub) {
      finSub();
      lastEnding_ = RunEnding::NoInput;
    } else {
      slots_.closeAll();
    }
    return false;
  }

  if (!checkDestination()) return false;

  slots_.closeAll();
  if (fromInput_) {
    uint64_t length = 0;
    std::unique_ptr<os::File> input = host_.standardInput(length);
    slots_.source.open(std::move(input), length);
  } else {
    slots_.source.open(sourcePath_);
  }
  if (!slots_.source.isOpen()) {
    failEnding(join(sourceLookupName() + " " + text::kCannotOpen, text::kAbort));
    return false;
  }
  const bool destOpen = destToOutput_   ? slots_.dest.openStandardOutput()
                        : destIsStream_ ? slots_.dest.openStream(destPath_)
                                        : slots_.dest.create(destPath_);
  if (!destOpen) {
    failEnding(join(destShown_ + " " + text::kCannotCreate, text::kAbort));
    return false;
  }
  slots_.bank.begin(bankFolder_);

  state_.SumLow = 0;
  state_.SumHigh = 0;
  outputSincePoll_ = 0;
  startTime_ = clock_();
  if (params.textReader) {
    state_.LineNo = 0;
    host_.setProgressValue(0);
  }
  uint64_t length = slots_.source.length();
  if (length > params.maxSourceLength) {
    failEnding(params.sizeRefusal(sourceLookupName()));
    return false;
  }
  double maximum = params.progressMaximum(length);
  host_.setProgressMaximum(maximum < 1 ? 1 : maximum);
  state_.CancelCode = CancelCode::Clear;
  return true;
}

// The destination's name, before anything is read: what it names decides how it is written
// (a file through a temporary file in the folder of the file it names, a device or a pipe
// straight into), and a name that cannot work is refused. False after the failure ending.
bool RunFrame::checkDestination() {
  destIsStream_ = false;
  destToOutput_ = false;
  if (state_.DestName.empty()) {
    failEnding(join(text::kNoDestName, text::kAbort));
    return false;
  }
  os::FileSystem& files = slots_.fileSystem();
  if (state_.DestName == kStandardStream && host_.standardStreams()) {
    // Standard output is written into as it stands, as a device or a pipe is.
    destIsStream_ = destToOutput_ = true;
    destShown_ = state_.DestName;
    bankFolder_ = files.tempFolder();
    return true;
  }
  const fs::path given = os::pathFromUtf8(state_.DestName);
  destPath_ = workFolder_ / given;
  destShown_ = os::utf8(given.filename());
  if (destShown_.empty()) {
    // A name that ends in a separator ("sub/") is shown as given, from its last part on.
    std::string last = os::utf8(given.parent_path().filename());
    destShown_ = last.empty() ? state_.DestName : last + state_.DestName.back();
    failEnding(join(destShown_ + " " + text::kCannotCreate, text::kAbort));
    return false;
  }
  std::error_code ec;
  if (!fromInput_ && fs::exists(destPath_, ec) && fs::equivalent(sourcePath_, destPath_, ec)) {
    failEnding(join(text::kSameFile, text::kOtherName));
    return false;
  }
  // A name longer than its folder holds, as given and once its links are followed.
  const auto tooLong = [&](const fs::path& name) {
    fs::path folder = name.parent_path();
    if (name.filename().native().size() <= files.maxNameLength(folder.empty() ? "." : folder))
      return false;
    failEnding(join(destShown_ + " " + text::kCannotCreate, text::kNameTooLong));
    return true;
  };
  if (tooLong(destPath_)) return false;
  os::Error err;
  os::Node node = files.inspect(destPath_, err);
  const std::string cannotCreate = join(destShown_ + " " + text::kCannotCreate, text::kAbort);
  if (err) {
    failEnding(cannotCreate);
    return false;
  }
  destIsStream_ = node.kind == os::NodeKind::Stream;
  switch (node.kind) {
    case os::NodeKind::Stream:
      destPath_ = node.target;
      bankFolder_ = files.tempFolder();
      return true;
    case os::NodeKind::Regular:
    case os::NodeKind::Missing:
      break;
    case os::NodeKind::Directory:
    case os::NodeKind::Other:
      failEnding(cannotCreate);
      return false;
  }
  // A symbolic link stays: the file it names is replaced, in that file's folder.
  destPath_ = node.target;
  bankFolder_ = destPath_.parent_path();
  if (bankFolder_.empty()) bankFolder_ = workFolder_;
  return !tooLong(destPath_);
}

bool RunFrame::outputWhileReading() const {
  if (outputWhileReading_ >= 0) return outputWhileReading_ == 1;
  return os::availableProcessors() >= 3;
}

bool RunFrame::IsCancelRequested() const { return state_.CancelCode == CancelCode::Requested; }

void RunFrame::FoldSum() {
  state_.SumHigh += state_.SumLow / 16777216;
  state_.SumLow %= 16777216;
}

std::string RunFrame::SumText() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04llX%06llX", static_cast<unsigned long long>(state_.SumHigh),
                static_cast<unsigned long long>(state_.SumLow));
  return buf;
}

bool RunFrame::poll(double progressValue) {
  outputSincePoll_ = 0;
  host_.setProgressValue(progressValue);
  host_.pumpEvents();
  FoldSum();
  if (IsCancelRequested()) {
    cancelEnding();
    return true;
  }
  if (ioFailed()) {
    ioFailEnding();
    return true;
  }
  return false;
}

bool RunFrame::writeOutput(const uint8_t* data, size_t n, double progressValue) {
  while (n > 0) {
    if (outputSincePoll_ == kOutputStep && poll(progressValue)) return true;
    const size_t piece = std::min(n, kOutputStep - outputSincePoll_);
    // The pieces are written as they stand: copying them into the blocks would cost more.
    slots_.dest.writeNow(data, piece);
    outputSincePoll_ += piece;
    data += piece;
    n -= piece;
  }
  return false;
}

int64_t RunFrame::elapsedSeconds() const { return static_cast<int64_t>(clock_() - startTime_); }

std::string canceledText(int64_t seconds) {
  return join(text::kCanceled, std::string(text::kElapsed) + elapsedClock(seconds));
}

void RunFrame::ShowCanceled() {
  host_.message(canceledText(elapsedSeconds()), Icon::Information, text::kTitleCanceled);
}

void RunFrame::ShowSummary() {
  host_.setProgressValue(host_.progressMaximum());
  if (params_->pumpInSummary) host_.pumpEvents();
  std::string elapsed = elapsedClock(elapsedSeconds());
  FoldSum();
  std::string sum = SumText();
  uint64_t size = params_->sizeFrom == SizeFrom::SourceRead ? slots_.source.position() : destSize_;
  std::string msg = *params_->summaryFirstLine;
  msg += "\r" + std::string(*params_->sizeLabel) + (size ? groupedDecimal(size) : text::kZeroSize) +
         text::kByte;
  msg += "\r" + std::string(text::kConvTime) + elapsed;
  msg += "\r" + std::string(text::kTotalSum) + sum;
  host_.message(msg, Icon::Information, text::kTitleFinish);
}

void RunFrame::cancelEnding() {
  ShowCanceled();
  host_.setProgressValue(0);
  finSub();
  lastEnding_ = RunEnding::Canceled;
}

void RunFrame::successEnding() {
  if (ioFailed()) {
    ioFailEnding();
    return;
  }
  // The destination is put in place before the summary says so; an earlier file of its name is
  // replaced only now, by a complete one.
  destSize_ = slots_.dest.position();
  slots_.source.close();
  // Until then the run can still be cancelled: a cancel asked for after its last poll point, or
  // while the last writes and the sync took their time, ends it as at a poll point.
  if (slots_.dest.complete()) {
    host_.deliverCancel();
    if (IsCancelRequested()) {
      cancelEnding();
      return;
    }
  }
  if (!slots_.dest.commitTo(destPath_)) {
    // A failed flush is a write error; a failed rename leaves a complete file unplaced.
    failEnding(join(destShown_ + " " + text::kCannotReplace, text::kDestUnchanged));
    return;
  }
  ShowSummary();
  OkfinSub();
}

void RunFrame::showError(const std::string& message) {
  std::string io = ioErrorMessage();
  host_.message(io.empty() ? message : io, Icon::Error, text::kTitleError);
}

void RunFrame::failEnding(const std::string& message) {
  showError(message);
  finSub();
}

void RunFrame::ioFailEnding() { failEnding(join(text::kTempError, text::kAbort)); }

void RunFrame::shortReadEnding() {
  // A slot's own failure, if any, takes the box's place in failEnding.
  failEnding(join(sourceLookupName() + " " + text::kReadError, text::kAbort));
}

bool RunFrame::ioFailed() const {
  return slots_.source.error() != 0 || slots_.dest.error() != 0 ||
         slots_.bank.failure() != BankSlot::Failure::None;
}

std::string RunFrame::ioErrorMessage() const {
  if (slots_.source.error() != 0)
    return join(sourceLookupName() + " " + text::kReadError, text::kAbort);
  // What reached a device or a pipe is out; a file destination is still as it was.
  if (slots_.dest.error() != 0)
    return join(destShown_ + " " + text::kWriteError,
                destIsStream_ ? text::kAbort : text::kDestUnchanged);
  const char* bankText = nullptr;
  switch (slots_.bank.failure()) {
    case BankSlot::Failure::None:
      return "";
    case BankSlot::Failure::Create:
      bankText = text::kWorkCreate;
      break;
    case BankSlot::Failure::Write:
      bankText = text::kWorkWrite;
      break;
    case BankSlot::Failure::Read:
      bankText = text::kWorkRead;
      break;
  }
  return join(os::utf8(slots_.bank.folder()) + " " + bankText, slots_.bank.error().reason);
}

void RunFrame::recordFailEnding(const char* text, const char* secondLine) {
  failEnding(text::recordErrorText(sourceLookupName(), state_.LineNo, text, secondLine));
}

void RunFrame::cSumErr() { recordFailEnding(text::kCsumErr, text::kAbort); }

void RunFrame::badRecErr() { recordFailEnding(text::kBadRecErr, text::kAbort); }

void RunFrame::finSub() {
  host_.setCancelEnabled(false);
  host_.setConvertEnabled(false);
  host_.setProgressValue(0);
  // Only the run's own files go (its unplaced temporary output and its work file); a file of
  // the destination's name stays as it was.
  slots_.closeAll();
  lastEnding_ = RunEnding::Failed;
}

void RunFrame::OkfinSub() {
  host_.setCancelEnabled(false);
  host_.setConvertEnabled(false);
  host_.setProgressValue(0);
  slots_.closeAll();
  lastEnding_ = RunEnding::Succeeded;
}

std::string RunFrame::sourceLookupName() const {
  if (fromInput_) return kStandardStream;
  if (sourcePath_.empty() || !isRegularFile(sourcePath_)) return "";
  return os::utf8(sourcePath_.filename());
}

}  // namespace zam
