#include "uploader/profile_ini.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/ascii.h"
#include "text/primitives.h"
#include "uploader/ini_file.h"

namespace quillon {
namespace {

// Bytes up to 0x20 (blank, tab, CR, LF and the zero bytes of a freshly sized
// file) are never part of a name.
bool is_filler(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view skip_leading_filler(std::string_view s) {
  while (!s.empty() && is_filler(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim_filler(std::string_view s) {
  s = skip_leading_filler(s);
  while (!s.empty() && is_filler(s.back())) s.remove_suffix(1);
  return s;
}

bool is_lead_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}

// Section and key names match with ASCII letters folded, as the Windows
// profile functions compare them. A double-byte character is compared whole and
// exactly, so a trail byte that happens to be a letter is never folded.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (is_lead_byte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (ascii_to_lower(a[i]) != ascii_to_lower(b[i])) return false;
  }
  return true;
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;
  // Offsets of the value in the whole file (keys only).
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
  // Offset just past the line's LF, or the file's end for an unterminated last line.
  std::size_t end = 0;
};

// Takes apart the line that starts at offset begin of data.
ParsedLine parse_line(std::string_view data, std::size_t begin) {
  ParsedLine line;
  const std::size_t lf = data.find('\n', begin);
  line.end = lf == std::string_view::npos ? data.size() : lf + 1;
  std::size_t content_end = lf == std::string_view::npos ? data.size() : lf;
  if (content_end > begin && data[content_end - 1] == '\r') --content_end;

  const std::string_view raw = data.substr(begin, content_end - begin);
  const std::string_view content = skip_leading_filler(raw);
  if (content.empty() || content.front() == ';') return line;
  if (content.front() == '[') {
    const std::size_t close = content.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = LineKind::kSection;
    line.name = trim_filler(content.substr(1, close - 1));
    return line;
  }
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return line;
  line.name = trim_filler(content.substr(0, eq));
  if (line.name.empty()) return line;
  line.kind = LineKind::kKey;
  const std::size_t content_offset = content_end - content.size();
  line.value_begin = content_offset + eq + 1;
  line.value_end = content_end;
  return line;
}

bool has_line_break(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

// The file with key in section set to value; keeps every other byte.
std::string with_value(const std::string& data, std::string_view section, std::string_view key,
                       std::string_view value) {
  const std::string_view view(data);
  bool in_section = false;
  bool section_found = false;
  std::size_t insert_at = 0;
  for (std::size_t at = 0; at < view.size();) {
    const ParsedLine line = parse_line(view, at);
    if (line.kind == LineKind::kSection) {
      if (in_section) break;  // the first matching section ends here
      if (!section_found && same_name(line.name, section)) {
        in_section = true;
        section_found = true;
        insert_at = line.end;
      }
    } else if (line.kind == LineKind::kKey && in_section) {
      if (same_name(line.name, key)) {
        std::string result = data;
        result.replace(line.value_begin, line.value_end - line.value_begin, value);
        return result;
      }
      insert_at = line.end;
    }
    at = line.end;
  }

  std::string result;
  if (section_found) {
    result = data.substr(0, insert_at);
    if (!result.empty() && result.back() != '\n') result += "\r\n";
    result.append(key).append("=").append(value).append("\r\n");
    result.append(data, insert_at);
    return result;
  }
  // A new section goes at the end. An unterminated last line gets its line
  // break first, unless it is nothing but the zero bytes of a freshly sized
  // file: those stay a blank head in front of the section line.
  result = data;
  const std::size_t last_lf = view.rfind('\n');
  const std::string_view tail = view.substr(last_lf == std::string_view::npos ? 0 : last_lf + 1);
  if (tail.find_first_not_of('\0') != std::string_view::npos) result += "\r\n";
  result.append("[").append(section).append("]\r\n");
  result.append(key).append("=").append(value).append("\r\n");
  return result;
}

std::mutex& writer_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A key as the reader and writer take it: leading filler skipped.
std::string_view wanted_name(const Text& name) { return skip_leading_filler(name.view()); }

// True when section and key can be written on one line and read back as
// themselves, and value holds no line break.
bool writable_entry(std::string_view section, std::string_view key, std::string_view value) {
  return !section.empty() && !key.empty() && !has_line_break(section) &&
         section.find(']') == std::string_view::npos && !has_line_break(key) &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
         !has_line_break(value);
}

}  // namespace

TextList read_profile_strings(const Text& section, const TextList& keys, const Text& path) {
  TextList values(keys.size());
  const std::string_view wanted_section = wanted_name(section);
  const std::string_view file = skip_leading_filler(path.view());
  if (wanted_section.empty() || file.empty() || keys.empty()) return values;

  const std::optional<std::string> data = read_ini_file(Text(file));
  if (!data) return values;
  std::vector<bool> found(keys.size(), false);
  std::size_t left = 0;
  for (const Text& key : keys) left += wanted_name(key).empty() ? 0 : 1;
  const std::string_view view(*data);
  bool in_section = false;
  // Only the first section of the name counts, and in it the first line of
  // each key: the file is walked once, whatever the number of keys.
  for (std::size_t at = 0; at < view.size() && left > 0;) {
    const ParsedLine line = parse_line(view, at);
    if (line.kind == LineKind::kSection) {
      if (in_section) break;
      in_section = same_name(line.name, wanted_section);
    } else if (line.kind == LineKind::kKey && in_section) {
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string_view key = wanted_name(keys[k]);
        if (found[k] || key.empty() || !same_name(line.name, key)) continue;
        const std::size_t length =
            std::min<std::size_t>(line.value_end - line.value_begin, kMaxProfileValue);
        values[k] = Text(view.substr(line.value_begin, length));
        found[k] = true;
        --left;
      }
    }
    at = line.end;
  }
  return values;
}

Text read_profile_string(const Text& section, const Text& key, const Text& path) {
  return read_profile_strings(section, TextList{key}, path).front();
}

bool write_profile_strings(const Text& section, const std::vector<std::pair<Text, Text>>& entries,
                           const Text& path) {
  const std::string_view wanted_section = wanted_name(section);
  const std::string_view file = skip_leading_filler(path.view());
  if (file.empty()) return false;
  // What cannot be written on one line, or would read back as something else,
  // is refused rather than written broken; the other entries are written.
  std::vector<std::pair<std::string_view, std::string_view>> writable;
  for (const auto& [key, value] : entries) {
    const std::string_view wanted_key = wanted_name(key);
    if (writable_entry(wanted_section, wanted_key, value.view())) {
      writable.emplace_back(trim_filler(wanted_key), value.view());
    }
  }
  if (writable.empty()) return false;

  // Read, change and replace under one lock, so that two writers in this
  // process never base their files on the same old content.
  const std::lock_guard<std::mutex> lock(writer_mutex());
  return rewrite_ini_file(Text(file), [&](const std::string& old_content) {
    std::string data = old_content;
    for (const auto& [key, value] : writable) {
      data = with_value(data, trim_filler(wanted_section), key, value);
    }
    return std::optional<std::string>(std::move(data));
  });
}

bool write_profile_string(const Text& section, const Text& key, const Text& value,
                          const Text& path) {
  return write_profile_strings(section, {{key, value}}, path);
}

}  // namespace quillon
