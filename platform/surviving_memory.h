// Memory that outlives the program for a process it starts: one anonymous shared page,
// mapped when the program starts, that a guardian forked later sees as it is when the
// program is gone. The program keeps there only small plain values (latch shadows, the
// sequence being run, the settings, the operation's names) and writes them with ordinary
// stores: nothing in a chip sequence waits for it.
#pragma once
#include <cstddef>
#include <new>

// `size` bytes at `align` from the page, zeroed; from ordinary memory once the page is used
// up or could not be mapped (nothing is then shared).
void* SurvivingMemory(size_t size, size_t align);
// Whether every piece handed out so far lies in the shared page.
bool SurvivingMemoryShared();

// A new T (value-initialised) in that memory, for a global that a guardian reads.
template <typename T>
T& NewSurvivingObject() {
  return *new (SurvivingMemory(sizeof(T), alignof(T))) T{};
}
