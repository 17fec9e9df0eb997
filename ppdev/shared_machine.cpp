#include "ppdev/shared_machine.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <sstream>

#include "ppdev/device_trace.h"
#include "ppdev/emulated_machine.h"

namespace {

constexpr uint32_t ImageMagic = 0x7A38706Du;  // "z8pm"

struct Sharing {
  MachineImage local;             // without Z8PPDEV_STATE
  MachineImage* image = &local;
  int fd = -1;                    // the state file, locked while held
  pid_t pid = 0;                  // the process that opened it (a forked child reopens)
  std::string path;
  int depth = 0;
  sigset_t signalsBefore{};       // the mask the outermost hold found
  bool fresh = false;             // this process made the file
  // By port: the adapter generation this process last had, the adapter's pulse records at
  // the last store.
  uint64_t seenGeneration[PortLimit] = {};
  size_t programPulsesStored[PortLimit] = {};
  size_t optionPulsesStored[PortLimit] = {};
};
Sharing sharing;

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "libz8ppdev: Z8PPDEV_STATE %s: %s\n", sharing.path.c_str(), message.c_str());
  std::fflush(stderr);
  _exit(2);
}

// The words of a Z8PPDEV_SIM value, one space apart: how two values are compared.
std::string Words(const std::string& text) {
  std::istringstream stream(text);
  std::string words;
  for (std::string word; stream >> word;) words += (words.empty() ? "" : " ") + word;
  return words;
}

int Lock(int fd) {
  int result = 0;
  while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result;
}

void StoreChip(const SimulatedChip& chip, AdapterImage& image, bool wholeChip) {
  image.chipAddress = chip.address;
  image.protect = chip.protect;
  image.lowNoise = chip.lowNoise;
  if (!wholeChip) return;
  image.chipSize = static_cast<uint16_t>(chip.memory.size());
  std::copy(chip.memory.begin(), chip.memory.end(), image.memory);
  std::copy(chip.pulseNeed.begin(), chip.pulseNeed.end(), image.pulseNeed);
  std::copy(chip.pulseCount.begin(), chip.pulseCount.end(), image.pulseCount);
}

void LoadChip(const AdapterImage& image, SimulatedChip& chip) {
  const size_t size = image.chipSize;
  chip.memory.assign(image.memory, image.memory + size);
  chip.pulseNeed.assign(image.pulseNeed, image.pulseNeed + size);
  chip.pulseCount.assign(image.pulseCount, image.pulseCount + size);
  chip.address = image.chipAddress;
  chip.protect = image.protect;
  chip.lowNoise = image.lowNoise;
}

SimulatedAdapter* Adapter(int port) {
  return MachineBuilt() ? Machine().pc.adapters[port].get() : nullptr;
}

// The adapters as other processes left them.
void LoadAdapters() {
  for (int port = 0; port < PortLimit; ++port) {
    SimulatedAdapter* adapter = Adapter(port);
    const AdapterImage& image = sharing.image->adapters[port];
    if (adapter == nullptr || image.generation == sharing.seenGeneration[port]) continue;
    adapter->RestoreRegisters(image.registers);
    LoadChip(image, adapter->Chip());
    sharing.seenGeneration[port] = image.generation;
  }
}

// Each adapter back into the file when this access changed it.
void StoreAdapters() {
  for (int port = 0; port < PortLimit; ++port) {
    SimulatedAdapter* adapter = Adapter(port);
    if (adapter == nullptr) continue;
    AdapterImage& image = sharing.image->adapters[port];
    const SimulatedAdapter::Registers now = adapter->SavedRegisters();
    const SimulatedChip& chip = adapter->Chip();
    const bool pulsed = adapter->ProgramPulses().size() != sharing.programPulsesStored[port] ||
                        adapter->OptionPulses().size() != sharing.optionPulsesStored[port];
    if (!pulsed && std::memcmp(&now, &image.registers, sizeof now) == 0 &&
        chip.address == image.chipAddress)
      continue;
    image.registers = now;
    // The whole chip too the first time: a process that attached to a new machine before its
    // maker stored the adapters must leave a chip in the socket, not an empty one.
    StoreChip(chip, image, pulsed || image.generation == 0);
    sharing.programPulsesStored[port] = adapter->ProgramPulses().size();
    sharing.optionPulsesStored[port] = adapter->OptionPulses().size();
    sharing.seenGeneration[port] = ++image.generation;
  }
}

}  // namespace

// Gone, or ended and not yet collected: the kernel closes a process's files as it ends,
// before it waits as a zombie, so a zombie holds no port.
bool ProcessEnded(pid_t pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return errno == ESRCH;
  text[got] = '\0';
  const char* name = std::strrchr(text, ')');
  return name != nullptr && name[1] == ' ' && (name[2] == 'Z' || name[2] == 'X');
}

namespace {

// Whether `pid` lives and still has descriptor `fd` on an emulated device file (the library
// backs each with /dev/null): a child that ran another program has its copy closed.
bool HoldsCopy(pid_t pid, int fd) {
  if (pid == 0 || ProcessEnded(pid)) return false;
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(pid), fd);
  char target[32] = {};
  const long got = syscall(SYS_readlinkat, AT_FDCWD, path, target, sizeof target - 1);
  return got > 0 && std::strcmp(target, "/dev/null") == 0;
}

void FreeSlot(MachineImage& image, int slot) {
  DeviceFile& file = image.files[slot];
  if (file.claimed && image.ports[file.port].holder == slot) image.ports[file.port].holder = -1;
  file = DeviceFile{};
}

}  // namespace

void AttachSharedMachine(const char* path, std::string& simText) {
  sharing.path = path;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Refuse(std::string("cannot open it (") + std::strerror(errno) + ")");
  if (Lock(fd) != 0) Refuse(std::string("cannot lock it (") + std::strerror(errno) + ")");
  struct stat info {};
  if (fstat(fd, &info) != 0) Refuse(std::strerror(errno));
  const bool fresh = info.st_size == 0;
  if (fresh && ftruncate(fd, sizeof(MachineImage)) != 0)
    Refuse(std::string("cannot make it (") + std::strerror(errno) + ")");
  if (!fresh && info.st_size != static_cast<off_t>(sizeof(MachineImage)))
    Refuse("not a machine this library made");
  void* mapped = mmap(nullptr, sizeof(MachineImage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) Refuse(std::string("cannot map it (") + std::strerror(errno) + ")");
  MachineImage* image = static_cast<MachineImage*>(mapped);
  if (fresh) {
    image = new (mapped) MachineImage;
    const std::string words = Words(simText);
    if (words.size() >= sizeof image->sim) Refuse("Z8PPDEV_SIM is too long to keep");
    std::memcpy(image->sim, words.c_str(), words.size() + 1);
    image->layout = sizeof(MachineImage);
    image->magic = ImageMagic;
  } else if (image->magic != ImageMagic || image->layout != sizeof(MachineImage)) {
    Refuse("not a machine this library made");
  } else {
    const std::string made(image->sim, strnlen(image->sim, sizeof image->sim));
    if (!Words(simText).empty() && Words(simText) != made)
      Refuse("made with Z8PPDEV_SIM=\"" + made + "\", not \"" + Words(simText) + "\"");
    simText = made;
  }
  flock(fd, LOCK_UN);
  sharing.image = image;
  sharing.fd = fd;
  sharing.pid = getpid();
  // A new machine's adapters are taken from the variables (AdoptAdapter); an old one's from
  // the file, at the first access.
  sharing.fresh = fresh;
}

bool MachineShared() { return sharing.fd >= 0; }

void AdoptAdapter(int port, const SimulatedAdapter& adapter) {
  if (!MachineShared() || !sharing.fresh) return;
  Lock(sharing.fd);
  AdapterImage& image = sharing.image->adapters[port];
  if (image.generation == 0) {  // no process has stored it yet
    image.registers = adapter.SavedRegisters();
    StoreChip(adapter.Chip(), image, true);
    image.generation = 1;
    sharing.seenGeneration[port] = 1;
  }
  flock(sharing.fd, LOCK_UN);
}

MachineImage& Image() { return *sharing.image; }

// The machine is one for the threads of a process too (a thread may read the /proc tree
// while another waits in a claim): the lock below, held from the outermost HoldMachine to
// its LetMachineGo.
std::recursive_mutex& ThreadLock() {
  static std::recursive_mutex lock;
  return lock;
}

// A system call is whole to a signal handler: the kernel runs the handler only once the
// call has returned. So that a handler (the program's crash path) that drives the ports
// finds the machine between two calls, as it would find the kernel, signals wait from the
// outermost HoldMachine to its LetMachineGo.
void HoldMachine() {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  ThreadLock().lock();
  if (sharing.depth++ != 0) return;
  sharing.signalsBefore = before;
  if (!MachineShared()) return;
  if (sharing.pid != getpid()) {
    // A forked child has the parent's open file, and with it the parent's lock: its own.
    // Its mapping goes too, as a mapping keeps the parent's open file (and a lock the
    // parent held when it died) alive.
    const int fd = ::open(sharing.path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) Refuse(std::string("cannot open it (") + std::strerror(errno) + ")");
    void* mapped = mmap(nullptr, sizeof(MachineImage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) Refuse(std::string("cannot map it (") + std::strerror(errno) + ")");
    munmap(sharing.image, sizeof(MachineImage));
    sharing.image = static_cast<MachineImage*>(mapped);
    ::close(sharing.fd);
    sharing.fd = fd;
    sharing.pid = getpid();
  }
  Lock(sharing.fd);
  LoadAdapters();
}

void LetMachineGo() {
  const bool outermost = --sharing.depth == 0;
  if (outermost && MachineShared()) {
    StoreAdapters();
    FlushDeviceTrace();
    flock(sharing.fd, LOCK_UN);
  }
  const sigset_t before = sharing.signalsBefore;
  ThreadLock().unlock();
  if (outermost) pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool FileHolderEnded(pid_t pid) { return ProcessEnded(pid); }

bool HandOverFile(int slot) {
  DeviceFile& file = Image().files[slot];
  for (pid_t& sharer : file.sharers) {
    if (sharer == 0 || sharer == getpid()) continue;
    const pid_t next = sharer;
    sharer = 0;
    if (!HoldsCopy(next, file.fd)) continue;
    file.pid = next;
    return true;
  }
  return false;
}

void DropFilesOfEndedProcesses() {
  MachineImage& image = Image();
  for (int slot = 0; slot < DeviceFileLimit; ++slot) {
    const pid_t pid = image.files[slot].pid;
    if (pid != 0 && pid != getpid() && ProcessEnded(pid) && !HandOverFile(slot)) FreeSlot(image, slot);
  }
}

void DropFilesOfThisProcess() {
  const MachineHold hold;
  MachineImage& image = Image();
  for (int slot = 0; slot < DeviceFileLimit; ++slot)
    if (image.files[slot].pid == getpid() && !HandOverFile(slot)) FreeSlot(image, slot);
}
