#include "platform/system/surviving_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

// Two pages: room for the guardian's record (about 4.5 KiB), the run's ports and the
// guardian's flags. Nothing in it owns heap memory.
constexpr size_t RegionSize = 2 * 4096;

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
