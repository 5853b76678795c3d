#include "ui/run_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <system_error>
#include <type_traits>
#include <utility>

namespace zam::ui {
namespace {

// The events that the run's thread posts to the window's: a move of the bar to paint, a call to
// carry out, the run's end (which wakes the run's wait).
const QEvent::Type kBarMoved = static_cast<QEvent::Type>(QEvent::User + 0x2a0);
const QEvent::Type kTurnHandedOver = static_cast<QEvent::Type>(QEvent::User + 0x2a1);
const QEvent::Type kRunEnded = static_cast<QEvent::Type>(QEvent::User + 0x2a2);

// While an event waits for the run to stop, the bar is painted this often: after its last poll
// point a run may take seconds to complete a large destination on a disk. Until that point the
// run's next pump comes sooner (Model::kPumpInterval).
constexpr std::chrono::milliseconds kBarWhileWaiting{30};

// Events that reach no handler of the model: paintings and the run's own.
bool paintingOrOwn(QEvent::Type type) {
  switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
      return true;
    default:
      return type == kBarMoved || type == kTurnHandedOver || type == kRunEnded;
  }
}

}  // namespace

RunThread::RunThread(window::View& window, std::function<void(int value)> drawBar,
                     std::function<bool()> eachPumpInTurn, QObject* parent)
    : QObject(parent),
      window_(window),
      drawBar_(std::move(drawBar)),
      eachPumpInTurn_(std::move(eachPumpInTurn)),
      windowThread_(std::this_thread::get_id()) {}

void RunThread::run(const std::function<void()>& run) {
  auto* app = dynamic_cast<Application*>(QCoreApplication::instance());
  if (!app) return run();
  pumpsInTurn_ = eachPumpInTurn_ && eachPumpInTurn_();
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    runWaits_ = false;
    holdWanted_.store(false);
  }
  app->setDeliveryHook(this);
  std::exception_ptr failure;
  std::thread runThread;
  try {
    runThread = std::thread([&] {
      try {
        run();
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        running_ = false;
      }
      changed_.notify_all();
      QCoreApplication::postEvent(this, new QEvent(kRunEnded));
    });
  } catch (const std::system_error&) {
    // No thread to be had: the run goes in the window's turn.
    app->setDeliveryHook(nullptr);
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    return run();
  }
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!running_) break;
    }
    // Not a QEventLoop: a quit of the application ends the event loops, and this wait must last
    // until the run has ended.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  runThread.join();
  app->setDeliveryHook(nullptr);
  drawPendingBar();
  if (failure) std::rethrow_exception(failure);
}

// --- The run's thread -----------------------------------------------------------------------

void RunThread::handOver(const std::function<void()>& task) {
  auto* handedOver = new QEvent(kTurnHandedOver);
  std::unique_lock lock(mutex_);
  task_ = &task;
  runWaits_ = true;
  // In the window's queue before its thread can see the run waiting, so that a delivery that
  // finds the run stopped finds the call there too. (The window's thread never holds mutex_
  // while it delivers or posts.)
  QCoreApplication::postEvent(this, handedOver);
  changed_.notify_all();
  changed_.wait(lock, [this] { return task_ == nullptr && !holdWanted_.load(); });
  runWaits_ = false;
  if (taskFailure_) std::rethrow_exception(std::exchange(taskFailure_, nullptr));
}

template <class Call>
auto RunThread::inWindowsTurn(Call&& call) -> decltype(call()) {
  using Result = decltype(call());
  if (!offWindowThread()) return call();
  if constexpr (std::is_void_v<Result>) {
    handOver(call);
  } else {
    std::optional<Result> result;
    handOver([&] { result.emplace(call()); });
    return std::move(*result);
  }
}

// --- The window's thread --------------------------------------------------------------------

bool RunThread::deliver(Application& app, QObject* receiver, QEvent* event) {
  if (offWindowThread() || paintingOrOwn(event->type()) || (receiver == passes_ && runAtWork()))
    return app.deliverNow(receiver, event);
  // The first delivery holds the run; those that its handlers and boxes bring find it held.
  struct Holding {
    RunThread& runs;
    explicit Holding(RunThread& r) : runs(r) {
      if (runs.deliveriesHolding_++ == 0) runs.holdRun();
    }
    ~Holding() {
      if (--runs.deliveriesHolding_ == 0) runs.letRunGo();
    }
  } holding(*this);
  return app.deliverNow(receiver, event);
}

void RunThread::holdRun() {
  std::unique_lock lock(mutex_);
  if (!running_) return;
  holdWanted_.store(true, std::memory_order_release);
  while (!runWaits_ && running_) {
    if (changed_.wait_for(lock, kBarWhileWaiting) != std::cv_status::timeout || !pendingBar_)
      continue;
    lock.unlock();
    drawPendingBar();
    lock.lock();
  }
}

bool RunThread::runAtWork() {
  std::lock_guard lock(mutex_);
  return running_ && !runWaits_;
}

bool RunThread::runHasTheModel() {
  std::lock_guard lock(mutex_);
  return running_ && deliveriesHolding_ == 0;
}

void RunThread::letRunGo() {
  {
    std::lock_guard lock(mutex_);
    if (!holdWanted_.load()) return;
    holdWanted_.store(false, std::memory_order_release);
  }
  changed_.notify_all();
}

void RunThread::drawPendingBar() {
  std::optional<int> value;
  {
    std::lock_guard lock(mutex_);
    value = std::exchange(pendingBar_, std::nullopt);
  }
  if (value) drawBar_(*value);
}

void RunThread::customEvent(QEvent* event) {
  if (event->type() == kBarMoved) {
    drawPendingBar();
  } else if (event->type() == kTurnHandedOver) {
    const std::function<void()>* task;
    {
      std::lock_guard lock(mutex_);
      task = task_;
    }
    if (!task) return;
    std::exception_ptr failure;
    try {
      (*task)();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      task_ = nullptr;
      taskFailure_ = failure;
    }
    changed_.notify_all();
  }
}

// --- window::View ---------------------------------------------------------------------------

void RunThread::render(const window::Screen& screen) {
  {
    // Drawn now, bar and all: an older move still waiting would take the bar back.
    std::lock_guard lock(mutex_);
    pendingBar_.reset();
  }
  inWindowsTurn([&] { window_.render(screen); });
}

void RunThread::renderBar(const window::Screen& screen) {
  if (!offWindowThread()) return window_.renderBar(screen);
  // Painted by the window's thread while the run goes on.
  bool post;
  {
    std::lock_guard lock(mutex_);
    post = !pendingBar_;
    pendingBar_ = screen.progressValue;
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(kBarMoved));
}

// A pump of the run looks at a flag and goes on, unless the window's thread wants the turn: then
// the window's pump delivers every event that waits, so that those behind the one that stopped
// the run (a click's release behind its press, a key behind its shortcut's look) come in the
// same turn. The run's last pump always goes to the window's turn.
void RunThread::pumpEvents() {
  if (offWindowThread() && !pumpsInTurn_ && !holdWanted_.load(std::memory_order_acquire)) return;
  inWindowsTurn([this] { window_.pumpEvents(); });
}

void RunThread::pumpAllEvents() {
  inWindowsTurn([this] { window_.pumpAllEvents(); });
}

void RunThread::selectDestination() {
  inWindowsTurn([&] { window_.selectDestination(); });
}
void RunThread::placeWindow(int left, int top) {
  inWindowsTurn([&] { window_.placeWindow(left, top); });
}
window::WindowPlace RunThread::place() {
  return inWindowsTurn([&] { return window_.place(); });
}
void RunThread::message(const std::string& text, Icon icon, const std::string& title) {
  inWindowsTurn([&] { window_.message(text, icon, title); });
}
bool RunThread::askYesNo(const std::string& text, const std::string& title) {
  return inWindowsTurn([&] { return window_.askYesNo(text, title); });
}
std::filesystem::path RunThread::askSourceFile(const std::vector<window::FileFilter>& filters) {
  return inWindowsTurn([&] { return window_.askSourceFile(filters); });
}
std::optional<ConversionSettings> RunThread::askSettings(const ConversionSettings& current) {
  return inWindowsTurn([&] { return window_.askSettings(current); });
}
void RunThread::openAbout(const window::AboutTexts& texts) {
  inWindowsTurn([&] { window_.openAbout(texts); });
}
void RunThread::raiseAbout() {
  inWindowsTurn([&] { window_.raiseAbout(); });
}
void RunThread::closeAbout() {
  inWindowsTurn([&] { window_.closeAbout(); });
}
void RunThread::dismissDialogs() {
  inWindowsTurn([&] { window_.dismissDialogs(); });
}
void RunThread::closeWindow() {
  inWindowsTurn([&] { window_.closeWindow(); });
}

}  // namespace zam::ui
