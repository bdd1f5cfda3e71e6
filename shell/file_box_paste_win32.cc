/*
 * Subclasses a Win32 edit box so that WM_PASTE goes first through read_clipboard_offer and then
 * through paste. read_clipboard_offer snapshots the clipboard into file paths, a text flag and raw
 * DIB bytes; paste then picks a case. Files win over everything, and a bitmap is used only when
 * there is neither text nor files: save_bitmap decodes it, encodes a PNG and creates a new
 * time-stamped file that is never overwritten. The clipboard stays open only inside
 * read_clipboard_offer, and the helper classes release their handles on every return path.
 */
#include "shell/file_box_paste_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <utility>

#include "shell/dropped_paths_win32.h"
#include "shell/file_dropped.h"
#include "uploader/device_bitmap.h"
#include "uploader/pasted_image.h"
#include "uploader/png_encoder.h"
#include "uploader/unique_handle_win32.h"

namespace quillon {
namespace {

constexpr UINT_PTR kSubclassId = 0x51504153;  // "QPAS"
// Enough for many pastes within one second; beyond that the paste fails.
constexpr int kMaxAttempts = 100;
// Another program may hold the clipboard for a moment.
constexpr int kOpenTries = 20;
// With 20 tries 5 ms apart, a busy clipboard is waited on for about 100 ms before the paste is
// treated as offering nothing.
constexpr DWORD kOpenPauseMs = 5;

// Closes the clipboard when it goes.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    // Stops at the first success; if the last try fails, open_ stays false, so the destructor
    // never closes a clipboard it did not open.
    for (int i = 0; i < kOpenTries && !open_; ++i) {
      open_ = OpenClipboard(owner) != FALSE;
      if (!open_) Sleep(kOpenPauseMs);
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
};

// Unlocks a global memory block when it goes.
class LockedGlobal {
 public:
  // A null handle (no data in that format) skips the lock, so data() is null and size() is zero.
  explicit LockedGlobal(HANDLE memory) : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
  ~LockedGlobal() {
    if (data_ != nullptr) GlobalUnlock(memory_);
  }
  LockedGlobal(const LockedGlobal&) = delete;
  LockedGlobal& operator=(const LockedGlobal&) = delete;
  const char* data() const { return static_cast<const char*>(data_); }
  // GlobalSize may be larger than the bytes the copying program wrote, since the block can be
  // rounded up; the whole block is handed on.
  std::size_t size() const { return data_ != nullptr ? GlobalSize(memory_) : 0; }

 private:
  HANDLE memory_;
  void* data_;
};

std::vector<std::u16string> copied_files() {
  // The handle stays owned by the clipboard; dropped_paths only reads from it.
  auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  if (drop == nullptr) return {};
  return dropped_paths(drop);
}

// The first bitmap format the clipboard lists: the one the copying program
// put there (the system lists the forms it makes from it afterwards).
UINT bitmap_format() {
  // EnumClipboardFormats(0) starts the walk and returns 0 at the end; it only works while the
  // clipboard is open, as it is inside read_clipboard_offer.
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    if (format == CF_DIB || format == CF_DIBV5) return format;
  }
  return 0;
}

std::tm local_time_now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::tm t{};
  // SYSTEMTIME counts years from zero and months from 1, so year Y and month M become Y − 1900 and
  // M − 1 in std::tm.
  t.tm_year = now.wYear - 1900;
  t.tm_mon = now.wMonth - 1;
  t.tm_mday = now.wDay;
  t.tm_hour = now.wHour;
  t.tm_min = now.wMinute;
  t.tm_sec = now.wSecond;
  return t;
}

bool write_all(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a DWORD count, so bytes go out in pieces of at most 1 GiB; a 3 GiB PNG would
    // take three writes.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    // A write that reports zero bytes counts as a failure, so the loop cannot spin without
    // progress.
    if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

ClipboardOffer read_clipboard_offer(HWND owner) {
  ClipboardOffer offer;
  const OpenedClipboard clipboard(owner);
  if (!clipboard.is_open()) return offer;
  // File names are read whenever CF_HDROP is present, even if text or a bitmap sits beside it.
  if (IsClipboardFormatAvailable(CF_HDROP)) offer.files = copied_files();
  // Any of the three text formats counts, since the system can convert among them.
  offer.has_text = IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT) ||
                   IsClipboardFormatAvailable(CF_OEMTEXT);
  // Files or text mean the bitmap is never read, so its possibly large bytes are not copied.
  if (!offer.files.empty() || offer.has_text) return offer;
  if (const UINT format = bitmap_format()) {
    const LockedGlobal bitmap(GetClipboardData(format));
    // The bytes are copied while the block is locked and the clipboard is still open; once both
    // are released, the handle may no longer be valid.
    if (bitmap.data() != nullptr) offer.bitmap.assign(bitmap.data(), bitmap.size());
  }
  return offer;
}

FileBoxPaste::FileBoxPaste(HWND box, WindowServices& window, std::filesystem::path folder)
    : box_(box), window_(window), folder_(std::move(folder)) {
  // this rides along as the subclass reference data and comes back as self in subclass_procedure,
  // so the object must stay at this address while the subclass is installed.
  SetWindowSubclass(box_, subclass_procedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

FileBoxPaste::~FileBoxPaste() {
  // Skipped when the box is already gone, because its WM_NCDESTROY removed the subclass then.
  if (IsWindow(box_)) RemoveWindowSubclass(box_, subclass_procedure, kSubclassId);
}

bool FileBoxPaste::paste(const ClipboardOffer& offer) {
  // Walks from the back so that the last non-empty path wins: 1.png, 2.png and 3.jpg give 3.jpg.
  for (auto it = offer.files.rbegin(); it != offer.files.rend(); ++it) {
    if (it->empty()) continue;
    handle_file_dropped(window_, it->c_str());
    return true;
  }
  // Text (even beside a bitmap), or no bitmap at all, leaves the paste to the edit box.
  if (offer.has_text || offer.bitmap.empty()) return false;
  const std::filesystem::path path = save_bitmap(offer.bitmap);
  if (!path.empty()) {
    // On Windows the native string uses 16-bit wchar_t, so each unit copies straight into char16_t
    // without conversion.
    const std::wstring& wide = path.native();
    const std::u16string text(wide.begin(), wide.end());
    handle_file_dropped(window_, text.c_str());
  }
  // Returns true even when saving failed, so the paste stays handled and the box is left
  // unchanged.
  return true;
}

std::filesystem::path FileBoxPaste::save_bitmap(const std::string& dib) const {
  const auto image = decode_device_bitmap(dib);
  // A bitmap the decoder cannot read, such as a run-length encoded one, gives no image and so an
  // empty path.
  if (!image) return {};
  const std::string png = encode_png(*image);
  if (png.empty()) return {};
  std::error_code error;
  // Makes the pasted-images folder on first need; a file standing at that path makes this fail.
  std::filesystem::create_directories(folder_, error);
  if (error) return {};
  const std::tm now = local_time_now();
  // One timestamp serves every attempt, so the names differ only by the attempt number given to
  // pasted_image_name.
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::filesystem::path path = folder_ / pasted_image_name(now, attempt);
    // CREATE_NEW: a name already taken (by an earlier paste in the same
    // second) is never overwritten.
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      // A taken name moves on to the next attempt; any other failure ends the search with an empty
      // path.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return {};
    }
    const bool written = write_all(file.get(), png);
    // Closes the file before its path is returned or the file is deleted after a failed write.
    file.reset();
    if (written) return path;
    DeleteFileW(path.c_str());
    return {};
  }
  return {};
}

LRESULT CALLBACK FileBoxPaste::subclass_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  if (message == WM_PASTE) {
    // No exception may leave a window procedure: a paste that fails on the
    // way (out of memory) does nothing.
    try {
      auto* paste = reinterpret_cast<FileBoxPaste*>(self);
      // A handled paste returns 0 without calling DefSubclassProc, so the edit box never inserts
      // clipboard text itself.
      if (paste->paste(read_clipboard_offer(window))) return 0;
    } catch (...) {
      return 0;
    }
  }
  // Every other message, and any paste that was not handled, goes on to the edit box.
  const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  // A box being destroyed takes the watch with it.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, subclass_procedure, kSubclassId);
  return result;
}

}  // namespace quillon
