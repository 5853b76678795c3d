#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/os/file_system.h"
#include "core/settings.h"

namespace zam {

enum class Icon { Error, Information };

// What a run needs from the window (or the console) that hosts it, once the host has handed it
// the run's request (core/run_request.h). The frame and the converters reach the user only
// through this interface, so a window, a console or a test can stand behind it.
class RunHost {
 public:
  virtual ~RunHost() = default;

  virtual double progressMaximum() = 0;
  // Never called with a value below 1.
  virtual void setProgressMaximum(double maximum) = 0;
  virtual void setProgressValue(double value) = 0;
  // Draws the progress value as it stands now, and nothing else: it asks for no event, so a
  // Cancel waits for the next pump. For the part of a run after its last poll point (the
  // destination completed and put in place), which can take seconds for a large one on a disk,
  // so that the bar shows where the run is meanwhile. A host that draws every value as it is
  // set has nothing to do.
  virtual void showProgress() {}

  // Delivers every pending event (clicks, keys, repaints) and returns. Cancel reaches a run here.
  virtual void pumpEvents() = 0;
  // Lets a cancel that waits reach the run: a Ctrl+C seen since the last pump, a Cancel click or
  // Esc still in the window's queue (the window delivers its pending events for it). It is no
  // poll point: the frame calls it once more when a run has written its result, before the
  // result replaces the destination, so that a cancel asked for after the last poll point is
  // honoured all the same.
  virtual void deliverCancel() = 0;

  // A modal box with an OK button; returns when it is dismissed. Lines are separated by "\r".
  virtual void message(const std::string& text, Icon icon, const std::string& title) = 0;

  // Whether "-" names the standard streams: as the source standard input, whose bytes
  // standardInput() gives (null when it has none, with its length in `length`), and as the
  // destination standard output. The console's; in the window "-" is a file of that name.
  virtual bool standardStreams() { return false; }
  virtual std::unique_ptr<os::File> standardInput(uint64_t& length) {
    length = 0;
    return nullptr;
  }

  virtual void setCancelEnabled(bool enabled) = 0;
  virtual void setConvertEnabled(bool enabled) = 0;

  // How the host's user gives a setting (the command line's option, the window's field), for the
  // hints that tell which setting would have read a source; empty for a host that gives none.
  virtual std::string settingName(Setting) { return {}; }
};

}  // namespace zam
