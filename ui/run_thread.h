#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "ui/application.h"
#include "window/view.h"

namespace zam::ui {

// The window's runs on a thread of their own, so that painting the bar and the display server's
// round trips cost the run's work nothing: the window's thread paints while the run goes on.
// The model stays one-threaded all the same: the run and the window's event handlers take turns.
//  - The run's calls on the view come here. A move of the bar alone is handed to the window's
//    thread and painted there while the run goes on; every other call (a new screen, a box, a
//    close) waits while the window's thread carries it out.
//  - An event for the window (a click, a key, a timer, a close) waits until the run comes to its
//    next pump and stops there; then every event that waits is delivered, and the run goes on
//    once the window's thread is back from them and their boxes. Paintings go through at any
//    time, and so do the events of a receiver that passWithoutHold names while the run is at
//    work. The run's last pump, before its result replaces the destination, always stops.
// A test that listens to the window's eventsPumped gets every pump of a run in the window's turn.
class RunThread final : public QObject, public window::View, private Application::DeliveryHook {
 public:
  // `window` is the view that draws; `drawBar` paints the bar at a value in its range;
  // `eachPumpInTurn` says at a run's start whether every pump of it goes to the window's thread.
  RunThread(window::View& window, std::function<void(int value)> drawBar,
            std::function<bool()> eachPumpInTurn, QObject* parent);

  // Carries out `run` on a thread of its own and returns when it has ended, the window's events
  // delivered meanwhile as above; in the caller's turn under an application that is no
  // Application, or when no thread can be started. What it throws is thrown here.
  void run(const std::function<void()>& run);

  // Events for `receiver` that come while the run is at work go through without stopping it;
  // its handlers must then leave the model alone (runHasTheModel). For a watch whose work the
  // run's own pumps do as well. When the run waits for the window's turn they hold it as any.
  void passWithoutHold(const QObject* receiver) { passes_ = receiver; }
  // The window's thread, in a handler of a delivered event: whether a run has the model
  // meanwhile, as in a handler of an event that passWithoutHold let through; false where no run
  // goes on or the delivery holds the run. (For handlers only: in a call that the run handed
  // over, outside any delivery that holds it, the run waits all the same.)
  bool runHasTheModel();

  // window::View, for the model: from the window's thread straight to `window`.
  void render(const window::Screen& screen) override;
  void renderBar(const window::Screen& screen) override;
  void selectDestination() override;
  void placeWindow(int left, int top) override;
  window::WindowPlace place() override;
  void pumpEvents() override;
  void pumpAllEvents() override;
  void message(const std::string& text, Icon icon, const std::string& title) override;
  bool askYesNo(const std::string& text, const std::string& title) override;
  std::filesystem::path askSourceFile(const std::vector<window::FileFilter>& filters) override;
  std::optional<ConversionSettings> askSettings(const ConversionSettings& current) override;
  void openAbout(const window::AboutTexts& texts) override;
  void raiseAbout() override;
  void closeAbout() override;
  void dismissDialogs() override;
  void closeWindow() override;

 protected:
  void customEvent(QEvent* event) override;

 private:
  // Application::DeliveryHook: holds the run while an event of the window is delivered.
  bool deliver(Application& app, QObject* receiver, QEvent* event) override;
  // The run's thread, or one of the toolkit's own (whose events pass the hook too).
  bool offWindowThread() const { return std::this_thread::get_id() != windowThread_; }
  // Calls `call` on the window's thread now, or from the run's thread in the window's turn.
  template <class Call>
  auto inWindowsTurn(Call&& call) -> decltype(call());
  // The run's thread: hands `task` to the window's thread and waits until it is done and the
  // window's thread lets the run go on.
  void handOver(const std::function<void()>& task);
  // The window's thread: stops the run at its next pump (or sees it waiting already) before an
  // event is delivered; the bar keeps moving meanwhile.
  void holdRun();
  // The window's thread, the event delivered: the run goes on.
  void letRunGo();
  // A run is at work on its thread, not waiting for the window's turn.
  bool runAtWork();
  void drawPendingBar();

  window::View& window_;
  std::function<void(int)> drawBar_;
  std::function<bool()> eachPumpInTurn_;
  const std::thread::id windowThread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;                 // a run's thread is at work
  bool runWaits_ = false;                // it waits for what it handed to the window's thread
  std::atomic<bool> holdWanted_{false};  // the window's thread wants it to stop
  const std::function<void()>* task_ = nullptr;  // handed over, not yet done
  std::exception_ptr taskFailure_;
  std::optional<int> pendingBar_;  // a move of the bar not yet painted
  bool pumpsInTurn_ = false;
  int deliveriesHolding_ = 0;  // the window's thread: deliveries under way while the run is held
  const QObject* passes_ = nullptr;  // the receiver whose events do not hold the run
};

}  // namespace zam::ui
