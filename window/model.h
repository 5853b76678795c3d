#pragma once

// The main window's behaviour, with no toolkit: everything the window does that is not drawing.
// A view (Qt in ui/, Win32 in win32/) builds the controls, passes the user's events in and draws
// what the model says the window shows; the tests drive the model with a fake view and a map
// store.
//
//     view  --events-->  Model  --render(Screen), boxes, dialogs, pump-->  View
//                          |  \--read/write-->  Store (the per-user store: QSettings in Qt)
//                          |
//                          `-- is the RunHost of the conversion runs (app/convert.h)
//
// Events, in the view's words:
//     load()                         the window is built, before it is first shown
//     takeArguments(arguments)       the program's arguments after its name
//     openSource()                   File > Open, its toolbar button, Ctrl+O
//     acceptsDrop(items), drop(items)  a drag over the window, a drop on it
//     chooseTarget(target)           a click on a target option
//     editDestination(text)          the user changed the destination box's text
//     pressEnter(), pressEscape()    the window's default and cancel keys
//     convert(), cancel()            the Convert and Cancel buttons
//     openSettings(), openAbout(), aboutClosed()
//     requestClose()                 the close box, File > Exit, the toolbar's Exit button
//     checkQuitRequest()             now and then while the window waits (a timer)
// After each, the view has been given the new Screen (View::render).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/image_run.h"
#include "core/run_frame.h"
#include "core/run_host.h"
#include "core/run_request.h"
#include "core/settings.h"
#include "window/store.h"
#include "window/view.h"

namespace zam::window {

// Where the requests to end the program come from (SIGTERM and SIGHUP, or the console's events on
// Windows): the process's own (core/os/process.h) unless a test gives its own.
struct QuitRequests {
  std::function<bool()> take;        // true once for each request that came
  std::function<void()> carriedOut;  // the window has closed: the request is carried out
  static QuitRequests ofProcess();
};

// The stored position's keys, its default and the twips of a device-independent pixel.
inline constexpr char kLeftKey[] = "MainLeft";
inline constexpr char kTopKey[] = "MainTop";
inline constexpr double kDefaultTwips = 1000;
inline constexpr double kTwipsPerPixel = 15;

// A stored position in twips: the default when the key is missing or holds no finite decimal
// number of at most 1e8 in size.
double storedTwips(Store& store, const char* key);
// A position as the store keeps it: the shortest decimal of 6 significant digits ("4500",
// "1000.5", "1.23457e+07").
std::string twipsText(double twips);

// The About window's texts in the chosen language.
AboutTexts aboutTexts();

// The Open dialog's file types: every file (text::kAllFiles), first and selected, then the files
// of ROM writers by their usual extensions.
std::vector<FileFilter> sourceFilters();

// The local file that a dropped item names, or empty: a file without a host or naming this
// host ("localhost", or the machine's name, in any case) is a path on this machine; on Windows
// one naming another host is a network share (\\host\path).
std::filesystem::path localFileOf(const DropItem& item);

class Model final : public RunHost {
 public:
  Model(View& view, Store& store, QuitRequests quitRequests = QuitRequests::ofProcess());

  // A run's poll points come every 64 KiB of its work or so, over ten thousand times a second.
  // Asking the toolkit for its events takes a system call and some of the toolkit's work each
  // time (tens of microseconds), and painting the bar far more (half a millisecond under X11, a
  // round trip to the display server among it): at every poll point they cost a large run
  // several per cent of its time against the command line. So a run's pump (pumpEvents) delivers
  // the window's events only once kPumpInterval has passed since the last delivery, and draws
  // the window then only when the bar has moved by kDrawStep of its length, when kDrawEvery has
  // passed since it was last drawn, or when something else that the window shows has changed;
  // the bar's moves are drawn kDrawGap apart at the least.
  // The poll points themselves stay as they are, each setting its value and testing the cancel.
  // A Cancel click or Esc then reaches the run within kPumpInterval and one poll point's work;
  // the bar moves at least ten times a second, by at most kDrawStep in a run of two seconds or
  // more, and is painted at most 64 times in a run plus ten times a second and never more than
  // 1 / kDrawGap times a second: a small cost for a short run, a smaller one for a long run (a
  // one-second run whose bar was painted at every 1/64 took 1.06x to 1.09x the command line's
  // time under Xvfb; painted kDrawGap apart at the least, 1.03x). Times rather than counts of
  // poll points, because the converters space their poll points differently and their work goes at
  // the speed of the machine and its disk. deliverCancel, before a run's result replaces the
  // destination, always draws and delivers. A view that gives the runs a thread of their own
  // (setRunner) makes a pump cheaper still: the Qt window's looks at a flag, and its bar is
  // painted on the window's thread while the run goes on.
  static constexpr double kPumpInterval = 0.010;
  static constexpr double kDrawStep = 1.0 / 64;
  static constexpr double kDrawEvery = 0.1;
  static constexpr double kDrawGap = 0.03;
  // The clock of that spacing: seconds on a monotonic scale (monotonicSeconds); a test gives its
  // own.
  using Clock = std::function<double()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }
  // How Convert carries out a run: by default in its own turn. A view may give the run a thread
  // of its own (ui/run_thread.h), so that its drawing and the display server's round trips stay
  // off the run's work; the model's calls on the view and its handlers of the view's events then
  // take turns with the run, never at the same time. Convert's question before the run and its
  // end after it stay in the caller's turn.
  using Runner = std::function<void(const std::function<void()>& run)>;
  void setRunner(Runner runner) { runner_ = std::move(runner); }

  // The window's start: its position from the store (MainLeft, MainTop in twips, 1000 when absent
  // or bad, applied unchanged), the stored settings, and the first screen: an empty source, the
  // plain labels, the three options, Convert and Cancel disabled.
  void load();

  // The program's arguments after its name: a file named first is taken as if it were dropped.
  void takeArguments(const std::vector<std::filesystem::path>& arguments);
  // File > Open: the list and the destination box are emptied, then the Open dialog asks; a
  // chosen file is taken as a drop of it is, a cancelled dialog leaves the rest as it was.
  void openSource();
  // Whether the window takes this drag: not during a run, and only when the first item is a
  // local file (localFileOf). The view shows the copy effect then, and refuses the drop else.
  bool acceptsDrop(const std::vector<DropItem>& items) const;
  // A drop: the first item, when acceptsDrop.
  void drop(const std::vector<DropItem>& items);
  // Takes a file as the source, as a drop of that one file does: its folder becomes the current
  // folder and the runs' folder, its bare name the source, and the detection offers the targets
  // and proposes the destination; any failure (a folder, a missing or unreadable file) resets the
  // window silently to no source: no target offered, the plain labels, an empty destination and
  // Convert disabled (a source too large for every target with its box first).
  void takeSource(const std::filesystem::path& file);

  // A click on an enabled target option: selects it, offers Convert (not during a run) and
  // proposes the destination for it, replacing what was typed.
  void chooseTarget(Target target);
  void editDestination(const std::string& text);

  // The Convert button: one run at a time, with everything the user could change locked while it
  // goes (the options, Open, the settings, drops, the destination box); afterwards these are as
  // before and Convert waits for a new choice. A close asked for during the run closes the window
  // once it has ended. A destination that names an existing file (not the source, which the run
  // refuses), or a ROM set of which a chip's file exists, is replaced only when the user answers
  // Yes to the question that names them; No leaves the files and the window as they were.
  void convert();
  // The Cancel button: the run cancels at its next poll point.
  void cancel();
  // Enter presses Convert and Esc presses Cancel while it is enabled; true when the key was used.
  bool pressEnter();
  bool pressEscape();

  // The settings dialog (not during a run); the settings it takes are stored and shown.
  void openSettings();
  // The About window: one, modeless; asking again while it is open brings it to the front.
  void openAbout();
  void aboutClosed();

  // The window is asked to close. During a run the run is cancelled first and the window closes
  // when the run has ended (false: keep it open for now). Otherwise the About window is closed,
  // the position is stored unless the window is minimized (an unmoved window keeps the twips it
  // was placed at), and true: close now.
  bool requestClose();
  // A request to end the program came (checked here and at every pump of a run): dialogs that
  // wait for the user are dismissed and the window closes as its close box would.
  void checkQuitRequest();

  const Screen& screen() const { return screen_; }
  const ConversionSettings& settings() const { return settings_; }
  RunFrame& frame() { return frame_; }
  bool running() const { return frame_.running(); }

  // The kind of the latest text source (a binary source leaves it as it was), which tells
  // Convert which reader runs for the Binary target.
  SourceKind sourceKind() const { return sourceKind_; }
  // What Convert is asked to do now: the source and its folder, the destination, the target,
  // the kind and the settings.
  RunRequest runRequest() const;
  // What Convert is asked to do with a ROM set or a byte swap in the settings: the same source,
  // target and settings as an image run, the chips named after the destination box.
  ImageRequest imageRequest() const;

  // RunHost: what the runs see of the window.
  double progressMaximum() override { return progressMax_; }
  void setProgressMaximum(double maximum) override;
  void setProgressValue(double value) override;
  void showProgress() override;
  void pumpEvents() override;
  void deliverCancel() override;
  void message(const std::string& text, Icon icon, const std::string& title) override;
  void setCancelEnabled(bool enabled) override;
  void setConvertEnabled(bool enabled) override;
  std::string settingName(Setting setting) override;

 private:
  // Draws the screen, and keeps what and when it drew.
  void render();
  // Whether a run's pump draws the window: see kDrawStep.
  bool drawDue(double now) const;
  // Whether the screen differs from the one last drawn in the bar's value at most.
  bool onlyBarMoved() const;
  // Delivers the window's events to their handlers (a run's pump); `all` also those that the
  // display has not handed the window yet (View::pumpAllEvents).
  void deliver(bool all = false);
  bool detectSource();
  void resetSource();
  void proposeDestination(Target target);
  void offerConvert();
  bool mayReplaceDestination();
  void holdForRun(bool running);
  void showSettingsInForce();
  void quit();

  View& view_;
  Store& store_;
  QuitRequests quit_;
  RunFrame frame_;
  Screen screen_;
  ConversionSettings settings_;
  // The folder of the latest source, which its selection made current; runs resolve their names
  // against it.
  std::filesystem::path sourceFolder_;
  SourceKind sourceKind_ = SourceKind::None;
  SourceFormat sourceFormat_ = SourceFormat::Binary;  // the latest source's
  std::array<bool, 3> targetsEnabled_ = {};  // the options' state before the run that locked them
  double progressMax_ = 100;
  double progressScale_ = 1;
  int loadedLeft_ = 0;  // where load() placed the window, in pixels, and the twips it was given
  int loadedTop_ = 0;
  double loadedLeftTwips_ = 0;
  double loadedTopTwips_ = 0;
  bool aboutOpen_ = false;
  bool closePending_ = false;  // a close came during a run: cancel it, then close
  Clock clock_ = monotonicSeconds;
  Runner runner_ = [](const std::function<void()>& run) { run(); };
  double lastDelivery_ = -kPumpInterval;  // when a pump last delivered the window's events
  Screen drawn_;                          // what the view was last given to draw, and when
  double lastDraw_ = -kDrawEvery;
};

}  // namespace zam::window
