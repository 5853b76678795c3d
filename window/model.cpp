#include "window/model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/convert.h"
#include "app/image_run.h"
#include "core/detect.h"
#include "core/naming.h"
#include "core/os/file_system.h"
#include "core/os/machine.h"
#include "core/os/process.h"
#include "core/version.h"
#include "window/settings_form.h"
#include "window/texts.h"

namespace zam::window {
namespace {

constexpr Target kTargets[] = {Target::Binary, Target::IntelHex, Target::MotorolaS};

std::string sourceLabelFor(SourceFormat format) {
  return std::string(text::kFileToConvert) + " " + formatOf(format).tag;
}

std::string destinationLabelFor(Target target) {
  return std::string(text::kDestinationFileName) + " " + formatOf(target).tag;
}

bool sameHost(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

QuitRequests QuitRequests::ofProcess() { return {os::takeQuitRequest, os::quitCarriedOut}; }

double storedTwips(Store& store, const char* key) {
  const std::optional<std::string> value = store.read(key);
  if (!value) return kDefaultTwips;
  std::string number = trimmed(*value);
  // A sign of its own before the number ("+1500"), as "-1500" has.
  if (number.size() > 1 && number[0] == '+' && number[1] != '-' && number[1] != '+')
    number.erase(0, 1);
  double twips = 0;
  const char* end = number.data() + number.size();
  const auto [at, error] = std::from_chars(number.data(), end, twips);
  if (number.empty() || error != std::errc() || at != end || !std::isfinite(twips) ||
      std::fabs(twips) > 1e8)
    return kDefaultTwips;
  return twips;
}

std::string twipsText(double twips) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", twips);
  return buf;
}

AboutTexts aboutTexts() {
  return {text::kAboutZam,
          kStoreName,
          text::kVersion + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
              "." + std::to_string(kVersionPatch),
          text::kWhatZamDoes,
          text::kConvertibleFormats,
          text::kFormatNames,
          text::kDisclaimer,
          text::kOk};
}

std::vector<FileFilter> sourceFilters() {
  const std::vector<std::string> rom = {"*.hex", "*.ihx", "*.mot",  "*.s19",
                                        "*.s28", "*.s37", "*.srec", "*.bin"};
  std::string shown;
  for (const std::string& p : rom) shown += (shown.empty() ? "" : ";") + p;
  return {{text::kAllFiles, {"*"}}, {std::string(text::kRomFiles) + " (" + shown + ")", rom}};
}

std::filesystem::path localFileOf(const DropItem& item) {
  if (!item.isFile) return {};
  if (item.host.empty() || sameHost(item.host, "localhost") || sameHost(item.host, os::hostName()))
    return item.path;
#ifdef _WIN32
  return std::filesystem::path(L"\\\\" + os::pathFromUtf8(item.host).native()) /
         item.path.relative_path();
#else
  return {};
#endif
}

Model::Model(View& view, Store& store, QuitRequests quitRequests)
    : view_(view), store_(store), quit_(std::move(quitRequests)), frame_(*this) {}

// --- Start and end --------------------------------------------------------------------------

void Model::load() {
  // The labels in the language chosen by now.
  screen_ = Screen{};
  screen_.sourceLabel = text::kFileToConvert;
  screen_.destinationLabel = text::kDestinationFileName;
  loadedLeftTwips_ = storedTwips(store_, kLeftKey);
  loadedTopTwips_ = storedTwips(store_, kTopKey);
  loadedLeft_ = static_cast<int>(std::lround(loadedLeftTwips_ / kTwipsPerPixel));
  loadedTop_ = static_cast<int>(std::lround(loadedTopTwips_ / kTwipsPerPixel));
  view_.placeWindow(loadedLeft_, loadedTop_);
  settings_ = storedSettings(store_);
  showSettingsInForce();
  render();
}

bool Model::requestClose() {
  if (running()) {
    // The run owns the files it is writing: it is asked to cancel, ends through its cancel
    // ending (which removes its partial output), and the window closes when Convert returns.
    closePending_ = true;
    zam::cancel(frame_);
    return false;
  }
  if (aboutOpen_) {
    aboutOpen_ = false;
    view_.closeAbout();
  }
  const WindowPlace at = view_.place();
  if (!at.minimized) {
    // A window that was not moved keeps the twips it was placed at, which need not be a whole
    // number of pixels (the default 1000 is 66.7 pixels).
    const bool moved = at.left != loadedLeft_ || at.top != loadedTop_;
    store_.write(kLeftKey, twipsText(moved ? at.left * kTwipsPerPixel : loadedLeftTwips_));
    store_.write(kTopKey, twipsText(moved ? at.top * kTwipsPerPixel : loadedTopTwips_));
    store_.flush();
  }
  if (quit_.carriedOut) quit_.carriedOut();
  return true;
}

void Model::checkQuitRequest() {
  if (quit_.take && quit_.take()) quit();
}

void Model::quit() {
  // A dialog that waits for the user (the Open dialog, a box of the run) would hold the close
  // back: it is dismissed. Then the window closes as its close box would: a run is cancelled,
  // and the window closes when the run has ended.
  view_.dismissDialogs();
  view_.closeWindow();
}

void Model::openSettings() {
  if (running()) return;
  const std::optional<ConversionSettings> chosen = view_.askSettings(settings_);
  if (!chosen) return;
  const bool chipsChanged = chosen->chips != settings_.chips;
  settings_ = *chosen;
  storeSettings(store_, settings_);
  store_.flush();
  showSettingsInForce();
  // The destination box names the first chip of a ROM set, or the one destination.
  if (chipsChanged)
    for (Target t : kTargets)
      if (screen_.target(t).selected) proposeDestination(t);
  render();
}

void Model::showSettingsInForce() {
  screen_.settingsInForce = settingsInForce(settings_);
  screen_.settingsInForceDetails = settingsInForceDetails(settings_);
}

void Model::openAbout() {
  if (aboutOpen_) {
    view_.raiseAbout();
    return;
  }
  aboutOpen_ = true;
  view_.openAbout(aboutTexts());
}

void Model::aboutClosed() { aboutOpen_ = false; }

// --- Source selection -----------------------------------------------------------------------

void Model::takeArguments(const std::vector<std::filesystem::path>& arguments) {
  if (!arguments.empty()) takeSource(arguments.front());
}

void Model::openSource() {
  if (running()) return;
  screen_.sourceName.clear();
  screen_.sourceHover.clear();
  screen_.destination.clear();
  render();
  const std::filesystem::path file = view_.askSourceFile(sourceFilters());
  if (file.empty()) return;
  // The dialog leaves the current folder alone; taking the file makes its folder current.
  takeSource(file);
}

bool Model::acceptsDrop(const std::vector<DropItem>& items) const {
  return !running() && !items.empty() && !localFileOf(items.front()).empty();
}

void Model::drop(const std::vector<DropItem>& items) {
  if (acceptsDrop(items)) takeSource(localFileOf(items.front()));
}

void Model::takeSource(const std::filesystem::path& file) {
  if (running()) return;
  screen_.sourceName.clear();
  screen_.sourceHover.clear();
  // The folder before the last separator becomes current (the root for a file in the root),
  // and the name after it is the source. A folder, a missing or an unreadable file fails in the
  // detection, after it has reset the options; a folder that cannot be made current fails before
  // anything else has changed.
  const std::filesystem::path folder =
      file.empty() ? std::filesystem::path() : os::enterFolder(file.parent_path());
  if (folder.empty()) {
    resetSource();
    render();
    return;
  }
  sourceFolder_ = folder;
  screen_.sourceName = os::utf8(file.filename());
  // A name too long for the list is cut off there; its hover text shows the whole path.
  screen_.sourceHover = os::utf8((folder / file.filename()).make_preferred());
  if (!detectSource()) resetSource();
  render();
}

void Model::resetSource() {
  // No target is offered without a source: an option left enabled would offer Convert with a
  // destination made of an empty name (".hex").
  screen_.targets = {};
  screen_.sourceName.clear();
  screen_.sourceHover.clear();
  screen_.sourceLabel = text::kFileToConvert;
  screen_.destinationLabel = text::kDestinationFileName;
  screen_.destination.clear();
  screen_.convertEnabled = false;
}

// --- Detection and naming -------------------------------------------------------------------

bool Model::detectSource() {
  screen_.targets = {{{false, false}, {true, false}, {true, false}}};
  screen_.sourceLabel = sourceLabelFor(SourceFormat::Binary);

  const std::string source = screen_.sourceName;
  const Detection detection = detectFormat(sourceFolder_ / os::pathFromUtf8(source));
  if (!detection.readable) return false;
  if (detection.tooBig || detection.firstRecordFails) {
    // No target takes it: refused at once, as Convert would refuse it (a binary source too big
    // for the writers, a text source whose first record fails), and no source is kept.
    message(detection.tooBig ? sourceTooBigText(source) : firstRecordErrorText(source, detection),
            Icon::Error, zam::text::kTitleError);
    return false;
  }
  const SourceFormat format = detection.format;
  sourceFormat_ = format;
  for (Target t : kTargets) screen_.target(t).enabled = targetOffered(format, t);
  // A binary source leaves the kind of the latest text source as it was.
  if (SourceKind kind = sourceKindOf(format); kind != SourceKind::None) sourceKind_ = kind;
  screen_.sourceLabel = sourceLabelFor(format);

  const Target target = proposedTarget(format);
  screen_.target(target).selected = true;
  proposeDestination(target);
  render();
  view_.selectDestination();
  offerConvert();
  return true;
}

void Model::chooseTarget(Target target) {
  if (!screen_.target(target).enabled) return;
  for (Target t : kTargets) screen_.target(t).selected = t == target;
  offerConvert();
  proposeDestination(target);
  render();
}

void Model::proposeDestination(Target target) {
  screen_.destination = proposedName(screen_.sourceName, target);
  if (settings_.chips > 1) screen_.destination = chipNames(screen_.destination, settings_.chips)[0];
  screen_.destinationLabel = destinationLabelFor(target);
}

void Model::editDestination(const std::string& text) {
  if (screen_.destinationReadOnly || text == screen_.destination) return;
  screen_.destination = text;
  render();
}

void Model::offerConvert() {
  // One run at a time: while a run is active Convert stays disabled whatever the user picks.
  if (!running()) screen_.convertEnabled = true;
}

// --- Convert, Cancel and the run's host -----------------------------------------------------

void Model::convert() {
  // Convert is offered only once a target is selected; one run at a time.
  const auto& t = screen_.targets;
  const bool targetChosen =
      std::any_of(t.begin(), t.end(), [](const TargetOption& o) { return o.selected; });
  if (running() || !screen_.convertEnabled || !targetChosen) return;
  if (!mayReplaceDestination()) return;
  holdForRun(true);
  // The run's first pump delivers, whenever the last one was.
  lastDelivery_ = -std::numeric_limits<double>::infinity();
  runner_([this] {
    if (settings_.chips > 1 || settings_.swap != 0)
      convertImage(frame_, imageRequest());
    else
      zam::convert(frame_, runRequest());
  });
  holdForRun(false);
  // After a run Convert waits for the user to pick a target or a source again.
  screen_.convertEnabled = false;
  render();
  if (closePending_) {
    closePending_ = false;
    view_.closeWindow();
  }
}

// The proposed name follows the source's up to its first '.', so that fw_v1.2.hex and fw_v1.3.hex
// both propose fw_v1.bin: an existing file of the destination's name is replaced only once the
// user has said so.
// A ROM set's chips are each such a file: the question names those that exist.
bool Model::mayReplaceDestination() {
  const std::string& destination = screen_.destination;
  if (destination.empty() || screen_.sourceName.empty()) return true;
  const std::vector<std::string> names =
      settings_.chips > 1 ? chipNames(setOfFirstChip(destination), settings_.chips)
                          : std::vector<std::string>{destination};
  os::FileSystem& files = frame_.slots().fileSystem();
  const std::filesystem::path source = sourceFolder_ / os::pathFromUtf8(screen_.sourceName);
  std::string existing;
  for (const std::string& name : names) {
    const std::filesystem::path path = sourceFolder_ / os::pathFromUtf8(name);
    os::Error err;
    if (files.inspect(path, err).kind != os::NodeKind::Regular || err) continue;
    if (files.sameFile(source, path)) continue;
    existing += (existing.empty() ? "" : ", ") + name;
  }
  if (existing.empty()) return true;
  render();
  return view_.askYesNo(zam::text::withValues(text::kReplaceDestination, {existing}),
                        text::kConfirm);
}

RunRequest Model::runRequest() const {
  RunRequest request;
  request.folder = sourceFolder_;
  request.source = screen_.sourceName;
  request.destination = screen_.destination;
  // The options are one group: the selected one is the target.
  for (Target t : kTargets)
    if (screen_.target(t).selected) request.target = t;
  request.sourceKind = sourceKind_;
  request.settings = settings_;
  return request;
}

ImageRequest Model::imageRequest() const {
  const RunRequest run = runRequest();
  ImageRequest request;
  request.folder = run.folder;
  request.sources = {{run.folder, run.source, sourceFormat_, std::nullopt}};
  request.target = run.target;
  request.settings = run.settings;
  request.swap = settings_.swap;
  request.split = settings_.chips > 1 ? settings_.chips : 0;
  // The box names the first chip: "ROM-0.bin" stands for the set ROM-0.bin, ROM-1.bin...; any
  // other name is the stem of the set.
  request.destination = request.split ? setOfFirstChip(run.destination) : run.destination;
  return request;
}

void Model::holdForRun(bool running) {
  for (size_t i = 0; i < screen_.targets.size(); ++i) {
    if (running) targetsEnabled_[i] = screen_.targets[i].enabled;
    screen_.targets[i].enabled = running ? false : targetsEnabled_[i];
  }
  screen_.openEnabled = !running;
  screen_.settingsEnabled = !running;
  screen_.dropsAccepted = !running;
  screen_.destinationReadOnly = running;
}

void Model::cancel() {
  if (screen_.cancelEnabled) zam::cancel(frame_);
}

bool Model::pressEnter() {
  if (!screen_.convertEnabled) return false;
  convert();
  return true;
}

bool Model::pressEscape() {
  if (!screen_.cancelEnabled) return false;
  cancel();
  return true;
}

void Model::setProgressMaximum(double maximum) {
  progressMax_ = maximum;
  // A bar counts in int; a very large maximum is scaled down.
  progressScale_ = maximum > 1e9 ? 1e9 / maximum : 1;
  screen_.progressMaximum = static_cast<int>(std::lround(maximum * progressScale_));
}

void Model::setProgressValue(double value) {
  long scaled = std::lround(value * progressScale_);
  if (scaled < 0) scaled = 0;
  if (scaled > screen_.progressMaximum) scaled = screen_.progressMaximum;
  screen_.progressValue = static_cast<int>(scaled);
}

void Model::render() {
  if (onlyBarMoved())
    view_.renderBar(screen_);
  else
    view_.render(screen_);
  drawn_ = screen_;
  lastDraw_ = clock_();
}

void Model::showProgress() {
  render();
  os::clearWideVectorState();  // the drawing's, before the run's code goes on
}

bool Model::drawDue(double now) const {
  const int moved = std::abs(screen_.progressValue - drawn_.progressValue);
  const bool barDue = moved >= std::max(1.0, screen_.progressMaximum * kDrawStep) ||
                      (moved > 0 && now - lastDraw_ >= kDrawEvery);
  return (barDue && now - lastDraw_ >= kDrawGap) || !onlyBarMoved();
}

bool Model::onlyBarMoved() const {
  Screen rest = drawn_;
  rest.progressValue = screen_.progressValue;
  return rest == screen_;
}

// A poll point's pump: delivers once kPumpInterval has passed since the last delivery, and draws
// the window first when drawDue says so.
void Model::pumpEvents() {
  const double now = clock_();
  if (now - lastDelivery_ < kPumpInterval) return;
  if (drawDue(now)) render();
  deliver();
}

// A click on Cancel and Esc reach the run only as events: those waiting are delivered.
void Model::deliverCancel() {
  render();
  deliver(/*all=*/true);
}

void Model::deliver(bool all) {
  if (all)
    view_.pumpAllEvents();
  else
    view_.pumpEvents();
  checkQuitRequest();
  // A close during the run keeps asking for the cancel until the run has seen it (the start of
  // a run resets the request).
  if (closePending_) zam::cancel(frame_);
  // The toolkit's drawing, where the view draws on the run's thread, may have left the wide
  // vector registers in use; the run's code that follows is SSE.
  os::clearWideVectorState();
  // The spacing counts from the end of the delivery, so that the run gets at least that long for
  // its work between two, however long the drawing took.
  lastDelivery_ = clock_();
}

void Model::message(const std::string& text, Icon icon, const std::string& title) {
  render();
  view_.message(text, icon, title);
}

void Model::setCancelEnabled(bool enabled) { screen_.cancelEnabled = enabled; }
void Model::setConvertEnabled(bool enabled) { screen_.convertEnabled = enabled; }

std::string Model::settingName(Setting setting) {
  // The settings that the run's hints name: those of the settings dialog.
  switch (setting) {
    case Setting::AllRecords:
      return text::kAllRecordsSetting;
    case Setting::Base:
      return text::kBaseSetting;
    default:
      return {};
  }
}

}  // namespace zam::window
