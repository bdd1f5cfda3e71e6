// A read-only region of address space that is reserved but never touched, for
// tests that hand over views too large to copy: the pages cost no memory until
// they are read, and then read as zero.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillon::testing {

class ReservedRegion {
 public:
  // Reserves size bytes; view() is empty when the system refuses.
  explicit ReservedRegion(std::size_t size);
  ~ReservedRegion();
  ReservedRegion(const ReservedRegion&) = delete;
  ReservedRegion& operator=(const ReservedRegion&) = delete;

  std::string_view view() const { return {data_, data_ ? size_ : 0}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quillon::testing
