// The drop callback that the main window gives its drop target, the same on
// every platform: it goes through the window services only.
#pragma once

#include "uploader/window_services.h"

namespace quillon {

// Sets 编辑框文件 of window to path (NUL-terminated UTF-16), keeping every
// character, also those that code page 936 cannot hold. Does nothing when
// window has no such box.
void handle_file_dropped(WindowServices& window, const char16_t* path);

}  // namespace quillon
