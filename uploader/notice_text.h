// Bounding the text of a notice, so that a reply of any size shows quickly in
// a box that fits the screen.
#pragma once

#include <cstdint>

#include "text/values.h"

namespace quillon {

// Most characters a notice shows.
inline constexpr std::int32_t kNoticeMaxCharacters = 2000;

// The first kNoticeMaxCharacters characters of text followed by "…" (A1 AD)
// when it holds more; text unchanged otherwise. Characters are code page 936
// ones: a byte of 0x80 or above and the byte after it count as one, and the
// cut never splits them. Costs time in the kept part only, whatever the size
// of text.
Text notice_excerpt(const Text& text);

}  // namespace quillon
