#include "shell/file_drop_target_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "shell/dropped_paths_win32.h"

namespace quillon {
namespace {

// Tells our subclass apart from others on the same window.
constexpr UINT_PTR kSubclassId = 0x51444654;  // "QDFT"

BOOL CALLBACK collect_child(HWND child, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(child);
  return TRUE;
}

}  // namespace

FileDropTarget::FileDropTarget() = default;

FileDropTarget::~FileDropTarget() { detach(); }

void FileDropTarget::attach(HWND window, DropCallback on_file, const MessageFilterCalls& filter_calls) {
  if (attached() || window == nullptr) return;
  if (!SetWindowSubclass(window, subclass_procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    return;
  }
  on_file_ = std::move(on_file);
  windows_.push_back(window);
  // The system gives a drop to the window under the cursor when that window
  // accepts files, else to the nearest ancestor that does; the controls
  // accepting them and handing them here makes no difference where it lands.
  std::vector<HWND> children;
  EnumChildWindows(window, collect_child, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (SetWindowSubclass(child, subclass_procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
      windows_.push_back(child);
    }
  }
  for (HWND w : windows_) DragAcceptFiles(w, TRUE);
  open_drop_message_filter(window, filter_calls);
}

void FileDropTarget::detach() {
  while (!windows_.empty()) {
    HWND w = windows_.back();
    windows_.pop_back();
    if (IsWindow(w)) {
      RemoveWindowSubclass(w, subclass_procedure, kSubclassId);
      DragAcceptFiles(w, FALSE);
    }
  }
}

void FileDropTarget::release(HWND window) {
  RemoveWindowSubclass(window, subclass_procedure, kSubclassId);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

LRESULT FileDropTarget::handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(wparam);
    // Nothing may escape into the system's message dispatch; paths that
    // cannot be held (out of memory) end the drop there.
    try {
      for (const std::u16string& path : dropped_paths(drop)) {
        if (on_file_) on_file_(path.c_str());
      }
    } catch (...) {
    }
    DragFinish(drop);
    return 0;
  }
  const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  // A window being destroyed takes its subclass with it.
  if (message == WM_NCDESTROY) release(window);
  return result;
}

LRESULT CALLBACK FileDropTarget::subclass_procedure(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<FileDropTarget*>(self)->handle_message(window, message, wparam, lparam);
}

}  // namespace quillon
