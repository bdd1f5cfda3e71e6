#include <windows.h>

#include "text/testing/reserved_region.h"

namespace quillon::testing {

// Committed read-only pages are zero-filled on first read and take no memory
// before it.
ReservedRegion::ReservedRegion(std::size_t size) : size_(size) {
  data_ = static_cast<const char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY));
}

ReservedRegion::~ReservedRegion() {
  if (data_) VirtualFree(const_cast<char*>(data_), 0, MEM_RELEASE);
}

}  // namespace quillon::testing
