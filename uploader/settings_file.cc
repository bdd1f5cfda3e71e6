/*
 * Moves the window's edit box texts to and from the settings section of an ini file, and chooses
 * the default file path. Values pass through encode_value on save and decode_value on load, so a
 * CR LF pair or a double quote in a box is stored as a token. load_edit_boxes fetches every box
 * key in one read_profile_strings call. save_edit_boxes gathers the boxes that are not excluded
 * and writes them with a single write_profile_strings call. An empty path in either function means
 * default_settings_path(), which creates its data folder first, even when only loading.
 */
#include "uploader/settings_file.h"

#include <string>
#include <utility>
#include <vector>

#include "text/primitives.h"
#include "uploader/controls.h"
#include "uploader/profile_ini.h"

namespace quillon {
namespace {

const Text kLineBreak{"\r\n"};
const Text kLineBreakToken{"><br><"};
const Text kQuote{"\""};
const Text kQuoteToken{"#\xD2\xFD\xBA\xC5"};  // #引号

// Replaces line breaks first, then quotes. For example, a"b CR LF cd becomes a, kQuoteToken,
// b><br><cd. Tokens that were already typed are not escaped, so a load decodes them as well.
Text encode_value(const Text& value) {
  return replace_text(replace_text(value, kLineBreak, kLineBreakToken, false), kQuote, kQuoteToken,
                      false);
}

// Undoes encode_value by replacing the tokens in the same order.
Text decode_value(const Text& value) {
  return replace_text(replace_text(value, kLineBreakToken, kLineBreak, false), kQuoteToken, kQuote,
                      false);
}

}  // namespace

Text settings_file() { return text_concat(run_directory(), Text("/config.ini")); }

std::int32_t load_edit_boxes(WindowServices& window, const Text& path) {
  // The empty Text selects the default path.
  const Text file = text_equal(path, Text()) ? default_settings_path() : path;
  const TextList boxes = window.edit_boxes();
  // One read of the file for every box.
  const TextList values = read_profile_strings(kSettingsSection, boxes, file);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // An empty stored value and a missing key both leave the box as it is.
    if (values[i].empty()) continue;
    window.set_field_text(boxes[i], decode_value(values[i]));
  }
  // Returns the number of boxes, not how many were changed.
  return list_size(boxes);
}

std::int32_t save_edit_boxes(WindowServices& window, const Text& path, const Text& exclusions) {
  const Text file = text_equal(path, Text()) ? default_settings_path() : path;
  const TextList boxes = window.edit_boxes();
  std::vector<std::pair<Text, Text>> entries;
  for (const Text& name : boxes) {
    // Whole-name comparison: an excluded box gets no key at all, not an empty one.
    if (!name_not_excluded(exclusions, name)) continue;
    entries.emplace_back(name, encode_value(window.field_text(name)));
  }
  // All boxes in one rewrite of the file: a crash leaves all old or all new.
  if (!entries.empty()) write_profile_strings(kSettingsSection, entries, file);
  return list_size(boxes);
}

bool name_not_excluded(const Text& exclusions, const Text& name) {
  // Every "|"-separated item is compared whole, so a name that only contains an item, or is
  // contained in one, is not excluded.
  for (const Text& item : split_text(exclusions, Text("|"))) {
    if (text_equal(item, name)) return false;
  }
  return true;
}

Text default_settings_path() {
  const Text separator = directory_separator();
  const Text dir = text_concat(run_directory(), separator, Text("data"));
  // A failed creation goes unnoticed here, and the path is returned anyway.
  if (!is_directory(dir)) make_directories(dir);
  return text_concat(dir, separator, Text("setsoft.ini"));
}

Text parent_directory(const Text& path) {
  // A directory is returned unchanged, without a trailing separator.
  if (has_directory_attribute(path)) return path;
  // Keeps the last separator: "/x/y.ini" gives "/x/". A path with no separator, such as
  // "name.ini", gives an empty Text.
  return text_left(path, find_text_reverse(path, directory_separator()));
}

}  // namespace quillon
