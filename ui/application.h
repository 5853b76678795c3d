#pragma once

#include <QApplication>
#include <atomic>

namespace zam::ui {

// The window's application: QApplication with a way around the delivery of its events, which a
// run on a thread of its own takes (RunThread): an event waits there until the run has stopped,
// and the run goes on once the event's handlers, and the boxes they opened, are done.
class Application final : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}

  class DeliveryHook {
   public:
    virtual ~DeliveryHook() = default;
    // Delivers `event` to `receiver`, by app.deliverNow, with what must come before and after.
    virtual bool deliver(Application& app, QObject* receiver, QEvent* event) = 0;
  };
  void setDeliveryHook(DeliveryHook* hook) { hook_.store(hook); }
  bool deliverNow(QObject* receiver, QEvent* event) {
    return QApplication::notify(receiver, event);
  }

  // Every thread's events come here; the hook lets those of other threads through.
  bool notify(QObject* receiver, QEvent* event) override {
    DeliveryHook* hook = hook_.load();
    return hook ? hook->deliver(*this, receiver, event) : deliverNow(receiver, event);
  }

 private:
  std::atomic<DeliveryHook*> hook_{nullptr};
};

}  // namespace zam::ui
