#pragma once

#include <string>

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

  // Delivers every pending event (clicks, keys, repaints) and returns. Cancel reaches a run here.
  virtual void pumpEvents() = 0;

  // A modal box with an OK button; returns when it is dismissed. Lines are separated by "\r".
  virtual void message(const std::string& text, Icon icon, const std::string& title) = 0;

  virtual void setCancelEnabled(bool enabled) = 0;
  virtual void setConvertEnabled(bool enabled) = 0;

  // How the host's user gives a setting (the command line's option, the window's field), for the
  // hints that tell which setting would have read a source; empty for a host that gives none.
  virtual std::string settingName(Setting) { return {}; }
};

}  // namespace zam
