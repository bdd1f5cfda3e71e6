// The system's file-open dialog behind SystemFileChooser, driven as a user
// would: a file name typed and OK pressed, or Cancel. The dialog starts where
// and with the filter the settings say, gives the full path, and leaves the
// process's current directory at the chosen file's folder.
#include "shell/open_dialog_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "shell/testing/own_window_win32.h"

namespace quillon {
namespace {

// Control ids of the system's open dialog: the file name box and the file
// type list.
constexpr int kFileNameBox = 0x47C;  // cmb13
constexpr int kFileNameEdit = 0x480;  // edt1, in older dialogs
constexpr int kFileTypeList = 0x470;  // cmb1

// What the user does once the dialog is up; runs from a timer on this thread
// while the dialog's own loop runs.
std::function<void(HWND dialog)> user;
int ticks = 0;
std::wstring file_type_shown;

void CALLBACK act(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = testing::find_own_window(L"#32770");
  if (dialog == nullptr || !IsWindowVisible(dialog)) {
    if (++ticks > 300) KillTimer(nullptr, timer);  // 30 s: give up, the test fails
    return;
  }
  KillTimer(nullptr, timer);
  wchar_t shown[128] = {};
  GetDlgItemTextW(dialog, kFileTypeList, shown, 128);
  file_type_shown = shown;
  user(dialog);
}

std::optional<std::u16string> choose_as_user(const DialogSettings& settings,
                                             std::function<void(HWND)> what_user_does) {
  user = std::move(what_user_does);
  ticks = 0;
  file_type_shown.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &act);
  SystemFileChooser chooser;
  std::optional<std::u16string> chosen = chooser.choose(nullptr, settings);
  KillTimer(nullptr, timer);
  return chosen;
}

void type_and_open(HWND dialog, const std::wstring& name) {
  if (GetDlgItem(dialog, kFileNameBox) != nullptr) {
    SetDlgItemTextW(dialog, kFileNameBox, name.c_str());
  } else {
    SetDlgItemTextW(dialog, kFileNameEdit, name.c_str());
  }
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

class SystemFileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    folder = std::filesystem::path(base) / ("quillon-dialog-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder / "pictures");
    std::ofstream(folder / "pictures" / "a.png") << "png";
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    std::filesystem::current_path(folder.parent_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

TEST_F(SystemFileChooserTest, TypedFullPathComesBackWhole) {
  const std::filesystem::path picture = folder / "pictures" / "a.png";
  const std::optional<std::u16string> chosen = choose_as_user(
      {}, [&](HWND dialog) { type_and_open(dialog, picture.wstring()); });
  ASSERT_TRUE(chosen.has_value());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(*chosen), picture));
  EXPECT_TRUE(std::filesystem::path(*chosen).is_absolute());
}

TEST_F(SystemFileChooserTest, StartsInTheInitialDirectoryWithTheImageFilterAndStaysThere) {
  DialogSettings settings;
  settings.filter = kImageFilterText;
  settings.initial_directory = (folder / "pictures").u16string();
  const std::optional<std::u16string> chosen =
      choose_as_user(settings, [](HWND dialog) { type_and_open(dialog, L"a.png"); });
  EXPECT_EQ(file_type_shown, L"图像文件");
  ASSERT_TRUE(chosen.has_value());
  // A bare name is taken in the initial directory.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(*chosen),
                                          folder / "pictures" / "a.png"));
  // Not restored: the process is left in the chosen file's folder.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder / "pictures"))
      << std::filesystem::current_path();
}

TEST_F(SystemFileChooserTest, CancelGivesNothing) {
  DialogSettings settings;
  settings.file_name = (folder / "pictures" / "a.png").u16string();
  EXPECT_FALSE(choose_as_user(settings, [](HWND dialog) {
                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
               }).has_value());
}

}  // namespace
}  // namespace quillon
