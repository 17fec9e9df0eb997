// libz8nothreads.so: preloaded, every thread the program asks for is refused with EAGAIN,
// as under a memory limit (ulimit -v) too tight for a thread's stack.
#include <pthread.h>

#include <cerrno>

extern "C" __attribute__((visibility("default"))) int pthread_create(
    pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) noexcept {
  return EAGAIN;
}
