#include "shell/window_services_win32.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "text/encoders.h"
#include "uploader/controls.h"
#include "uploader/notice_text.h"

namespace quillon {

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

std::wstring to_wide(const Text& text) {
  const Bytes units = ansi_to_utf16(text);  // terminated
  std::wstring wide(static_cast<std::size_t>(units.size()) / 2, L'\0');
  std::memcpy(wide.data(), units.data(), wide.size() * 2);
  while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
  return wide;
}

Text to_text(std::wstring_view wide) {
  if (wide.empty()) return {};
  return utf16_to_text(Bytes(std::string_view(reinterpret_cast<const char*>(wide.data()),
                                              wide.size() * sizeof(wchar_t))),
                       kCodePage936);
}

// An edit box as field_window hands it out.
class Win32WindowServices::BoxWindow : public FieldWindow {
 public:
  BoxWindow(UiCalls& ui, HWND box) : ui_(ui), box_(box) {}
  void set_wide_text(const char16_t* text) override {
    const auto* wide = reinterpret_cast<const wchar_t*>(text);
    ui_.run([this, wide] { SetWindowTextW(box_, wide); });
  }

 private:
  UiCalls& ui_;
  HWND box_;
};

Win32WindowServices::Win32WindowServices(std::vector<EditBox> boxes, HWND status_bar)
    : boxes_(std::move(boxes)), status_bar_(status_bar) {
  for (const EditBox& box : boxes_) {
    box_windows_.push_back(std::make_unique<BoxWindow>(ui_, box.window));
  }
}

Win32WindowServices::~Win32WindowServices() = default;

HWND Win32WindowServices::box_window(const Text& box) const {
  for (const EditBox& known : boxes_) {
    if (known.name == box) return known.window;
  }
  return nullptr;
}

std::wstring Win32WindowServices::wide_text(HWND box) {
  std::wstring text;
  ui_.run([box, &text] { text = window_text(box); });
  return text;
}

Text Win32WindowServices::field_text(const Text& box) {
  HWND window = box_window(box);
  if (window == nullptr) return {};
  return to_text(wide_text(window));
}

std::filesystem::path Win32WindowServices::field_native_path(const Text& box) {
  HWND window = box_window(box);
  if (window == nullptr) return {};
  return std::filesystem::path(wide_text(window));
}

void Win32WindowServices::set_field_text(const Text& box, const Text& text) {
  HWND window = box_window(box);
  if (window == nullptr) return;
  const std::wstring wide = to_wide(text);
  ui_.run([window, &wide] { SetWindowTextW(window, wide.c_str()); });
}

TextList Win32WindowServices::edit_boxes() {
  TextList names;
  for (const EditBox& box : boxes_) names.push_back(box.name);
  return names;
}

FieldWindow* Win32WindowServices::field_window(const Text& box) {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    if (boxes_[i].name == box) return box_windows_[i].get();
  }
  return nullptr;
}

void Win32WindowServices::draw_pane() {
  const std::wstring text = to_wide(board_.pane_text());
  ui_.run([this, &text] { write_pane(text); });
}

void Win32WindowServices::request_pane() {
  // One redraw waits at a time: it shows the board as it is when it runs.
  if (pane_requested_.exchange(true)) return;
  ui_.post([this] {
    pane_requested_ = false;
    write_pane(to_wide(board_.pane_text()));
  });
}

void Win32WindowServices::write_pane(const std::wstring& text) {
  SendMessageW(status_bar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32WindowServices::set_status_text(const Text& text) {
  board_.set_text(text);
  draw_pane();
}

void Win32WindowServices::show_notice(const Text& full_text) {
  // No owner: only the calling thread's windows (a worker has none) are
  // disabled while the box is open, so the main window stays usable and
  // several notices may be open at once.
  const std::wstring text = to_wide(notice_excerpt(full_text));
  const std::wstring caption = to_wide(kNoticeCaption);
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL);
}

namespace {

// A movable global memory block holding size bytes of data; null on failure.
HGLOBAL global_copy(const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(target, data, size);
  GlobalUnlock(memory);
  return memory;
}

void put_clipboard(UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = global_copy(data, size);
  if (memory == nullptr) return;
  // The clipboard owns the block once it is set.
  if (SetClipboardData(format, memory) == nullptr) GlobalFree(memory);
}

}  // namespace

bool Win32WindowServices::set_clipboard_text(const Text& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  // Plain text in code page 936 with its NUL, and the same text in UTF-16 so
  // that programs that ask for Unicode get it without guessing the code page.
  put_clipboard(CF_TEXT, text.c_str(), static_cast<std::size_t>(text.size()) + 1);
  const std::wstring wide = to_wide(text);
  put_clipboard(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  CloseClipboard();
  return true;
}

void Win32WindowServices::start_worker(std::function<void()> routine) {
  auto running = running_workers_;
  running->fetch_add(1);
  try {
    std::thread([routine = std::move(routine), running] {
      routine();
      running->fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    // The thread could not be started: the routine does not run.
    running->fetch_sub(1);
  }
}

ActivityId Win32WindowServices::begin_activity(ActivityKind kind) {
  const ActivityId id = board_.begin(kind);
  request_pane();
  return id;
}

void Win32WindowServices::activity_progress(ActivityId activity, std::int64_t sent,
                                            std::int64_t total) {
  if (board_.progress(activity, sent, total)) request_pane();
}

void Win32WindowServices::end_activity(ActivityId activity) {
  board_.end(activity);
  request_pane();
}

}  // namespace quillon
