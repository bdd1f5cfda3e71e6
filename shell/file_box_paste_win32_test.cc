// Pasting into the file box of a real Win32 window through the real
// clipboard: bitmaps become PNG files in the pasted folder, copied files give
// the last path, text stays text.
#include "shell/file_box_paste_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/testing/edit_box_services_win32.h"
#include "shell/testing/win32_clipboard_data.h"
#include "uploader/testing/png_reader.h"

namespace quillon {
namespace {

using testing::window_text;

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder() {
    // Process id, tick count and a per-process counter together keep apart two folders made within
    // the same tick.
    path_ = std::filesystem::temp_directory_path() /
            (L"quillon-paste-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++count_));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Inline static, so each TempFolder in the process takes the next number.
  static inline int count_ = 0;
  std::filesystem::path path_;
};

// A window holding one edit box, the file box.
class BoxWindow {
 public:
  BoxWindow() {
    // The STATIC window serves only as the box's parent and as the clipboard owner; it is never
    // shown.
    window = CreateWindowExW(0, L"STATIC", L"paste", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    // This is the file box itself; the fixture's FileBoxPaste subclasses it, so a WM_PASTE sent
    // here runs the code under test.
    box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 250, 24,
                          window, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the parent destroys the box too, and the box's WM_NCDESTROY removes the subclass.
  ~BoxWindow() { DestroyWindow(window); }
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;
  HWND window, box;
};

// Puts items (format, global memory) on the clipboard, opened for owner.
// Waits a bounded time for another program to let go of the clipboard.
bool put_on_clipboard(HWND owner, const std::vector<std::pair<UINT, HANDLE>>& items) {
  bool open = false;
  // Up to 200 tries 10 ms apart, about two seconds, since another program may be holding the
  // clipboard.
  for (int i = 0; i < 200 && !(open = OpenClipboard(owner) != FALSE); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!open) return false;
  EmptyClipboard();
  bool all = true;
  // Every item is offered even after one fails, and the result is true only if all were accepted;
  // the clipboard takes ownership of each handle it accepts.
  for (const auto& [format, memory] : items) all = SetClipboardData(format, memory) != nullptr && all;
  CloseClipboard();
  return all;
}

HANDLE unicode_text(const std::wstring& text) {
  // The size is in bytes and includes the terminating null: a 3-character string gives 8 bytes.
  return testing::make_global(
      std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)));
}

// A 2 × 2 bitmap, 24 bits, bottom-up: red, green over blue, white.
std::string bitmap_24() {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 2;
  // A positive height means the rows are stored from the bottom up.
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  std::string dib(reinterpret_cast<const char*>(&header), sizeof header);
  // Each 2-pixel row is 6 bytes of colour, padded to 8 because DIB rows are aligned to 4 bytes.
  dib += std::string("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);  // blue, white, padding
  dib += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // red, green, padding
  return dib;
}

// A 2 × 1 bitmap with a version 5 header, 32 bits with alpha, top-down.
std::string bitmap_v5_alpha() {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = 2;
  header.bV5Height = -1;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  // BI_BITFIELDS together with the four masks tells the decoder where each channel, alpha
  // included, lies in the 32-bit pixel.
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  std::string dib(reinterpret_cast<const char*>(&header), sizeof header);
  dib += std::string("\x30\x20\x10\x80\x00\x00\xFF\xFF", 8);  // half-clear grey, opaque red
  return dib;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error_code form gives an empty list for a missing folder instead of throwing, which the
  // tests rely on when no bitmap was ever saved.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
  return files;
}

class FileBoxPasteWin32 : public ::testing::Test {
 protected:
  TempFolder temp;
  // Not created here; the folder appears only when a bitmap paste needs it.
  std::filesystem::path pasted = temp.path() / L"pasted";
  BoxWindow w;
  testing::EditBoxServices services{w.box};
  // Declared last so that it is destroyed first, before the services and the window it watches.
  FileBoxPaste paste{w.box, services, pasted};
};

TEST_F(FileBoxPasteWin32, ABitmapAloneIsSavedAsAPngWhosePathFillsTheBox) {
  struct {
    const char* name;
    UINT format;
    std::string dib;
    // Expected pixels read back from the saved PNG, four bytes per pixel.
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {"CF_DIB", CF_DIB, bitmap_24(), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
      {"CF_DIBV5 with alpha", CF_DIBV5, bitmap_v5_alpha(), {16, 32, 48, 128, 255, 0, 0, 255}},
  };
  // A date-and-time name with an optional numbered suffix, matching the names the saved files
  // take.
  const std::wregex pasted_name(LR"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.png)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(put_on_clipboard(w.window, {{c.format, testing::make_global(c.dib)}}));
    // SendMessageW runs the subclass procedure synchronously, so the box's text can be read right
    // after.
    SendMessageW(w.box, WM_PASTE, 0, 0);
    const std::filesystem::path path(window_text(w.box));
    EXPECT_EQ(path.parent_path(), pasted);
    EXPECT_TRUE(std::regex_match(path.filename().wstring(), pasted_name));
    const auto png = testing::read_png(read_file(path));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->image.pixels, c.pixels);
  }
  // Both cases save into the same folder, one file each.
  EXPECT_EQ(files_in(pasted).size(), 2u);
}

TEST_F(FileBoxPasteWin32, PastesInTheSameSecondGetNamesOfTheirOwn) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < 3; ++i) {
    // Three quick pastes are likely to fall in the same second, so CREATE_NEW pushes the later
    // ones on to the next attempt numbers.
    ASSERT_TRUE(put_on_clipboard(w.window, {{CF_DIB, testing::make_global(bitmap_24())}}));
    SendMessageW(w.box, WM_PASTE, 0, 0);
    paths.push_back(window_text(w.box));
  }
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_NE(paths[1], paths[2]);
  EXPECT_NE(paths[0], paths[2]);
  EXPECT_EQ(files_in(pasted).size(), 3u);
}

TEST_F(FileBoxPasteWin32, CopiedFilesGiveTheLastPath) {
  // Checks that paths pass through as UTF-16 with no narrowing to a code page.
  const std::wstring outside_936 = L"C:\\\U0001F600\uD55C.png";
  struct {
    const char* name;
    std::vector<std::wstring> files;
    std::wstring expect;
  } cases[] = {
      {"one file", {L"C:\\pictures\\a.png"}, L"C:\\pictures\\a.png"},
      {"three files", {L"C:\\1.png", L"C:\\2.png", L"D:\\3.jpg"}, L"D:\\3.jpg"},
      {"outside code page 936", {L"C:\\a.png", outside_936}, outside_936},
      {"long path", {L"C:\\" + std::wstring(600, L'z') + L".png"}, L"C:\\" + std::wstring(600, L'z') + L".png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files copied with a picture of them, as some file managers do.
    ASSERT_TRUE(put_on_clipboard(w.window, {{CF_HDROP, testing::make_drop_handle(c.files)},
                                            {CF_DIB, testing::make_global(bitmap_24())}}));
    // The bitmap beside the files is ignored: the path fills the box and no PNG is written, as the
    // check after the loop confirms.
    SendMessageW(w.box, WM_PASTE, 0, 0);
    EXPECT_EQ(window_text(w.box), c.expect);
  }
  EXPECT_TRUE(files_in(pasted).empty());
}

TEST_F(FileBoxPasteWin32, TextPastesAsText) {
  struct {
    const char* name;
    bool with_bitmap;
  } cases[] = {{"text alone", false}, {"text beside a bitmap", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first so the pasted text is the box's whole content rather than being added to the
    // previous case's.
    SetWindowTextW(w.box, L"");
    std::vector<std::pair<UINT, HANDLE>> items = {{CF_UNICODETEXT, unicode_text(L"C:\\typed \u56FE.png")}};
    if (c.with_bitmap) items.emplace_back(CF_DIB, testing::make_global(bitmap_24()));
    ASSERT_TRUE(put_on_clipboard(w.window, items));
    SendMessageW(w.box, WM_PASTE, 0, 0);
    EXPECT_EQ(window_text(w.box), L"C:\\typed \u56FE.png");
  }
  EXPECT_TRUE(files_in(pasted).empty());
}

TEST_F(FileBoxPasteWin32, TheKeysPasteAsTheMenuDoes) {
  // Ctrl+V reaches the box as the character 0x16.
  ASSERT_TRUE(put_on_clipboard(w.window, {{CF_HDROP, testing::make_drop_handle({L"C:\\k.png"})}}));
  // The edit control handles this character by pasting, which reaches the subclass as WM_PASTE
  // just as the menu's paste does.
  SendMessageW(w.box, WM_CHAR, 0x16, 0);
  EXPECT_EQ(window_text(w.box), L"C:\\k.png");
}

TEST_F(FileBoxPasteWin32, ABitmapThatCannotBeReadLeavesTheBoxAsItWas) {
  std::string run_length = bitmap_24();
  // Offset 16 in BITMAPINFOHEADER is biCompression, and BI_RLE8 fits in its low byte; the decoder
  // refuses that compression.
  run_length[16] = BI_RLE8;
  SetWindowTextW(w.box, L"before");
  ASSERT_TRUE(put_on_clipboard(w.window, {{CF_DIB, testing::make_global(run_length)}}));
  SendMessageW(w.box, WM_PASTE, 0, 0);
  // The paste still counts as handled, so the box neither changes nor receives anything from the
  // bitmap.
  EXPECT_EQ(window_text(w.box), L"before");
  EXPECT_TRUE(files_in(pasted).empty());
}

TEST_F(FileBoxPasteWin32, AFolderThatCannotBeMadeLeavesTheBoxAsItWas) {
  // A file stands where the folder would go.
  std::ofstream(pasted) << "not a folder";
  SetWindowTextW(w.box, L"before");
  ASSERT_TRUE(put_on_clipboard(w.window, {{CF_DIB, testing::make_global(bitmap_24())}}));
  SendMessageW(w.box, WM_PASTE, 0, 0);
  EXPECT_EQ(window_text(w.box), L"before");
}

}  // namespace
}  // namespace quillon
