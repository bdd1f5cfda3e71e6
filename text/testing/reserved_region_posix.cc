/*
 * Reserves the region as an anonymous private read-only mapping with no swap reservation. A failed
 * mapping leaves data_ null; otherwise the destructor unmaps it.
 */
#include <sys/mman.h>

#include "text/testing/reserved_region.h"

namespace quillon::testing {

ReservedRegion::ReservedRegion(std::size_t size) : size_(size) {
  void* region = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region != MAP_FAILED) data_ = static_cast<const char*>(region);
}

ReservedRegion::~ReservedRegion() {
  if (data_) munmap(const_cast<char*>(data_), size_);
}

}  // namespace quillon::testing
