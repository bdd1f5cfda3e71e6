// Files into the real Windows main window: drops (WM_DROPFILES carrying drop
// handles made as the shell makes them) over every control and the
// background, and pastes into the file box, read back through the window's
// own services, as the login and the upload read them.
#include "shell/file_input_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/control_table.h"
#include "shell/main_window_win32.h"
#include "shell/testing/win32_clipboard_data.h"
#include "uploader/controls.h"

namespace quillon {
namespace {

struct NoActions : WindowActions {
  void created(WindowServices&) override {}
  void log_in_clicked(WindowServices&) override {}
  void upload_clicked(WindowServices&) override {}
};

struct CancellingChooser : FileChooser {
  std::optional<std::u16string> choose(HWND, const DialogSettings&) override { return std::nullopt; }
};

// Sends a drop of paths to window as the shell does.
void drop_onto(HWND window, const std::vector<std::wstring>& paths) {
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(testing::make_drop_handle(paths)), 0);
}

class FileInputWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    pasted = std::filesystem::temp_directory_path() /
             (L"quillon-input-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64())) /
             L"pasted";
    input = std::make_unique<FileInput>(pasted);
    MainWindowOptions options;
    options.actions = &actions;
    options.file_chooser = &chooser;
    options.attach_drop_target = [this](MainWindow& window) { input->attach(window); };
    main = MainWindow::create(options);
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    input.reset();
    main.reset();
    std::error_code ignored;
    std::filesystem::remove_all(pasted.parent_path(), ignored);
  }

  std::wstring file_box_path() { return main->services().field_native_path(kFileBox).wstring(); }

  NoActions actions;
  CancellingChooser chooser;
  std::filesystem::path pasted;
  std::unique_ptr<FileInput> input;
  std::unique_ptr<MainWindow> main;
};

TEST_F(FileInputWin32, AFileDroppedAnywhereOnTheWindowFillsTheFileBox) {
  struct Place {
    std::string name;
    HWND window;
  };
  std::vector<Place> places = {{"background", main->window()},
                               {"status bar", main->control(kStatusBar)}};
  for (const ControlDefinition& control : main_window_controls()) {
    places.push_back({control.name.str(), main->control(control.name)});
  }
  int n = 0;
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    ASSERT_NE(place.window, nullptr);
    const std::wstring path = L"C:\\pictures\\" + std::to_wstring(++n) + L".png";
    drop_onto(place.window, {path});
    EXPECT_EQ(file_box_path(), path);
  }
}

TEST_F(FileInputWin32, TheLastFileWinsAndEveryPathArrivesWhole) {
  const std::wstring long_path = L"C:\\" + std::wstring(250, L'a') + L"\\" + std::wstring(300, L'b') + L".png";
  struct {
    const char* name;
    std::vector<std::wstring> paths;
    std::wstring native;
    std::string text;  // 编辑框文件 as code page 936, as field_text reads it
  } cases[] = {
      {"three files", {L"C:\\1.png", L"C:\\2.png", L"C:\\3.png"}, L"C:\\3.png", "C:\\3.png"},
      {"a path of 555 characters", {long_path}, long_path,
       "C:\\" + std::string(250, 'a') + "\\" + std::string(300, 'b') + ".png"},
      // 图 is in code page 936; the Thai letter is not, and reads as "?" there.
      {"outside code page 936", {L"C:\\\u56FE\u0E01.png"}, L"C:\\\u56FE\u0E01.png",
       "C:\\\xCD\xBC?.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drop_onto(main->control(kFileBox), c.paths);
    EXPECT_EQ(file_box_path(), c.native);
    EXPECT_EQ(main->services().field_text(kFileBox).str(), c.text);
  }
}

TEST_F(FileInputWin32, PastingIntoTheFileBoxTakesFilesAndPictures) {
  HWND box = main->control(kFileBox);
  // A 1 × 1 bitmap, 24 bits.
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const std::string dib =
      std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string("\x10\x20\x30\x00", 4);
  struct {
    const char* name;
    UINT format;
    HANDLE data;
  } cases[] = {
      {"copied files", CF_HDROP, testing::make_drop_handle({L"C:\\a.png", L"C:\\\uD55C.png"})},
      {"a picture", CF_DIB, testing::make_global(dib)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenClipboard(main->window()));
    EmptyClipboard();
    SetClipboardData(c.format, c.data);
    CloseClipboard();
    SendMessageW(box, WM_PASTE, 0, 0);
  }
  // The picture came last: its file, in the pasted folder, fills the box.
  const std::filesystem::path path(file_box_path());
  EXPECT_EQ(path.parent_path(), pasted);
  EXPECT_EQ(path.extension(), L".png");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST_F(FileInputWin32, OnceReleasedTheWindowRefusesDrops) {
  HWND window = main->window();
  EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  input.reset();
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  EXPECT_EQ(GetWindowLongPtrW(main->control(kFileBox), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  // The window still answers as before.
  SetWindowTextW(main->control(kFileBox), L"typed");
  EXPECT_EQ(file_box_path(), L"typed");
}

TEST(ProgramPastedFolder, IsBesideTheProgram) {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  EXPECT_EQ(program_pasted_folder(), std::filesystem::path(self).parent_path() / L"pasted");
}

}  // namespace
}  // namespace quillon
