#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/formats.h"
#include "core/run_host.h"
#include "core/settings.h"

namespace zam::window {

// One target option as the window shows it.
struct TargetOption {
  bool enabled = false;
  bool selected = false;
  bool operator==(const TargetOption&) const = default;
};

// Everything of the main window that changes, as the model decides it; the view draws it. The
// window's fixed texts (caption, menus, buttons, the options' labels and hover texts) come from
// the catalog, window/texts.h. Texts are UTF-8.
struct Screen {
  std::string sourceName;   // the source list's one entry, a bare file name; "" for an empty list
  std::string sourceHover;  // that entry's hover text: the source's whole path, native separators
  std::string sourceLabel;  // text::kFileToConvert, then with the kind found: "... [HEX]"
  std::array<TargetOption, 3> targets;  // by Target: Binary, Intel HEX, Motorola S
  std::string destinationLabel;         // text::kDestinationFileName, then "... [BIN]"
  std::string destination;              // the destination box's text
  bool destinationReadOnly = false;     // during a run
  bool convertEnabled = false;
  bool cancelEnabled = false;
  int progressMaximum = 100;  // the bar's range is 0 .. progressMaximum (at least 1)
  int progressValue = 0;
  bool openEnabled = true;      // File > Open, the toolbar's Open button and Ctrl+O
  bool settingsEnabled = true;  // the menu bar's Settings command
  bool dropsAccepted = true;    // whether the window takes file drops at all
  // The settings in force, in the toolbar's free room right of its buttons (fitTexts chooses
  // among them); empty while every setting has its default. Their hover text has "\n" lines.
  std::vector<std::string> settingsInForce;
  std::string settingsInForceDetails;

  const TargetOption& target(Target t) const { return targets[static_cast<size_t>(t)]; }
  TargetOption& target(Target t) { return targets[static_cast<size_t>(t)]; }
  bool operator==(const Screen&) const = default;
};

// The About window's texts, in its order from the top.
struct AboutTexts {
  std::string caption;       // text::kAboutZam
  std::string title;         // "ZAM"
  std::string version;       // "Version 0.72.0"
  std::string description;   // what the program does
  std::string formatsLabel;  // text::kConvertibleFormats
  std::string formats;       // "Binary, Intel HEX, Motorola S"
  std::string disclaimer;
  std::string ok;  // the button that closes it; Enter and Esc press it too
};

// One item of a drag or a drop, as the view found it in the dragged data: a file URL (or a file
// of the desktop's file list) with its host, "" for none, and its path on that host.
struct DropItem {
  bool isFile = false;
  std::string host;
  std::filesystem::path path;
};

// One entry of the Open dialog's list of file types: its name as the list shows it, and the
// patterns of the files it shows ("*" for every file).
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
  bool operator==(const FileFilter&) const = default;
};

// Where the window is: its client area's top-left corner on the screen, in device-independent
// pixels (1/96 inch, 15 twips), and whether it is minimized.
struct WindowPlace {
  int left = 0;
  int top = 0;
  bool minimized = false;
};

// What the model needs from the view that draws the main window. Every call comes from the
// model, one at a time: on the window's thread, or from a run's own thread when the view gave the
// runs one (Model::setRunner), in turns with the window's.
class View {
 public:
  virtual ~View() = default;

  // Draws what the window shows: the view makes its controls show `screen`, changing only what
  // differs from what they show (so that a box's cursor and selection stay where the user left
  // them). Called after every event that changed something and before every event pump. The
  // progress bar is painted before it returns (from a run's own thread, by the window's thread
  // while the run goes on), the rest may wait for the next pump: during a run the events are
  // delivered only now and then, and not at all once its last poll point is past.
  virtual void render(const Screen& screen) = 0;
  // As render, when `screen` differs from the one last given in the bar's value at most: a view
  // may move the bar alone (the Qt window paints it on its own thread while a run goes on).
  virtual void renderBar(const Screen& screen) { render(screen); }
  // Puts the input focus into the destination box and selects all of its text.
  virtual void selectDestination() = 0;

  // Places the window's client area's top-left corner at (left, top), in device-independent
  // pixels, whatever the screen's size; the window is not yet shown.
  virtual void placeWindow(int left, int top) = 0;
  virtual WindowPlace place() = 0;

  // Delivers every pending event (clicks, keys, repaints, a timer) to its handler, then returns.
  // A run's Cancel reaches it here.
  virtual void pumpEvents() = 0;
  // As pumpEvents, also the events that the display holds for the window and has not handed it
  // yet: a run's last pump, before its result replaces the destination (RunHost::deliverCancel).
  // A view whose pump reads them all on the window's thread has nothing more to do.
  virtual void pumpAllEvents() { pumpEvents(); }
  // A modal box with an OK button; returns when it is dismissed. Lines are separated by "\r".
  virtual void message(const std::string& text, Icon icon, const std::string& title) = 0;
  // A modal question with the buttons Yes and No, No the default (so that Enter answers No, and
  // so do Esc and the close box); true when the user answered Yes. Lines as in message().
  virtual bool askYesNo(const std::string& text, const std::string& title) = 0;
  // The Open dialog, modal, starting in the current folder, wide enough to show its columns,
  // with the entries of `filters` in their order, the first one selected. The chosen file, typed
  // names of missing files included; empty when the user cancelled.
  virtual std::filesystem::path askSourceFile(const std::vector<FileFilter>& filters) = 0;
  // The settings dialog, modal, showing `current` (its rules: window/settings_form.h). The
  // settings that OK took, or none after Cancel.
  virtual std::optional<ConversionSettings> askSettings(const ConversionSettings& current) = 0;
  // The About window, modeless and owned by the main window (so not in the taskbar): open a new
  // one, bring the open one to the front, close it. The view tells the model when it was closed
  // (Model::aboutClosed), whatever closed it.
  virtual void openAbout(const AboutTexts& texts) = 0;
  virtual void raiseAbout() = 0;
  virtual void closeAbout() = 0;
  // Dismisses every dialog that waits for the user (the Open dialog, the settings dialog, a
  // message box, a question, which is answered No), as their Cancel would.
  virtual void dismissDialogs() = 0;
  // Closes the window as its close box does: the view asks Model::requestClose and closes when
  // it says so.
  virtual void closeWindow() = 0;
};

}  // namespace zam::window
