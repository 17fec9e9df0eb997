#include "ppdev/ppdev_device.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "ppdev/emulated_machine.h"
#include "ppdev/shared_machine.h"

namespace {

constexpr int DataOffset = 0, StatusOffset = 1, ControlOffset = 2;
constexpr uint8_t ControlLines = 0x0F;     // what a control write may change
constexpr uint8_t DirectionBit = 0x20;     // control bit 5: data drivers off (reverse)
constexpr unsigned LpGroupFallback = 7;    // Debian's gid of lp
// What parport_pc finds on a PC port: its registers, tristate data lines, and registers
// that are safe to reach in interrupts.
constexpr unsigned PortModes = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_SAFEININT;
constexpr long HeldPollMicroseconds = 10000;  // how often a waiting claim looks again

// This process's descriptors on the devices: the slot of each in the machine's open files,
// and the ioctls each port has had from this process (what vanish counts).
struct DeviceState {
  std::mutex slotsLock;  // any thread may ask whether a descriptor is a device
  std::map<int, int> slots;
  std::array<long, EmulatedPortLimit> ioctls{};
  std::array<long, EmulatedPortLimit> statusReads{};
};
DeviceState device;

// The slot of `fd`, -1 when it is no device.
int SlotOf(int fd) {
  const std::lock_guard<std::mutex> lock(device.slotsLock);
  const auto found = device.slots.find(fd);
  return found == device.slots.end() ? -1 : found->second;
}

ParallelPortRegisters& Hardware(int port) { return *Machine().pc.ports[port]; }
PortRegisters& Port(int port) { return Image().ports[port]; }

bool Reverse(const PortRegisters& hw) { return hw.control & DirectionBit; }

// An outb to the control register, with what the data lines then carry: with the drivers off
// nothing drives them and the adapter sees them high.
void WriteControlRegister(int port, uint8_t value) {
  PortRegisters& hw = Port(port);
  const bool wasReverse = Reverse(hw);
  hw.control = value;
  TraceRegisterWrite(port, ControlOffset, value);
  if (wasReverse != Reverse(hw)) Hardware(port).WriteData(Reverse(hw) ? 0xFF : hw.data);
  Hardware(port).WriteControl(value);
}

// parport_pc's frob: ctr = (ctr & ~mask) ^ val on the four lines, bits 5 and 4 kept.
void FrobControl(int port, uint8_t mask, uint8_t value) {
  const uint8_t control = Port(port).control;
  WriteControlRegister(port, static_cast<uint8_t>((control & ~mask) ^ value));
}

void SetDirection(int port, bool reverse) {
  FrobControl(port, DirectionBit, reverse ? DirectionBit : 0);
}

bool AnotherRegistered(int slot, int port, bool exclusiveOnly) {
  const MachineImage& image = Image();
  for (int other = 0; other < DeviceFileLimit; ++other) {
    const DeviceFile& file = image.files[other];
    if (other != slot && file.pid != 0 && file.port == port && file.registered &&
        (!exclusiveOnly || file.exclusive))
      return true;
  }
  return false;
}

// Another driver that has the port claimed, outside the emulated files (Z8PPDEV_FAULT lp,
// held).
bool ClaimedByFault(int port) {
  const PortFaults& faults = Machine().faults[port];
  return faults.printerDriver || Now() < faults.heldUntil;
}

// Another driver holds the port or another open file has it claimed.
bool ClaimedElsewhere(int slot, int port) {
  if (ClaimedByFault(port)) return true;
  const int holder = Port(port).holder;
  return holder >= 0 && holder != slot;
}

// parport_claim_or_block: sleeps until the port is free; a signal ends the wait (EINTR).
// The machine is let go meanwhile, so that the holder can go on and let go of it; the
// sleeper is noted, as ppdev sleeps holding its one lock: every other ioctl, of any process
// on any port, waits for the claim to end.
int WaitForPort(int slot, int port) {
  int result = 0;
  while (ClaimedElsewhere(slot, port)) {
    Image().claimSleeper = getpid();
    LetMachineGo();
    const timespec pause{0, HeldPollMicroseconds * 1000};
    const int slept = nanosleep(&pause, nullptr);
    HoldMachine();
    if (slept != 0 && errno == EINTR) {
      result = -EINTR;
      break;
    }
    DropFilesOfEndedProcesses();
  }
  if (Image().claimSleeper == getpid()) Image().claimSleeper = 0;
  return result;
}

// ppdev's lock, as another process's sleeping claim holds it: waits until that claim ends.
void WaitForSleepingClaim() {
  for (;;) {
    const pid_t sleeper = Image().claimSleeper;
    if (sleeper == 0 || sleeper == getpid()) return;
    if (ProcessEnded(sleeper)) {
      Image().claimSleeper = 0;
      return;
    }
    LetMachineGo();
    const timespec pause{0, HeldPollMicroseconds * 100};
    nanosleep(&pause, nullptr);
    HoldMachine();
  }
}

int Claim(int slot) {
  DeviceFile& file = Image().files[slot];
  if (file.claimed) return -EINVAL;
  DropFilesOfEndedProcesses();
  if (!file.registered) {
    // An exclusive registration shuts out every other one, and waits for none; it is itself
    // refused while any other driver is registered.
    if (AnotherRegistered(slot, file.port, !file.exclusive)) return -ENXIO;
    const PortFaults& faults = Machine().faults[file.port];
    if (file.exclusive && (faults.sharedByOther || ClaimedByFault(file.port))) return -ENXIO;
    file.registered = true;
  }
  if (const int waited = WaitForPort(slot, file.port); waited != 0) return waited;
  Port(file.port).holder = slot;
  file.claimed = true;
  // parport_claim restores the device's saved control register (its initial state at first).
  WriteControlRegister(file.port, file.savedControl);
  return 0;
}

void Release(DeviceFile& file) {
  PortRegisters& hw = Port(file.port);
  file.savedControl = hw.control;
  file.claimed = false;
  hw.holder = -1;
}

template <typename T>
T Argument(void* argument) {
  T value{};
  __builtin_memcpy(&value, argument, sizeof value);
  return value;
}
template <typename T>
void Answer(void* argument, T value) {
  __builtin_memcpy(argument, &value, sizeof value);
}

// The ioctls of a port that has been removed (the kernel's dead_ops): everything succeeds
// and does nothing, status reads 00h; only PPGETMODES says that the port is gone.
int DeadPortIoctl(unsigned long request, void* argument) {
  switch (request) {
    case PPGETMODES: return -ENODEV;
    case PPRSTATUS: case PPRDATA: case PPRCONTROL: Answer(argument, uint8_t{0}); return 0;
    case PPGETMODE: case PPGETPHASE: case PPGETFLAGS: case PPCLRIRQ: Answer(argument, 0); return 0;
    case PPGETTIME: Answer(argument, timeval{}); return 0;
    default: return 0;
  }
}

}  // namespace

unsigned LpGroup() {
  const struct group* lp = getgrnam("lp");
  return lp != nullptr ? lp->gr_gid : LpGroupFallback;
}

int OpenPermission(int port) {
  if (Machine().faults[port].refuseOpen) return -EACCES;
  if (geteuid() == 0) return 0;  // the owner, with read and write
  const gid_t lp = LpGroup();
  if (getegid() == lp) return 0;
  const int size = getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<size_t>(size > 0 ? size : 0));
  const int count = groups.empty() ? 0 : getgroups(size, groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == lp) return 0;
  return -EACCES;
}

bool PortVanished(int port) {
  const long vanishAt = Machine().faults[port].vanishAt;
  return vanishAt != 0 && device.ioctls[port] >= vanishAt;
}

bool OpenDevice(int fd, int port) {
  const MachineHold hold;
  MachineImage& image = Image();
  DropFilesOfEndedProcesses();
  for (int slot = 0; slot < DeviceFileLimit; ++slot) {
    if (image.files[slot].pid != 0) continue;
    DeviceFile file;
    file.pid = getpid();
    file.fd = fd;
    file.port = port;
    file.mode = IEEE1284_MODE_COMPAT;
    image.files[slot] = file;
    const std::lock_guard<std::mutex> lock(device.slotsLock);
    device.slots[fd] = slot;
    return true;
  }
  return false;
}

void NoteForkedCopies() {
  std::map<int, int> copies;
  {
    const std::lock_guard<std::mutex> lock(device.slotsLock);
    copies = device.slots;
  }
  if (copies.empty()) return;
  const MachineHold hold;
  for (const auto& [fd, slot] : copies) {
    DeviceFile& file = Image().files[slot];
    if (file.pid == 0 || file.fd != fd) continue;
    for (pid_t& sharer : file.sharers) {
      if (sharer != 0 && !FileHolderEnded(sharer)) continue;
      sharer = getpid();
      break;
    }
  }
}

bool IsDevice(int fd) { return SlotOf(fd) >= 0; }
int DevicePort(int fd) {
  const MachineHold hold;
  return Image().files[SlotOf(fd)].port;
}

void CloseDevice(int fd) {
  const int slot = SlotOf(fd);
  if (slot < 0) return;
  {
    const MachineHold hold;
    DeviceFile& file = Image().files[slot];
    // The open file goes with its last descriptor; a forked child's copy only leaves it.
    if (file.pid == getpid() && !HandOverFile(slot)) {
      if (file.claimed) Release(file);
      file = DeviceFile{};
    }
    for (pid_t& sharer : file.sharers)
      if (sharer == getpid()) sharer = 0;
  }
  const std::lock_guard<std::mutex> lock(device.slotsLock);
  device.slots.erase(fd);
}

int DeviceIoctl(int fd, unsigned long request, void* argument) {
  const MachineHold hold;
  WaitForSleepingClaim();
  const int slot = SlotOf(fd);
  DeviceFile& file = Image().files[slot];
  const int port = file.port;
  ++device.ioctls[port];
  // A request that passes a value needs somewhere to take it from or put it.
  if (argument == nullptr && _IOC_TYPE(request) == PP_IOCTL && _IOC_SIZE(request) != 0)
    return -EFAULT;
  if (PortVanished(port)) return DeadPortIoctl(request, argument);

  // What needs no claim.
  switch (request) {
    case PPCLAIM: return Claim(slot);
    case PPRELEASE:
      if (!file.claimed) return -EINVAL;
      Release(file);
      return 0;
    case PPEXCL:
      if (file.registered) return file.exclusive ? 0 : -EINVAL;
      file.exclusive = true;
      return 0;
    case PPSETMODE: file.mode = Argument<int>(argument); return 0;
    case PPGETMODE: Answer(argument, file.mode); return 0;
    case PPGETMODES: Answer(argument, PortModes); return 0;
    case PPSETPHASE: file.phase = Argument<int>(argument); return 0;
    case PPGETPHASE: Answer(argument, file.phase); return 0;
    case PPSETFLAGS: file.flags = Argument<int>(argument); return 0;
    case PPGETFLAGS: Answer(argument, file.flags); return 0;
    default: break;
  }

  // Everything else acts on the port and needs it claimed; an unknown request is refused
  // as the kernel refuses it.
  if (!file.claimed) return -EINVAL;
  PortRegisters& hw = Port(port);
  switch (request) {
    case PPRSTATUS: {
      // A read that fails (Z8PPDEV_FAULT eio) reaches no register.
      if (++device.statusReads[port] == Machine().faults[port].failStatusRead) return -EIO;
      const uint8_t status = Hardware(port).ReadStatus();
      TraceRegisterRead(port, StatusOffset, status);
      Answer(argument, status);
      return 0;
    }
    case PPRDATA: {
      const uint8_t data = Reverse(hw) ? 0xFF : hw.data;
      TraceRegisterRead(port, DataOffset, data);
      Answer(argument, data);
      return 0;
    }
    case PPRCONTROL:  // the driver's own copy: no register read
      Answer(argument, static_cast<uint8_t>(hw.control & ControlLines));
      return 0;
    case PPWDATA:
      hw.data = Argument<uint8_t>(argument);
      TraceRegisterWrite(port, DataOffset, hw.data);
      if (!Reverse(hw)) Hardware(port).WriteData(hw.data);
      return 0;
    case PPWCONTROL: {
      const uint8_t value = Argument<uint8_t>(argument);
      if (value & DirectionBit) SetDirection(port, true);  // the kernel's old-interface fix-up
      FrobControl(port, ControlLines, value & ControlLines);
      return 0;
    }
    case PPFCONTROL: {
      const auto frob = Argument<ppdev_frob_struct>(argument);
      if (frob.mask & DirectionBit) SetDirection(port, frob.val & DirectionBit);
      FrobControl(port, frob.mask & ControlLines, frob.val & ControlLines);
      return 0;
    }
    case PPDATADIR: SetDirection(port, Argument<int>(argument) != 0); return 0;
    case PPNEGOT:
      // Compatibility mode needs no handshake; the adapter speaks no other IEEE 1284 mode,
      // and negotiating one is not emulated (the lines are left alone).
      return Argument<int>(argument) == IEEE1284_MODE_COMPAT ? 0 : -EIO;
    case PPCLRIRQ: Answer(argument, 0); return 0;
    case PPWCTLONIRQ: case PPYIELD: return 0;
    case PPSETTIME: {
      const auto time = Argument<timeval>(argument);
      if (time.tv_sec < 0 || time.tv_usec < 0) return -EINVAL;
      file.timeoutSeconds = time.tv_sec;
      file.timeoutMicroseconds = time.tv_usec;
      return 0;
    }
    case PPGETTIME: {
      timeval time{};
      time.tv_sec = file.timeoutSeconds;
      time.tv_usec = file.timeoutMicroseconds;
      Answer(argument, time);
      return 0;
    }
    default: return -EINVAL;
  }
}

bool DeviceClaimed(int fd) {
  const MachineHold hold;
  return Image().files[SlotOf(fd)].claimed;
}

std::string ActiveDevice(int port) {
  const MachineHold hold;
  if (Machine().faults[port].printerDriver) return "lp" + std::to_string(port);
  if (Now() < Machine().faults[port].heldUntil) return "ppdev" + std::to_string(port);
  DropFilesOfEndedProcesses();
  return Port(port).holder >= 0 ? "ppdev" + std::to_string(port) : "none";
}

int DescriptorPort(pid_t pid, int fd) {
  const MachineHold hold;
  DropFilesOfEndedProcesses();
  const MachineImage& image = Image();
  for (const DeviceFile& file : image.files)
    if (file.pid == pid && pid != 0 && file.fd == fd) return file.port;
  return -1;
}
