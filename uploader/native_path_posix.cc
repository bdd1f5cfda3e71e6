// Native paths on POSIX systems: UTF-8 bytes.
#include "uploader/native_path.h"

#include "text/encoders.h"

namespace quillon {

std::filesystem::path native_path(const Text& path) {
  if (path.empty()) return {};
  return std::filesystem::path(utf16_to_multibyte(ansi_to_utf16(path), kCodePageUtf8).str());
}

Text text_from_native_path(const std::filesystem::path& name) {
  return utf8_to_ansi(Text(name.native()));
}

}  // namespace quillon
