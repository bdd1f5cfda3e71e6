// The Windows C runtime has no memmem. Boyer-Moore with the good-suffix rule
// makes at most about 3n comparisons before the first match, so adversarial
// text costs no more than ordinary text.
#include <algorithm>
#include <cstring>
#include <functional>

#include "text/internal/find_bytes.h"

namespace quillon::detail {

const char* find_bytes(const char* hay, std::size_t n, const char* needle, std::size_t m) {
  if (m == 0) return hay;
  if (m > n) return nullptr;
  if (m == 1) return static_cast<const char*>(std::memchr(hay, needle[0], n));
  const char* end = hay + n;
  const char* hit = std::search(hay, end, std::boyer_moore_searcher(needle, needle + m));
  return hit == end ? nullptr : hit;
}

}  // namespace quillon::detail
