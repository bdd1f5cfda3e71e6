// Window services for tests of the Win32 file box: 编辑框文件 is a real edit
// box given by the test, filled with wide text as the window fills it; every
// other service does nothing.
#pragma once

#include <windows.h>

#include <string>

#include "uploader/controls.h"
#include "uploader/window_services.h"

namespace quillon::testing {

class EditBoxServices : public WindowServices {
 public:
  explicit EditBoxServices(HWND file_box) : box_(file_box) {}

  FieldWindow* field_window(const Text& box) override { return box == kFileBox ? &box_ : nullptr; }
  Text field_text(const Text&) override { return Text(); }
  std::filesystem::path field_native_path(const Text&) override { return {}; }
  void set_field_text(const Text&, const Text&) override {}
  TextList edit_boxes() override { return TextList{kFileBox}; }
  void set_status_text(const Text&) override {}
  void show_notice(const Text&) override {}
  bool set_clipboard_text(const Text&) override { return false; }
  void start_worker(std::function<void()>) override {}
  ActivityId begin_activity(ActivityKind) override { return 1; }
  void activity_progress(ActivityId, std::int64_t, std::int64_t) override {}
  void end_activity(ActivityId) override {}

 private:
  class EditBox : public FieldWindow {
   public:
    explicit EditBox(HWND box) : box_(box) {}
    void set_wide_text(const char16_t* text) override {
      SendMessageW(box_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }

   private:
    HWND box_;
  };
  EditBox box_;
};

// The whole text of window.
inline std::wstring window_text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace quillon::testing
