// Carries work from any thread to the user-interface thread through Qt's own
// queued calls: UiDispatcher waits for the work, UiRefresh does not.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace quillon {

class UiDispatcher {
 public:
  // Must be made on the user-interface thread, whose event loop runs the work.
  UiDispatcher();
  // No thread may be waiting in run() any more.
  ~UiDispatcher();
  UiDispatcher(const UiDispatcher&) = delete;
  UiDispatcher& operator=(const UiDispatcher&) = delete;

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

  // Runs work on the user-interface thread and returns when it has run. On
  // that thread itself it runs at once. From another thread the caller waits
  // for the event loop; if the loop never runs again (the program is ending)
  // the caller stays blocked until the process exits. The user-interface
  // thread itself never waits for a caller.
  void run(const std::function<void()>& work);

 private:
  class Receiver;

  const std::thread::id ui_thread_;
  // Lives on the user-interface thread, where Qt runs the calls made to it.
  std::unique_ptr<Receiver> receiver_;
};

// Runs one routine on the user-interface thread soon after request(), without
// the requesting thread waiting; requests made while a run is still queued are
// folded into that run. For redraws that may be asked for often.
class UiRefresh {
 public:
  // Made on the user-interface thread; work runs there.
  explicit UiRefresh(std::function<void()> work);
  ~UiRefresh();
  UiRefresh(const UiRefresh&) = delete;
  UiRefresh& operator=(const UiRefresh&) = delete;

  // From any thread; returns at once.
  void request();

 private:
  class Receiver;

  std::unique_ptr<Receiver> receiver_;
};

}  // namespace quillon
