/*
 * Keeps the main window's controls in one static table, listed top to bottom. find_control
 * searches that table by name, one entry at a time. edit_box_definition_order is a separate fixed
 * list of edit-box names and does not follow the table's order. centred_origin places the outer
 * window size at the centre of a screen.
 */
#include "shell/control_table.h"

#include <array>

#include "uploader/controls.h"

namespace quillon {
namespace {

// The transparent labels' names, which no other part of the program uses.
const Text kSiteLabel{"\xCD\xB8\xC3\xF7\xB1\xEA\xC7\xA9" "2"};      // 透明标签2
const Text kAccountLabel{"\xCD\xB8\xC3\xF7\xB1\xEA\xC7\xA9" "3"};   // 透明标签3
const Text kPasswordLabel{"\xCD\xB8\xC3\xF7\xB1\xEA\xC7\xA9" "4"};  // 透明标签4
const Text kFileLabel{"\xCD\xB8\xC3\xF7\xB1\xEA\xC7\xA9" "1"};      // 透明标签1

using enum ControlKind;

const std::array<ControlDefinition, 11>& controls() {
  // The table is built on first use and lives until the program ends, so pointers from
  // find_control stay valid. Places are left, top, width, height; only the password box sets
  // password, and only buttons carry a click action.
  static const std::array<ControlDefinition, 11> table{{
      {kSiteLabel, kTransparentLabel, u"网址：", {10, 19, 36, 16}},
      {kSiteBox, kEditBox, u"", {56, 16, 272, 28}},
      {kAccountLabel, kTransparentLabel, u"账号：", {10, 64, 36, 16}},
      {kAccountBox, kEditBox, u"", {56, 58, 272, 28}},
      {kPasswordLabel, kTransparentLabel, u"密码：", {10, 101, 36, 16}},
      {kPasswordBox, kEditBox, u"", {56, 96, 272, 28}, true},
      {kLoginButton, kPushButton, u"登陆", {334, 58, 66, 66}, false, ClickAction::kLogIn},
      {kFileLabel, kTransparentLabel, u"文件：", {10, 157, 36, 16}},
      {kFileBox, kEditBox, u"", {56, 152, 272, 28}},
      {kImageButton, kPushButton, u"图像", {334, 149, 66, 32}, false, ClickAction::kChooseImage},
      {kUploadButton, kPushButton, u"上传", {6, 194, 394, 64}, false, ClickAction::kUpload},
  }};
  return table;
}

}  // namespace

std::span<const ControlDefinition> main_window_controls() { return controls(); }

const ControlDefinition* find_control(const Text& name) {
  for (const ControlDefinition& control : controls()) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

std::span<const Text> edit_box_definition_order() {
  // The table lists site, account, password, file; this list starts with the password box instead.
  static const std::array<Text, 4> order{kPasswordBox, kAccountBox, kSiteBox, kFileBox};
  return order;
}

WindowOrigin centred_origin(int screen_width, int screen_height) {
  // A 1024x768 screen gives ((1024-415)/2, (768-318)/2) = (304, 225).
  return {(screen_width - kWindowOuterWidth) / 2, (screen_height - kWindowOuterHeight) / 2};
}

}  // namespace quillon
