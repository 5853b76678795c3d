#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_host.h"

namespace zam::test {

// One call that a run made on its host.
struct HostCall {
  enum Kind {
    GetMax,
    SetMax,
    SetValue,
    ShowProgress,
    Pump,
    DeliverCancel,
    Message,
    Cancel,
    Convert
  };
  Kind kind = GetMax;
  // SetMax, SetValue, the value shown by ShowProgress; 1/0 for Cancel and Convert
  double number = 0;
  std::string text;  // Message
  Icon icon = Icon::Information;
  std::string title;  // Message

  // A constructor rather than aggregate initialization, so that short brace lists build
  // warning-free under -Wextra.
  HostCall(Kind k, double n = 0, std::string t = {}, Icon i = Icon::Information,
           std::string ti = {})
      : kind(k), number(n), text(std::move(t)), icon(i), title(std::move(ti)) {}
};

// A RunHost that records every call, so that a test asserts on what the user would see. A test
// can act from inside a pump (press Cancel, choose another file) through onPump, and press Cancel
// as if it came after the last pump, to be delivered by deliverCancel(), through onDeliverCancel.
class RecordingHost : public RunHost {
 public:
  double maximum = 100;  // the progress bar's own maximum before any run
  double value = 0;
  bool cancelEnabled = false;
  bool convertEnabled = false;
  std::function<void(int pumpIndex)> onPump;
  std::function<void()> onDeliverCancel;
  std::vector<HostCall> calls;
  // How this host names the settings for the run's hints; none by default, so that the boxes
  // carry no hint.
  std::function<std::string(Setting)> names;

  double progressMaximum() override {
    calls.push_back(call(HostCall::GetMax));
    return maximum;
  }
  void setProgressMaximum(double m) override {
    calls.push_back(call(HostCall::SetMax, m));
    maximum = m;
  }
  void setProgressValue(double v) override {
    calls.push_back(call(HostCall::SetValue, v));
    value = v;
  }
  void showProgress() override { calls.push_back(call(HostCall::ShowProgress, value)); }
  void pumpEvents() override {
    calls.push_back(call(HostCall::Pump));
    if (onPump) onPump(pumps++);
  }
  void deliverCancel() override {
    calls.push_back(call(HostCall::DeliverCancel));
    if (onDeliverCancel) onDeliverCancel();
  }
  void message(const std::string& text, Icon icon, const std::string& title) override {
    calls.push_back(HostCall{HostCall::Message, 0, text, icon, title});
  }
  void setCancelEnabled(bool e) override {
    calls.push_back(call(HostCall::Cancel, e ? 1.0 : 0.0));
    cancelEnabled = e;
  }
  void setConvertEnabled(bool e) override {
    calls.push_back(call(HostCall::Convert, e ? 1.0 : 0.0));
    convertEnabled = e;
  }
  std::string settingName(Setting setting) override { return names ? names(setting) : ""; }

  // Every message box, in order.
  std::vector<HostCall> messages() const {
    std::vector<HostCall> out;
    for (const auto& c : calls)
      if (c.kind == HostCall::Message) out.push_back(c);
    return out;
  }
  int count(HostCall::Kind k) const {
    int n = 0;
    for (const auto& c : calls) n += c.kind == k;
    return n;
  }
  // The progress values set, in order.
  std::vector<double> values() const {
    std::vector<double> out;
    for (const auto& c : calls)
      if (c.kind == HostCall::SetValue) out.push_back(c.number);
    return out;
  }

 private:
  static HostCall call(HostCall::Kind kind, double number = 0) { return HostCall(kind, number); }
  int pumps = 0;
};

}  // namespace zam::test
