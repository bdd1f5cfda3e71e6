#include "shell/ui_dispatcher.h"

#include <QObject>

#include <atomic>
#include <utility>

#include "shell/thread_sanitizer_marks.h"

namespace quillon {

// Qt hands a queued call to the receiver's thread, and wakes the caller
// blocked on it, through its own mutex and semaphore, which the thread
// sanitizer cannot see into. The call is therefore made by name, so that only
// Qt's own code touches the call's event, and our side of each hand-over is
// marked: the caller marks the receiver before queueing the call, the
// receiver takes that mark before it reads the call, and the work is marked
// once it has run, before the caller goes on.
class UiDispatcher::Receiver : public QObject {
  Q_OBJECT

 public:
  bool event(QEvent* event) override {
    tsan::acquire(this);
    return QObject::event(event);
  }

  Q_INVOKABLE void run_work(const void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    tsan::release(work);
  }
};

UiDispatcher::UiDispatcher()
    : ui_thread_(std::this_thread::get_id()), receiver_(std::make_unique<Receiver>()) {}

UiDispatcher::~UiDispatcher() = default;

void UiDispatcher::run(const std::function<void()>& work) {
  if (on_ui_thread()) {
    work();
    return;
  }
  const void* argument = &work;
  tsan::release(receiver_.get());
  QMetaObject::invokeMethod(receiver_.get(), "run_work", Qt::BlockingQueuedConnection,
                            Q_ARG(const void*, argument));
  tsan::acquire(&work);
}

class UiRefresh::Receiver : public QObject {
  Q_OBJECT

 public:
  explicit Receiver(std::function<void()> work) : work_(std::move(work)) {}

  bool event(QEvent* event) override {
    tsan::acquire(this);
    return QObject::event(event);
  }

  void request() {
    // Only the first request since the last run queues a call.
    if (queued_.exchange(true)) return;
    tsan::release(this);
    QMetaObject::invokeMethod(this, "run_work", Qt::QueuedConnection);
  }

  Q_INVOKABLE void run_work() {
    // Cleared first: a request made while the work runs queues another run.
    queued_ = false;
    work_();
  }

 private:
  const std::function<void()> work_;
  std::atomic<bool> queued_{false};
};

UiRefresh::UiRefresh(std::function<void()> work)
    : receiver_(std::make_unique<Receiver>(std::move(work))) {}

UiRefresh::~UiRefresh() = default;

void UiRefresh::request() { receiver_->request(); }

}  // namespace quillon

#include "ui_dispatcher.moc"
