// The main window's frame and controls as plain values, so that every window
// toolkit builds the same window: each control's name, kind, start text, place
// and size, the status bar's panes and the order of the edit boxes.
#pragma once

#include <span>
#include <string_view>

#include "text/values.h"

namespace quillon {

inline constexpr std::u16string_view kWindowTitle = u"Quillon";
// Outer size of the main window, frame included.
inline constexpr int kWindowOuterWidth = 415;
inline constexpr int kWindowOuterHeight = 318;

enum class ControlKind { kTransparentLabel, kEditBox, kPushButton };
// What a click on a push button runs.
enum class ClickAction { kNone, kLogIn, kChooseImage, kUpload };

// Left, top within the window's client area; width, height.
struct ControlPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ControlPlace&, const ControlPlace&) = default;
};

struct ControlDefinition {
  Text name;  // the control name, code page 936
  ControlKind kind;
  std::u16string_view start_text;  // empty for the edit boxes
  ControlPlace place;
  bool password = false;  // edit box showing kPasswordMask for each character
  ClickAction click = ClickAction::kNone;
};

// Every control except the status bar, in the order the window shows them
// from top to bottom (the order of keyboard focus).
std::span<const ControlDefinition> main_window_controls();
// The control of that name; null for an unknown name or the status bar.
const ControlDefinition* find_control(const Text& name);

// The edit boxes in the window's definition order, which the settings file
// and edit_boxes follow: 编辑框密码, 编辑框用户名, 编辑框网址, 编辑框文件.
std::span<const Text> edit_box_definition_order();

inline constexpr char16_t kPasswordMask = u'*';

// The status bar: pane 0 ends 50 pixels from the bar's left edge and holds the
// fixed text; pane 1 (the message pane) takes the rest of the width.
inline constexpr int kStatePaneRight = 50;
inline constexpr std::u16string_view kStatePaneText = u"状态：";

// Where the window goes on a screen of that size: centred, by integer
// division, (screen - outer size) / 2 (negative on a screen smaller than the
// window).
struct WindowOrigin {
  int left = 0;
  int top = 0;
  friend bool operator==(const WindowOrigin&, const WindowOrigin&) = default;
};
WindowOrigin centred_origin(int screen_width, int screen_height);

}  // namespace quillon
