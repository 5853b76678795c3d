#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/model.h"
#include "window/store.h"
#include "window/view.h"

namespace zam::test {

// A view of the window model without a toolkit: it keeps what the model last gave it to draw
// and every box, dialog and call, and lets a test act from inside a pump or a dialog as a user
// would, through the model.
class FakeView : public window::View {
 public:
  struct Box {
    std::string text;
    Icon icon;
    std::string title;
    window::Screen behind;  // what the window showed while the box was up
  };

  window::Model* model = nullptr;  // for closeWindow, which asks it as a close box does

  window::Screen shown;  // the latest render
  int renders = 0;
  // The destination's text each time the focus was put into it with all of it selected.
  std::vector<std::string> selections;
  std::optional<std::pair<int, int>> placedAt;
  window::WindowPlace at;  // what place() gives: where it was placed, unless a test moves it
  std::vector<Box> boxes;
  std::function<void(int pumpIndex)> onPump;  // during a run's pump n (0 is the first)
  int pumps = 0;
  // The Open dialog's answer (none: the user cancels); it may act while the dialog is open.
  std::function<std::filesystem::path()> openDialog;
  int openDialogs = 0;
  // The settings dialog: what it is shown, and what OK gives (none: the user cancels).
  std::function<std::optional<ConversionSettings>(const ConversionSettings&)> settingsDialog;
  int settingsDialogs = 0;
  std::optional<window::AboutTexts> about;  // the About window while one is open
  int aboutOpened = 0;
  int aboutRaised = 0;
  int dismissals = 0;  // dismissDialogs calls
  bool closed = false;

  void render(const window::Screen& screen) override {
    shown = screen;
    ++renders;
  }
  void selectDestination() override { selections.push_back(shown.destination); }
  void placeWindow(int left, int top) override {
    placedAt = {left, top};
    at.left = left;
    at.top = top;
  }
  window::WindowPlace place() override { return at; }
  void pumpEvents() override {
    const int n = pumps++;
    if (onPump) onPump(n);
  }
  void message(const std::string& text, Icon icon, const std::string& title) override {
    boxes.push_back({text, icon, title, shown});
  }
  std::filesystem::path askSourceFile() override {
    ++openDialogs;
    return openDialog ? openDialog() : std::filesystem::path();
  }
  std::optional<ConversionSettings> askSettings(const ConversionSettings& current) override {
    ++settingsDialogs;
    return settingsDialog ? settingsDialog(current) : std::nullopt;
  }
  void openAbout(const window::AboutTexts& texts) override {
    about = texts;
    ++aboutOpened;
  }
  void raiseAbout() override { ++aboutRaised; }
  void closeAbout() override {
    about.reset();
    if (model) model->aboutClosed();
  }
  void dismissDialogs() override { ++dismissals; }
  void closeWindow() override {
    if (model && model->requestClose()) closed = true;
  }
};

// The per-user store as a map of its keys in section "Settings".
class MapStore : public window::Store {
 public:
  std::map<std::string, std::string> values;
  int flushes = 0;

  std::optional<std::string> read(const std::string& key) override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void write(const std::string& key, const std::string& value) override { values[key] = value; }
  void flush() override { ++flushes; }
};

}  // namespace zam::test
