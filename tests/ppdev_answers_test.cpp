// The emulated ppdev device's answers to the requests a program may make, as the kernel's
// ppdev and parport_pc drivers give them. The library is loaded into a child process and its
// entry points called directly, so each answer is seen as it is, not through libieee1284.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/real_path_run.h"

namespace {

// The emulation's entry points, looked up by name. Calls through these pointers reach the emulated
// device, while the plain pipe, read and write calls in Probe stay with the C library.
struct Library {
  int (*open)(const char*, int, ...);
  int (*ioctl)(int, unsigned long, ...);
  ssize_t (*read)(int, void*, size_t);
  ssize_t (*write)(int, const void*, size_t);
  int (*close)(int);
  FILE* (*fopen)(const char*, const char*);
};

// In the parent of `child`, which writes what its device calls answered into the pipe
// `pipeEnds`: all it wrote, once it has ended.
std::string ChildAnswers(const int pipeEnds[2], pid_t child) {
  close(pipeEnds[1]);
  std::string seen;
  char block[256];
  for (ssize_t got; (got = read(pipeEnds[0], block, sizeof block)) > 0;) seen.append(block, got);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return seen;
}

// "0" or the errno's name of one call's result.
std::string Answer(int result) {
  if (result >= 0) return "0";
  switch (errno) {
    case EINVAL: return "EINVAL";
    case EIO: return "EIO";
    case ENODEV: return "ENODEV";
    case ENXIO: return "ENXIO";
    case EINTR: return "EINTR";
    default: return "errno " + std::to_string(errno);
  }
}

std::string FileText(const Library& lib, const char* path) {
  FILE* file = lib.fopen(path, "r");
  if (file == nullptr) return "(missing)";
  char text[128] = {};
  const size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  // Holds at most 127 bytes and keeps the file's own line end, which is why Probe adds none after
  // these texts.
  return std::string(text, got);
}

// What the child saw, one "name=answer" a line; `faults` is Z8PPDEV_FAULT.
std::string Probe(const std::string& faults, bool dead) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    setenv("Z8PPDEV_SIM", "", 1);
    setenv("Z8PPDEV_FAULT", faults.c_str(), 1);
    unsetenv("Z8PPDEV_STATE");
    unsetenv("Z8PPDEV_TRACE");
    void* handle = dlopen(Z8PPDEV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    std::string seen;
    if (handle == nullptr) {
      seen = std::string("dlopen: ") + dlerror();
    } else {
      Library lib{};
      lib.open = reinterpret_cast<decltype(lib.open)>(dlsym(handle, "open"));
      lib.ioctl = reinterpret_cast<decltype(lib.ioctl)>(dlsym(handle, "ioctl"));
      lib.read = reinterpret_cast<decltype(lib.read)>(dlsym(handle, "read"));
      lib.write = reinterpret_cast<decltype(lib.write)>(dlsym(handle, "write"));
      lib.close = reinterpret_cast<decltype(lib.close)>(dlsym(handle, "close"));
      lib.fopen = reinterpret_cast<decltype(lib.fopen)>(dlsym(handle, "fopen"));
      const int fd = lib.open("/dev/parport0", O_RDWR);
      uint8_t byte = 0xAA;
      char buffer[4];
      if (!dead) {
        seen += "status before claim=" + Answer(lib.ioctl(fd, PPRSTATUS, &byte)) + "\n";
        seen += "read before claim=" + Answer(static_cast<int>(lib.read(fd, buffer, 1))) + "\n";
        seen += "write before claim=" + Answer(static_cast<int>(lib.write(fd, buffer, 1))) + "\n";
        unsigned modes = 0;
        lib.ioctl(fd, PPGETMODES, &modes);
        seen += "modes=" + std::to_string(modes) + "\n";
        seen += "unknown=" + Answer(lib.ioctl(fd, _IO(PP_IOCTL, 0xFF))) + "\n";
        seen += "claim=" + Answer(lib.ioctl(fd, PPCLAIM)) + "\n";
        seen += "active=" + FileText(lib, "/proc/sys/dev/parport/parport0/devices/active");
        timeval time{};
        lib.ioctl(fd, PPGETTIME, &time);
        seen += "time=" + std::to_string(time.tv_sec) + "." + std::to_string(time.tv_usec) + "\n";
        seen += "read after claim=" + Answer(static_cast<int>(lib.read(fd, buffer, 1))) + "\n";
        seen += "base-addr=" + FileText(lib, "/proc/sys/dev/parport/parport0/base-addr");
        lib.ioctl(fd, PPRELEASE);
        seen += "active after release=" +
                FileText(lib, "/proc/sys/dev/parport/parport0/devices/active");
      } else {
        // Removed from its first request on: everything succeeds, status reads 00h, only
        // PPGETMODES says the port is gone.
        seen += "claim=" + Answer(lib.ioctl(fd, PPCLAIM)) + "\n";
        byte = 0x55;
        seen += "write data=" + Answer(lib.ioctl(fd, PPWDATA, &byte)) + "\n";
        const std::string status = Answer(lib.ioctl(fd, PPRSTATUS, &byte));
        seen += "status=" + status + " " + std::to_string(byte) + "\n";
        unsigned modes = 0;
        seen += "modes=" + Answer(lib.ioctl(fd, PPGETMODES, &modes)) + "\n";
      }
      lib.close(fd);
    }
    if (write(pipeEnds[1], seen.data(), seen.size()) < 0) _exit(2);
    _exit(0);
  }
  return ChildAnswers(pipeEnds, child);
}

TEST(EmulatedDeviceAnswers, AsTheKernelsDrivers) {
  SKIP_WITHOUT_PORT_ACCESS();
  EXPECT_EQ(Probe("", false),
            "status before claim=EINVAL\n"
            "read before claim=EINVAL\n"
            "write before claim=EINVAL\n"
            "modes=" + std::to_string(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE |
                                      PARPORT_MODE_SAFEININT) + "\n"
            "unknown=EINVAL\n"
            "claim=0\n"
            "active=ppdev0\n"
            "time=5.0\n"
            "read after claim=EIO\n"
            "base-addr=888\t1912\n"
            "active after release=none\n");
}

TEST(EmulatedDeviceAnswers, ARemovedPortAsTheKernelsDeadOperations) {
  SKIP_WITHOUT_PORT_ACCESS();
  EXPECT_EQ(Probe("vanish:1:1", true),
            "claim=0\n"
            "write data=0\n"
            "status=0 0\n"
            "modes=ENODEV\n");
}

// Another driver that has the port claimed, as the kernel answers a claim then: an
// exclusive one is refused at once; a shared one sleeps until the holder lets go or a signal
// ends the wait.
TEST(EmulatedDeviceAnswers, AClaimOfAPortAnotherDriverHolds) {
  SKIP_WITHOUT_PORT_ACCESS();
  struct Case {
    const char* faults;
    const char* expected;
  };
  const Case cases[] = {
      {"lp:1", "active=lp0\nexclusive=ENXIO\nshared=EINTR\n"},
      {"held:1:600", "active=ppdev0\nexclusive=ENXIO\nshared=EINTR\n"},
  };
  for (const Case& c : cases) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      setenv("Z8PPDEV_SIM", "", 1);
      setenv("Z8PPDEV_FAULT", c.faults, 1);
      unsetenv("Z8PPDEV_STATE");
      unsetenv("Z8PPDEV_TRACE");
      void* handle = dlopen(Z8PPDEV_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      std::string seen = handle == nullptr ? std::string("dlopen: ") + dlerror() : "";
      if (handle != nullptr) {
        Library lib{};
        lib.open = reinterpret_cast<decltype(lib.open)>(dlsym(handle, "open"));
        lib.ioctl = reinterpret_cast<decltype(lib.ioctl)>(dlsym(handle, "ioctl"));
        lib.close = reinterpret_cast<decltype(lib.close)>(dlsym(handle, "close"));
        lib.fopen = reinterpret_cast<decltype(lib.fopen)>(dlsym(handle, "fopen"));
        seen += "active=" + FileText(lib, "/proc/sys/dev/parport/parport0/devices/active");
        const int exclusive = lib.open("/dev/parport0", O_RDWR);
        lib.ioctl(exclusive, PPEXCL);
        seen += "exclusive=" + Answer(lib.ioctl(exclusive, PPCLAIM)) + "\n";
        lib.close(exclusive);
        // A signal that interrupts: the claim sleeps, whenever it comes. It comes again every
        // 50 ms, as one that came before the claim began sleeping (held back while the
        // emulated open ran) would leave the claim asleep for good.
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        sigaction(SIGALRM, &wake, nullptr);
        const itimerval again{{0, 50000}, {0, 50000}};
        setitimer(ITIMER_REAL, &again, nullptr);
        const int shared = lib.open("/dev/parport0", O_RDWR);
        seen += "shared=" + Answer(lib.ioctl(shared, PPCLAIM)) + "\n";
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        lib.close(shared);
      }
      if (write(pipeEnds[1], seen.data(), seen.size()) < 0) _exit(2);
      _exit(0);
    }
    EXPECT_EQ(ChildAnswers(pipeEnds, child), c.expected) << c.faults;
  }
}

}  // namespace
