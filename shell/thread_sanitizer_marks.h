// Tells ThreadSanitizer about a hand-over between threads that it cannot see:
// one that synchronises inside a library built without the sanitizer (Qt).
// release(token) on one thread happens before a later acquire(token) on
// another. Without the sanitizer both do nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QUILLON_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLON_THREAD_SANITIZER 1
#endif
#endif

#ifdef QUILLON_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace quillon::tsan {

inline void release([[maybe_unused]] const void* token) {
#ifdef QUILLON_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(token));
#endif
}

inline void acquire([[maybe_unused]] const void* token) {
#ifdef QUILLON_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace quillon::tsan
