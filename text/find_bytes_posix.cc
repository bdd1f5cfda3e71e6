// glibc's memmem: two-way search, linear in the worst case.
#include <cstring>

#include "text/internal/find_bytes.h"

namespace quillon::detail {

const char* find_bytes(const char* hay, std::size_t n, const char* needle, std::size_t m) {
  return static_cast<const char*>(memmem(hay, n, needle, m));
}

}  // namespace quillon::detail
