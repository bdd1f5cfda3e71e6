/*
 * Computes the open dialog's settings as plain UTF-16 values. After a choice, the next opening
 * gets the image filter, the chosen path, and the current directory if its code page 936 form fits
 * a 260-byte buffer. A "|"-joined filter is split into description and pattern pairs, or turned
 * into the NUL-separated form the system dialog takes.
 */
#include "shell/open_dialog_state.h"

#include <string>

#include "text/encoders.h"
#include "text/values.h"

namespace quillon {
namespace {

// The directory read into a 260-byte buffer in code page 936: it must fit
// with its NUL, else nothing is read.
constexpr std::size_t kDirectoryBufferBytes = 260;

bool fits_directory_buffer(std::u16string_view directory) {
  if (directory.empty()) return true;
  std::string units;
  units.reserve(directory.size() * 2);
  for (char16_t unit : directory) {
    // Lays each unit out low byte first, giving the UTF-16LE bytes that utf16_to_multibyte is
    // handed.
    units.push_back(static_cast<char>(unit & 0xFF));
    units.push_back(static_cast<char>(unit >> 8));
  }
  const Bytes narrow = utf16_to_multibyte(Bytes(std::move(units)), kCodePage936);
  // The plus one is for the NUL. 259 ASCII bytes fit and 260 do not; 129 two-byte Chinese
  // characters and one letter make 259, which fits.
  return static_cast<std::size_t>(narrow.size()) + 1 <= kDirectoryBufferBytes;
}

}  // namespace

DialogSettings settings_after_choice(const DialogSettings& before, std::u16string_view chosen_path,
                                     std::u16string_view current_directory) {
  DialogSettings after = before;
  after.initial_directory =
      fits_directory_buffer(current_directory) ? std::u16string(current_directory) : u"";
  after.filter = kImageFilterText;
  after.file_name = chosen_path;
  return after;
}

std::vector<FilterPair> filter_pairs(std::u16string_view filter) {
  std::vector<std::u16string_view> parts;
  while (true) {
    const std::size_t bar = filter.find(u'|');
    // With no bar left, npos takes the rest of the text, so a trailing "|" yields a final empty
    // part.
    parts.push_back(filter.substr(0, bar));
    if (bar == std::u16string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }
  std::vector<FilterPair> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    // "A|*.a||B|*.b" splits into A, *.a, "", B, *.b; the empty third part stops the list before B.
    if (parts[i].empty() || parts[i + 1].empty()) break;
    pairs.push_back({std::u16string(parts[i]), std::u16string(parts[i + 1])});
  }
  return pairs;
}

std::u16string system_filter(std::u16string_view filter) {
  if (filter.empty()) return {};
  std::u16string joined(filter);
  if (!joined.ends_with(u"||")) joined += u"||";
  for (char16_t& unit : joined) {
    if (unit == u'|') unit = u'\0';
  }
  return joined;
}

}  // namespace quillon
