// The flat control skin for Win32 controls: edit boxes get a one-pixel frame
// in rgb(123,158,189), push buttons a gradient face inside the same frame.
#pragma once

#include <windows.h>

namespace quillon {

// The skin's frame colour.
inline constexpr COLORREF kSkinFrameColour = RGB(123, 158, 189);

// Switches the skin on for the calling thread: its edit boxes and push buttons
// that exist now and every one it creates later (those of the file-open
// dialog among them) are drawn flat. Only the first call on a thread does
// anything; the skin is never switched off.
void apply_control_skin();

// True when the control is drawn by the skin.
bool has_control_skin(HWND control);

}  // namespace quillon
