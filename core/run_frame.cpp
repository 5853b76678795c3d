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

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

std::string join(const std::string& a, const std::string& b) { return a + "\r" + b; }

// The second line of a box about a file that cannot be opened or created: the system's reason,
// as the work file's boxes give it (kAbort where the system gave none).
std::string reasonLine(const os::Error& err) {
  return err.reason.empty() ? std::string(text::kAbort) : err.reason;
}

// A reader's data that begin this far above address 0 give an image mostly of fill.
constexpr uint64_t kHintFromData = uint64_t{1} << 20;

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

void RunFrame::run(const Converter& converter) {
  imageFirstLine_ = nullptr;
  extras_.clear();
  imageSources_.clear();
  if (!begin(converter.params)) return;
  end(converter.work(*this));
}

void RunFrame::runImage(const Converter& writer, const std::vector<ImageOutput>& outputs,
                        const std::vector<std::filesystem::path>& sources,
                        const char* const* firstLine) {
  params_ = &writer.params;
  imageFirstLine_ = firstLine;
  imageSources_ = sources;
  extras_.clear();
  lines_.clear();
  destSize_ = 0;
  os::forgetResultInPlace();
  workFolder_ = request_.folder;
  sourcePath_.clear();
  fromInput_ = false;
  if (writer.params.kind == ConverterKind::Writer) host_.pumpEvents();
  // Every name is checked before anything is written; the first output's last, so that the
  // run's own destination is the first output's.
  for (size_t k = 1; k < outputs.size(); ++k) {
    if (!checkDestination(outputs[k].destination)) return;
    extras_.push_back(
        {destPath_, destShown_, destIsStream_, std::make_unique<DestSlot>(slots_.fileSystem())});
  }
  if (outputs.empty() || !checkDestination(outputs[0].destination)) return;
  slots_.closeAll();
  if (!openDestination()) return;
  if (!createExtras()) return;
  slots_.bank.begin(bankFolder_);
  slots_.source.openMemory(outputs[0].bytes, outputs[0].length);
  std::string refusal;
  if (!reset(writer.params, refusal)) {
    endFailed(refusal);
    return;
  }
  for (size_t k = 0; k < outputs.size(); ++k) {
    output_ = k;
    slots_.source.openMemory(outputs[k].bytes, outputs[k].length);
    layout_ = &outputs[k].ranges;
    const uint64_t before = sumSoFar();
    const RunOutcome outcome = writer.work(*this);
    const uint64_t size =
        writer.params.kind == ConverterKind::Writer ? slots_.source.position() : dest().position();
    output_ = 0;
    layout_ = &kNoRanges;
    if (outcome.kind != RunOutcome::Kind::Done) {
      end(outcome);
      return;
    }
    lines_.push_back({k == 0 ? destShown_ : extras_[k - 1].shown, size, sumSoFar() - before});
  }
  end(RunOutcome::done());
}

bool RunFrame::createExtras() {
  for (Extra& e : extras_) {
    if (!(e.stream ? e.slot->openStream(e.path) : e.slot->create(e.path))) {
      endFailed(join(e.shown + " " + text::kCannotCreate, reasonLine(e.slot->openError())));
      return false;
    }
  }
  return true;
}

uint64_t RunFrame::sumSoFar() {
  foldSum();
  return (static_cast<uint64_t>(state_.sumHigh) << 24) + static_cast<uint64_t>(state_.sumLow);
}

void RunFrame::endBefore(const RunOutcome& outcome) {
  if (outcome.kind == RunOutcome::Kind::Canceled) {
    endCanceled();
    return;
  }
  showError(outcome.message.empty() ? failureText(outcome) : outcome.message);
  finish(RunEnding::Failed);
}

bool RunFrame::begin(const ConverterParams& params) {
  params_ = &params;
  destSize_ = 0;
  const bool writer = params.kind == ConverterKind::Writer;
  // A run's result, put in place before, is no longer what a signal would end.
  os::forgetResultInPlace();
  // The run's files are resolved once, here, with the names: a later change of the host's folder
  // (a new source chosen during the run, even in the pump just below) does not move them.
  workFolder_ = request_.folder;
  if (writer) host_.pumpEvents();

  const std::string& source = request_.source;
  fromInput_ = source == kStandardStream && host_.standardStreams();
  sourcePath_ = source.empty() || fromInput_ ? fs::path() : workFolder_ / os::pathFromUtf8(source);
  if (!fromInput_ && (source.empty() || !isRegularFile(sourcePath_))) {
    host_.message(text::kNoInputFile, Icon::Error, text::kTitleError);
    // A writer's missing source ends as a failure does; a reader's only closes its files.
    if (writer) {
      finish(RunEnding::NoInput);
    } else {
      slots_.closeAll();
      lastEnding_ = RunEnding::NoInput;
    }
    return false;
  }

  if (!checkDestination(request_.destination)) return false;

  slots_.closeAll();
  if (fromInput_) {
    uint64_t length = 0;
    std::unique_ptr<os::File> input = host_.standardInput(length);
    slots_.source.open(std::move(input), length);
  } else {
    slots_.source.open(sourcePath_);
  }
  if (!slots_.source.isOpen()) {
    endFailed(
        join(sourceLookupName() + " " + text::kCannotOpen, reasonLine(slots_.source.openError())));
    return false;
  }
  if (!openDestination()) return false;
  slots_.bank.begin(bankFolder_);
  std::string refusal;
  if (!reset(params, refusal)) {
    endFailed(refusal);
    return false;
  }
  return true;
}

bool RunFrame::openDestination() {
  const bool open = destToOutput_   ? slots_.dest.openStandardOutput()
                    : destIsStream_ ? slots_.dest.openStream(destPath_)
                                    : slots_.dest.create(destPath_);
  if (!open)
    endFailed(join(destShown_ + " " + text::kCannotCreate, reasonLine(slots_.dest.openError())));
  return open;
}

bool RunFrame::reset(const ConverterParams& params, std::string& refusal) {
  state_.sumLow = 0;
  state_.sumHigh = 0;
  state_.imageSum = -1;
  state_.lowestData = RunState::kNoData;
  outputSincePoll_ = 0;
  startTime_ = clock_();
  if (params.kind == ConverterKind::Reader) {
    state_.recordNumber = 0;
    host_.setProgressValue(0);
  }
  uint64_t length = slots_.source.length();
  if (length > params.maxSourceLength) {
    refusal = params.sizeRefusal(sourceLookupName());
    return false;
  }
  double maximum = params.progressMaximum(length);
  host_.setProgressMaximum(maximum < 1 ? 1 : maximum);
  state_.cancelCode = CancelCode::Clear;
  return true;
}

RunOutcome RunFrame::look(const Converter& reader, ImageSink& sink) {
  params_ = &reader.params;
  workFolder_ = request_.folder;
  const std::string& source = request_.source;
  fromInput_ = false;
  sourcePath_ = source.empty() ? fs::path() : workFolder_ / os::pathFromUtf8(source);
  if (source.empty() || !isRegularFile(sourcePath_)) return RunOutcome::failed(text::kNoInputFile);
  slots_.closeAll();
  if (!slots_.source.open(sourcePath_))
    return RunOutcome::failed(
        join(sourceLookupName() + " " + text::kCannotOpen, reasonLine(slots_.source.openError())));
  RunOutcome outcome;
  std::string refusal;
  if (!reset(reader.params, refusal)) {
    outcome = RunOutcome::failed(refusal);
  } else {
    sink_ = &sink;
    outcome = reader.work(*this);
    sink_ = nullptr;
    if (outcome.kind == RunOutcome::Kind::Done && ioFailed()) outcome = RunOutcome::ioFailed();
  }
  if (outcome.kind != RunOutcome::Kind::Done && outcome.kind != RunOutcome::Kind::Canceled)
    outcome.message = failureText(outcome);
  slots_.closeAll();
  return outcome;
}

// The destination's name, before anything is read: what it names decides how it is written
// (a file through a temporary file in the folder of the file it names, a device or a pipe
// straight into), and a name that cannot work is refused. False after the failure ending.
bool RunFrame::checkDestination(const std::string& destination) {
  destIsStream_ = false;
  destToOutput_ = false;
  if (destination.empty()) {
    endFailed(join(text::kNoDestinationName, text::kAbort));
    return false;
  }
  os::FileSystem& files = slots_.fileSystem();
  if (destination == kStandardStream && host_.standardStreams()) {
    // Standard output is written into as it stands, as a device or a pipe is.
    destIsStream_ = destToOutput_ = true;
    destShown_ = destination;
    bankFolder_ = files.tempFolder();
    return true;
  }
  const fs::path given = os::pathFromUtf8(destination);
  destPath_ = workFolder_ / given;
  destShown_ = os::utf8(given.filename());
  if (destShown_.empty()) {
    // A name that ends in a separator ("sub/") is shown as given, from its last part on.
    std::string last = os::utf8(given.parent_path().filename());
    destShown_ = last.empty() ? destination : last + destination.back();
    endFailed(join(destShown_ + " " + text::kCannotCreate, text::kAbort));
    return false;
  }
  const auto isSource = [&](const fs::path& source) {
    return !source.empty() && files.sameFile(source, destPath_);
  };
  if ((!fromInput_ && isSource(sourcePath_)) ||
      std::any_of(imageSources_.begin(), imageSources_.end(), isSource)) {
    endFailed(join(text::kDestinationIsSource, text::kChooseAnotherName));
    return false;
  }
  // A name longer than its folder holds, as given and once its links are followed.
  const auto tooLong = [&](const fs::path& name) {
    fs::path folder = name.parent_path();
    if (name.filename().native().size() <= files.maxNameLength(folder.empty() ? "." : folder))
      return false;
    endFailed(join(destShown_ + " " + text::kCannotCreate, text::kNameTooLong));
    return true;
  };
  if (tooLong(destPath_)) return false;
  os::Error err;
  os::Node node = files.inspect(destPath_, err);
  const std::string cannotCreate = join(destShown_ + " " + text::kCannotCreate, text::kAbort);
  if (err) {
    endFailed(join(destShown_ + " " + text::kCannotCreate, reasonLine(err)));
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
      endFailed(cannotCreate);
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

bool RunFrame::cancelRequested() const { return state_.cancelCode == CancelCode::Requested; }

void RunFrame::foldSum() {
  state_.sumHigh += state_.sumLow / 16777216;
  state_.sumLow %= 16777216;
}

std::string RunFrame::sumText() const {
  return zam::sumText((static_cast<uint64_t>(state_.sumHigh) << 24) +
                      static_cast<uint64_t>(state_.sumLow));
}

std::string sumText(uint64_t sum) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04llX%06llX", static_cast<unsigned long long>(sum >> 24),
                static_cast<unsigned long long>(sum & 0xFFFFFF));
  return buf;
}

std::optional<RunOutcome> RunFrame::poll(double progressValue) {
  outputSincePoll_ = 0;
  host_.setProgressValue(progressValue);
  host_.pumpEvents();
  foldSum();
  if (cancelRequested()) return RunOutcome::canceled();
  if (ioFailed()) return RunOutcome::ioFailed();
  return std::nullopt;
}

std::optional<RunOutcome> RunFrame::writeOutput(const uint8_t* data, size_t n,
                                                double progressValue) {
  while (n > 0) {
    if (outputSincePoll_ == kOutputStep)
      if (auto end = poll(progressValue)) return end;
    const size_t piece = std::min(n, kOutputStep - outputSincePoll_);
    // The pieces are written as they stand: copying them into the blocks would cost more.
    slots_.dest.writeNow(data, piece);
    outputSincePoll_ += piece;
    data += piece;
    n -= piece;
  }
  return std::nullopt;
}

int64_t RunFrame::elapsedSeconds() const { return static_cast<int64_t>(clock_() - startTime_); }

std::string canceledText(int64_t seconds) {
  return join(text::kConversionCanceled, std::string(text::kElapsedTime) + elapsedClock(seconds));
}

void RunFrame::showCanceled() {
  host_.message(canceledText(elapsedSeconds()), Icon::Information, text::kTitleCanceled);
}

void RunFrame::showSummary() {
  const bool writer = params_->kind == ConverterKind::Writer;
  host_.setProgressValue(host_.progressMaximum());
  if (writer) host_.pumpEvents();
  std::string elapsed = elapsedClock(elapsedSeconds());
  foldSum();
  std::string sum = sumText();
  // A writer tells the bytes it read, a reader those it wrote; an image run all its outputs'.
  uint64_t size = writer ? slots_.source.position() : destSize_;
  if (imageFirstLine_) {
    size = 0;
    for (const OutputLine& line : lines_) size += line.size;
  }
  std::string msg = imageFirstLine_ ? *imageFirstLine_ : *params_->summaryFirstLine;
  msg += "\r" + std::string(writer ? text::kDataSize : text::kOutputDataSize) +
         (size ? groupedDecimal(size) : text::kZeroSize) + text::kByte;
  msg += "\r" + std::string(text::kConversionTime) + elapsed;
  msg += "\r" + std::string(text::kTotalSum) + sum;
  // A reader's image, fill included, beside the sum of the data bytes.
  if (state_.imageSum >= 0)
    msg +=
        "\r" + std::string(text::kImageSum) + zam::sumText(static_cast<uint64_t>(state_.imageSum));
  // An image from address 0 whose data begin 1 MiB or more above it is mostly fill: the hint
  // names the base that starts the image at the data.
  const uint64_t lowest = state_.lowestData;
  if (!writer && !imageFirstLine_ && request_.settings.base == 0 && lowest != RunState::kNoData &&
      lowest >= kHintFromData && lowest < k4GiB) {
    const std::string setting = host_.settingName(Setting::Base);
    if (!setting.empty())
      msg += "\r" +
             text::withValues(text::kDataBeginAt,
                              {baseText(static_cast<uint32_t>(lowest)), setting,
                               baseText(static_cast<uint32_t>(lowest / kBaseStep * kBaseStep))});
  }
  if (lines_.size() > 1)
    for (const OutputLine& line : lines_)
      msg += "\r" + line.shown + text::kOutputIs +
             (line.size ? groupedDecimal(line.size) : text::kZeroSize) + text::kByte +
             text::kOutputSumIs + zam::sumText(line.sum);
  host_.message(msg, Icon::Information, text::kTitleFinish);
}

void RunFrame::end(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::Kind::Done:
      endSucceeded();
      return;
    case RunOutcome::Kind::Canceled:
      endCanceled();
      return;
    default:
      endFailed(failureText(outcome));
      return;
  }
}

std::string RunFrame::failureText(const RunOutcome& outcome) const {
  // A slot's own failure, if any, takes the box's place (showError).
  if (std::string io = ioErrorMessage(); !io.empty()) return io;
  switch (outcome.kind) {
    case RunOutcome::Kind::Done:
    case RunOutcome::Kind::Canceled:
      return "";
    case RunOutcome::Kind::Failed:
      return outcome.message;
    case RunOutcome::Kind::ReadFailed:
      return join(sourceLookupName() + " " + text::kReadError, text::kAbort);
    case RunOutcome::Kind::IoFailed:
      return join(text::kTemporaryFileError, text::kAbort);
    case RunOutcome::Kind::RecordError: {
      std::string message = join(sourceLookupName() + " " + text::kRecord +
                                     std::to_string(state_.recordNumber) + outcome.error,
                                 outcome.secondLine);
      const std::string setting = host_.settingName(Setting::AllRecords);
      if (outcome.readWithAllRecords && !setting.empty())
        message =
            join(message, text::withValues(text::kReadWith, {outcome.readWithAllRecords, setting}));
      return message;
    }
  }
  return "";
}

void RunFrame::endCanceled() {
  showCanceled();
  host_.setProgressValue(0);
  finish(RunEnding::Canceled);
}

void RunFrame::endSucceeded() {
  if (ioFailed()) {
    end(RunOutcome::ioFailed());
    return;
  }
  // The destination is put in place before the summary says so; an earlier file of its name is
  // replaced only now, by a complete one.
  destSize_ = slots_.dest.position();
  slots_.source.close();
  // The writes that still wait and the sync come now, without a poll point: the bar shows the
  // last poll point's value meanwhile, not the one that the host last had time to draw.
  host_.showProgress();
  // Until it is in place the run can still be cancelled: a cancel asked for after its last poll
  // point, or while the last writes and the sync took their time, ends it as at a poll point.
  if (slots_.dest.complete()) {
    host_.deliverCancel();
    if (cancelRequested()) {
      endCanceled();
      return;
    }
  }
  // An image run's other outputs first: the run's own destination is placed last.
  for (Extra& e : extras_) {
    if (!e.slot->commitTo(e.path)) {
      endFailed(join(e.shown + " " + text::kCannotReplace, text::kDestUnchanged));
      return;
    }
  }
  if (!slots_.dest.commitTo(destPath_)) {
    // A failed flush is a write error; a failed rename leaves a complete file unplaced.
    endFailed(join(destShown_ + " " + text::kCannotReplace, text::kDestUnchanged));
    return;
  }
  showSummary();
  finish(RunEnding::Succeeded);
}

void RunFrame::showError(const std::string& message) {
  std::string io = ioErrorMessage();
  host_.message(io.empty() ? message : io, Icon::Error, text::kTitleError);
}

void RunFrame::endFailed(const std::string& message) {
  showError(message);
  finish(RunEnding::Failed);
}

bool RunFrame::ioFailed() const {
  return slots_.source.error() != 0 || slots_.dest.error() != 0 ||
         slots_.bank.failure() != BankSlot::Failure::None ||
         std::any_of(extras_.begin(), extras_.end(),
                     [](const Extra& e) { return e.slot->error() != 0; });
}

std::string RunFrame::ioErrorMessage() const {
  if (slots_.source.error() != 0)
    return join(sourceLookupName() + " " + text::kReadError, text::kAbort);
  // What reached a device or a pipe is out; a file destination is still as it was.
  if (slots_.dest.error() != 0)
    return join(destShown_ + " " + text::kWriteError,
                destIsStream_ ? text::kAbort : text::kDestUnchanged);
  for (const Extra& e : extras_)
    if (e.slot->error() != 0)
      return join(e.shown + " " + text::kWriteError,
                  e.stream ? text::kAbort : text::kDestUnchanged);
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

// A regular file, by the file system's lookup of the name (its links followed).
bool RunFrame::isRegularFile(const fs::path& path) const {
  os::Error err;
  return slots_.fileSystem().inspect(path, err).kind == os::NodeKind::Regular && !err;
}

void RunFrame::finish(RunEnding ending) {
  host_.setCancelEnabled(false);
  host_.setConvertEnabled(false);
  host_.setProgressValue(0);
  // Only the run's own files go (its unplaced temporary output and its work file); a file of
  // the destination's name stays as it was.
  slots_.closeAll();
  for (Extra& e : extras_) e.slot->discard();
  lastEnding_ = ending;
}

std::string RunFrame::sourceLookupName() const {
  if (fromInput_) return kStandardStream;
  if (sourcePath_.empty() || !isRegularFile(sourcePath_)) return "";
  return os::utf8(sourcePath_.filename());
}

}  // namespace zam
