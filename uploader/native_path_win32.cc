// Native paths on Windows: UTF-16, which the wide (W) file functions take
// whatever the machine's ANSI code page is.
#include "uploader/native_path.h"

#include <string>

#include "text/encoders.h"

namespace quillon {

std::filesystem::path native_path(const Text& path) {
  if (path.empty()) return {};
  // Little-endian code units with one terminating zero unit; the terminator
  // is not part of the name.
  const Bytes units = ansi_to_utf16(path);
  std::wstring name(static_cast<std::size_t>(units.size()) / 2, L'\0');
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto low = static_cast<unsigned char>(units.data()[2 * i]);
    const auto high = static_cast<unsigned char>(units.data()[2 * i + 1]);
    name[i] = static_cast<wchar_t>(low | (high << 8));
  }
  while (!name.empty() && name.back() == L'\0') name.pop_back();
  return std::filesystem::path(std::move(name));
}

Text text_from_native_path(const std::filesystem::path& name) {
  const std::wstring& wide = name.native();
  std::string units;
  units.reserve(wide.size() * 2);
  for (const wchar_t unit : wide) {
    units.push_back(static_cast<char>(unit & 0xFF));
    units.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return utf16_to_text(Bytes(std::move(units)), kCodePage936);
}

}  // namespace quillon
