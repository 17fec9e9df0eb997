#include "platform/surviving_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t PageSize = 4096;

struct Page {
  unsigned char* base = nullptr;  // null: not mapped
  size_t used = 0;
  bool allShared = true;
};

Page& TheSurvivingPage() {
  static Page page = [] {
    Page made;
    void* mapped = mmap(nullptr, PageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) made.base = static_cast<unsigned char*>(mapped);
    return made;
  }();
  return page;
}

}  // namespace

void* SurvivingMemory(size_t size, size_t align) {
  Page& page = TheSurvivingPage();
  const size_t at = (page.used + align - 1) / align * align;
  if (page.base != nullptr && at + size <= PageSize) {
    page.used = at + size;
    return page.base + at;
  }
  page.allShared = false;
  return ::operator new(size, std::align_val_t{align});
}

bool SurvivingMemoryShared() { return TheSurvivingPage().allShared && TheSurvivingPage().base != nullptr; }
