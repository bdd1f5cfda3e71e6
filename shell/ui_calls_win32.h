// Runs work on the user-interface thread of a Win32 program: synchronously
// (the caller waits until it is done) or posted (the caller goes on). Calls
// travel as messages to a message-only window that belongs to that thread, so
// they are carried out by every message loop the thread runs, modal ones
// included.
#pragma once

#include <windows.h>

#include <functional>

namespace quillon {

class UiCalls {
 public:
  // Made on the user-interface thread, which must run a message loop.
  UiCalls();
  ~UiCalls();
  UiCalls(const UiCalls&) = delete;
  UiCalls& operator=(const UiCalls&) = delete;

  bool on_ui_thread() const { return GetCurrentThreadId() == ui_thread_; }

  // Runs work on the user-interface thread and returns when it is done;
  // directly when called there. When the thread no longer takes messages
  // (its window is gone) work does not run and this returns at once.
  void run(const std::function<void()>& work);
  // Queues work for the user-interface thread and returns at once; it runs
  // from that thread's message loop. Work left queued at the end never runs.
  void post(std::function<void()> work);

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam);

  DWORD ui_thread_;
  HWND window_ = nullptr;
};

}  // namespace quillon
