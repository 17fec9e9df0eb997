#include "platform/surviving_memory.h"

#include <sys/mman.h>

#include <cstdint>

// The leak checker's call to scan a region, there when a sanitizer's runtime is linked in
// (whether or not this file was built for it): the program's state in the region owns heap
// memory, which would otherwise look lost.
extern "C" void __lsan_register_root_region(const void* begin, size_t size) __attribute__((weak));

namespace {

// Four pages: room for the program's state (about 4.7 KiB) and the guardian's own records.
constexpr size_t RegionSize = 4 * 4096;

struct Page {
  unsigned char* base = nullptr;  // null: not mapped
  size_t used = 0;
  bool allShared = true;
};

Page& TheSurvivingPage() {
  static Page page = [] {
    Page made;
    void* mapped = mmap(nullptr, RegionSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) made.base = static_cast<unsigned char*>(mapped);
    if (made.base != nullptr && __lsan_register_root_region != nullptr)
      __lsan_register_root_region(made.base, RegionSize);
    return made;
  }();
  return page;
}

}  // namespace

void* SurvivingMemory(size_t size, size_t align) {
  Page& page = TheSurvivingPage();
  const size_t at = (page.used + align - 1) / align * align;
  if (page.base != nullptr && at + size <= RegionSize) {
    page.used = at + size;
    return page.base + at;
  }
  page.allShared = false;
  return ::operator new(size, std::align_val_t{align});
}

bool SurvivingMemoryShared() { return TheSurvivingPage().allShared && TheSurvivingPage().base != nullptr; }
