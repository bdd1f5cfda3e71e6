// The first occurrence of one byte run inside another, in time linear in their
// lengths: the C library's memmem where it has one, a Boyer-Moore search
// elsewhere. Internal to the text toolkit.
#pragma once

#include <cstddef>

namespace quillon::detail {

// Pointer to the first occurrence of needle[0, m) in hay[0, n); null when there
// is none. An empty needle is found at hay.
const char* find_bytes(const char* hay, std::size_t n, const char* needle, std::size_t m);

}  // namespace quillon::detail
