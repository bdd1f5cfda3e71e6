#include "shell/ui_calls_win32.h"

#include <memory>

namespace quillon {
namespace {

constexpr UINT kRunCall = WM_APP + 1;   // wparam: a std::function<void()>*, owned by the sender
constexpr UINT kPostCall = WM_APP + 2;  // wparam: a std::function<void()>*, owned by the message
constexpr wchar_t kClassName[] = L"QuillonUiCalls";

}  // namespace

LRESULT CALLBACK UiCalls::window_procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  // No exception may leave a window procedure: a failing call is dropped.
  if (message == kRunCall) {
    try {
      (*reinterpret_cast<const std::function<void()>*>(wparam))();
    } catch (...) {
    }
    return 0;
  }
  if (message == kPostCall) {
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(wparam));
    try {
      (*work)();
    } catch (...) {
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

UiCalls::UiCalls() : ui_thread_(GetCurrentThreadId()) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &UiCalls::window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);  // fails harmlessly when already registered
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
}

UiCalls::~UiCalls() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void UiCalls::run(const std::function<void()>& work) {
  if (on_ui_thread()) {
    work();
    return;
  }
  // SendMessage returns once the window procedure has run on the window's
  // thread, or at once when the window no longer exists.
  SendMessageW(window_, kRunCall, reinterpret_cast<WPARAM>(&work), 0);
}

void UiCalls::post(std::function<void()> work) {
  auto* queued = new std::function<void()>(std::move(work));
  if (!PostMessageW(window_, kPostCall, reinterpret_cast<WPARAM>(queued), 0)) delete queued;
}

}  // namespace quillon
