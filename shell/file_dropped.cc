/*
 * Puts a dropped path into the window's file box when the window has one.
 */
#include "shell/file_dropped.h"

#include "uploader/controls.h"

namespace quillon {

void handle_file_dropped(WindowServices& window, const char16_t* path) {
  if (FieldWindow* box = window.field_window(kFileBox)) box->set_wide_text(path);
}

}  // namespace quillon
