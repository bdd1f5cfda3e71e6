// ASCII case folding and case-insensitive comparison of single-byte data
// (header names, ini names, protocol tokens). Only A-Z and a-z fold; every
// other byte compares exactly. These work byte by byte and know nothing of
// double-byte characters: a trail byte in the letter range folds like a
// letter, so code page 936 text must skip trail bytes itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillon {

// True for A-Z and a-z.
constexpr bool ascii_is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A-Z lowered to a-z; every other byte unchanged.
constexpr unsigned char ascii_to_lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr char ascii_to_lower(char c) {
  return static_cast<char>(ascii_to_lower(static_cast<unsigned char>(c)));
}

// True when a and b have the same length and the same bytes with ASCII
// letters folded ("Content-Length" equals "content-length").
constexpr bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_to_lower(a[i]) != ascii_to_lower(b[i])) return false;
  }
  return true;
}

// True when text begins with prefix, ASCII letters folded; an empty prefix
// begins every text.
constexpr bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace quillon
