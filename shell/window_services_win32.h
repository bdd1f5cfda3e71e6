// The window services over the main window's Win32 controls. Controls are
// named by their code page 936 control names; every call that touches a
// control is carried out on the user-interface thread, whichever thread makes
// it; notices and the clipboard work on the calling thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "shell/ui_calls_win32.h"
#include "uploader/status_board.h"
#include "uploader/window_services.h"

namespace quillon {

class Win32WindowServices : public WindowServices {
 public:
  struct EditBox {
    Text name;
    HWND window;
  };

  // Made on the user-interface thread. boxes: the edit boxes in definition
  // order. status_bar: the status bar whose pane 1 is the message pane. The
  // controls must outlive every call.
  Win32WindowServices(std::vector<EditBox> boxes, HWND status_bar);
  ~Win32WindowServices() override;

  Text field_text(const Text& box) override;
  std::filesystem::path field_native_path(const Text& box) override;
  void set_field_text(const Text& box, const Text& text) override;
  TextList edit_boxes() override;
  FieldWindow* field_window(const Text& box) override;
  void set_status_text(const Text& text) override;
  void show_notice(const Text& text) override;
  bool set_clipboard_text(const Text& text) override;
  void start_worker(std::function<void()> routine) override;
  ActivityId begin_activity(ActivityKind kind) override;
  void activity_progress(ActivityId activity, std::int64_t sent, std::int64_t total) override;
  void end_activity(ActivityId activity) override;

  // The control of an edit box; null for an unknown name.
  HWND box_window(const Text& box) const;
  // Workers started by start_worker that have not yet returned.
  int running_workers() const { return running_workers_->load(); }

 private:
  class BoxWindow;

  // The box's whole text in UTF-16, read on the user-interface thread.
  std::wstring wide_text(HWND box);
  // Puts the board's text into the message pane; returns when it is there.
  void draw_pane();
  // Asks the user-interface thread to redraw the pane, without waiting.
  void request_pane();
  // Puts text into the message pane; on the user-interface thread only.
  void write_pane(const std::wstring& text);

  UiCalls ui_;
  std::vector<EditBox> boxes_;
  std::vector<std::unique_ptr<BoxWindow>> box_windows_;  // one per box, same order
  HWND status_bar_;
  StatusBoard board_;
  std::atomic<bool> pane_requested_{false};
  // Shared with the workers, which may outlive these services.
  std::shared_ptr<std::atomic<int>> running_workers_ = std::make_shared<std::atomic<int>>(0);
};

// The whole text of a window (an edit box), in UTF-16; read on the calling
// thread, which should own it.
std::wstring window_text(HWND window);
// The Text's UTF-16 form; the empty Text gives the empty string.
std::wstring to_wide(const Text& text);
// UTF-16 in code page 936; characters it cannot hold become "?".
Text to_text(std::wstring_view wide);

}  // namespace quillon
