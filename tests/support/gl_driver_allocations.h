// Mesa keeps some allocations of its own until the process ends; they are
// not ours to free, so the leak checker does not count what is allocated
// while one of these is alive (an OpenGL display up, a run drawing with GL).
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

class GlDriverAllocations {
 public:
  explicit GlDriverAllocations(bool quiet = true) : quiet_(quiet) {
#if defined(__SANITIZE_ADDRESS__)
    if (quiet_) __lsan_disable();
#endif
  }
  ~GlDriverAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    if (quiet_) __lsan_enable();
#endif
  }
  GlDriverAllocations(const GlDriverAllocations&) = delete;
  GlDriverAllocations& operator=(const GlDriverAllocations&) = delete;

 private:
  [[maybe_unused]] bool quiet_; // unread where there is no leak checker
};
