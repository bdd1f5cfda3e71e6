// Pasting into the file box (编辑框文件) of the Win32 window with the paste
// keys (Ctrl+V, Shift+Insert) or the box's menu: copied files fill the box
// with the last file's path, as a drop does; a bitmap alone on the clipboard
// (no text beside it) is saved as a PNG file in the pasted-images folder and
// its path fills the box; anything else, text above all, pastes as it always
// does.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "uploader/window_services.h"

namespace quillon {

// What a paste into the file box takes from the clipboard.
struct ClipboardOffer {
  // The paths of copied files (CF_HDROP), in the clipboard's order.
  std::vector<std::u16string> files;
  // Whether the clipboard holds text in any form.
  bool has_text = false;
  // The bytes of a device-independent bitmap (CF_DIBV5 or CF_DIB, whichever
  // the copying program put there); read only when there are neither files
  // nor text.
  std::string bitmap;
};

// Reads the clipboard, opened for owner; an empty offer when it cannot be
// opened (another program holding it past a short wait).
ClipboardOffer read_clipboard_offer(HWND owner);

class FileBoxPaste {
 public:
  // Watches box's pastes (WM_PASTE, which the box's own paste keys and menu
  // send), on the thread that owns box. window: fills the box
  // (handle_file_dropped). folder: where pasted bitmaps are saved, made when
  // first needed. window must outlive this object; a box destroyed first
  // takes the watch with it.
  FileBoxPaste(HWND box, WindowServices& window, std::filesystem::path folder);
  // Stops watching.
  ~FileBoxPaste();
  FileBoxPaste(const FileBoxPaste&) = delete;
  FileBoxPaste& operator=(const FileBoxPaste&) = delete;

  // Acts on offer as a paste into the box. True when it was handled here
  // (files or a bitmap), false when the box's own paste should run. A bitmap
  // that cannot be read or saved leaves the box as it was and is handled.
  bool paste(const ClipboardOffer& offer);

 private:
  static LRESULT CALLBACK subclass_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam, UINT_PTR id, DWORD_PTR self);
  // Saves the bitmap as a new PNG file in folder_; its path, or empty.
  std::filesystem::path save_bitmap(const std::string& dib) const;

  HWND box_;
  WindowServices& window_;
  std::filesystem::path folder_;
};

}  // namespace quillon
