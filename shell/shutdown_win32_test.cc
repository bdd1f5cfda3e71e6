// Closing the main window while one worker keeps calling the window services
// and another waits on an open notice: the message loop ends, the exit
// routines run in order and the process ends at once, without waiting for the
// workers and without a crash. Exit codes: 0 passed (set by the last exit
// routine), 2 the workers were not under way in time, 3 the earlier routine
// had not run, 4 the exit routines did not run at all.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "shell/exit_routines.h"
#include "shell/main_window_win32.h"
#include "shell/testing/own_window_win32.h"
#include "uploader/controls.h"

namespace {

using namespace quillon;

std::atomic<bool> first_ran{false};
std::atomic<int> busy_workers{0};

void first_routine() { first_ran = true; }

void last_routine() {
  if (!first_ran) {
    std::fputs("the exit routines did not run in order\n", stderr);
    std::_Exit(3);
  }
  std::_Exit(0);
}

// Each upload click starts a worker that stays busy with the window for up
// to a minute, far longer than the test.
struct BusyActions : WindowActions {
  void created(WindowServices&) override {}
  void log_in_clicked(WindowServices& window) override {
    window.start_worker([&window] {
      ++busy_workers;
      window.show_notice(Text("held"));
    });
  }
  void upload_clicked(WindowServices& window) override {
    window.start_worker([&window] {
      ++busy_workers;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < end) {
        window.set_status_text(window.field_text(kSiteBox));
        window.set_field_text(kFileBox, Text("busy"));
      }
    });
  }
};

HWND main_window = nullptr;
int waited_ticks = 0;

void CALLBACK check_workers(HWND, UINT, UINT_PTR timer, DWORD) {
  if (busy_workers.load() == 2) {
    KillTimer(nullptr, timer);
    // Wait for the notice too, then close the window as the user would.
    if (testing::find_own_window(L"#32770") != nullptr || waited_ticks > 100) {
      PostMessageW(main_window, WM_CLOSE, 0, 0);
      return;
    }
    SetTimer(nullptr, 0, 50, &check_workers);
    ++waited_ticks;
    return;
  }
  if (++waited_ticks > 400) std::_Exit(2);  // 20 s
}

}  // namespace

int main() {
  register_exit_routine(first_routine);
  register_exit_routine(last_routine);
  register_exit_routine(first_routine);  // already registered: no effect

  static BusyActions actions;
  MainWindowOptions options;
  options.actions = &actions;
  MainWindow* window = MainWindow::create(options).release();  // lives to the end
  if (window == nullptr) return 5;
  main_window = window->window();
  SendMessageW(window->control(kUploadButton), BM_CLICK, 0, 0);
  SendMessageW(window->control(kLoginButton), BM_CLICK, 0, 0);
  SetTimer(nullptr, 0, 50, &check_workers);
  end_program(run_message_loop(main_window) == 0 ? 4 : 6);
}
