// Memory that outlives the program for a process it starts: one anonymous shared region of
// four pages (the surviving page), mapped when the program starts, that a guardian forked
// later sees as it is when the program is gone. The program keeps its state there (the
// guardian reads only the plain values in it: latch shadows, the sequence being run, the
// settings, the operation's names) and writes it with ordinary stores: nothing in a chip
// sequence waits for it.
#pragma once
#include <cstddef>
#include <new>

// `size` bytes at `align` from the region, zeroed; from ordinary memory once the region is
// used up or could not be mapped (nothing is then shared).
void* SurvivingMemory(size_t size, size_t align);
// Whether every piece handed out so far lies in the shared page.
bool SurvivingMemoryShared();

// A new T (value-initialised) in that memory, for a global that a guardian reads.
template <typename T>
T& NewSurvivingObject() {
  return *new (SurvivingMemory(sizeof(T), alignof(T))) T{};
}
