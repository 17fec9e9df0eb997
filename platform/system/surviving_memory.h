// Memory that outlives the program for a process it starts: one anonymous shared region of
// two pages (the surviving page), mapped when the program starts, that a guardian forked
// later sees as it is when the program is gone. Only plain values go there (the guardian's
// record: latch shadows, the sequence being run, the operation's names), written with
// ordinary stores: nothing in a chip sequence waits for it. Nothing there owns heap memory:
// the guardian does not share the heap.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>

// `size` bytes at `align` from the region, zeroed; from ordinary memory once the region is
// used up or could not be mapped (nothing is then shared).
void* SurvivingMemory(size_t size, size_t align);
// Whether every piece handed out so far lies in the shared page.
bool SurvivingMemoryShared();

// A new T (value-initialised) in that memory, for a record that a guardian reads: plain
// bytes, which the guardian reads as they are.
template <typename T>
T& NewSurvivingObject() {
  static_assert(std::is_trivially_copyable_v<T>, "only plain bytes go into the surviving page");
  return *new (SurvivingMemory(sizeof(T), alignof(T))) T{};
}
