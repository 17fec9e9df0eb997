#include "ppdev/ppdev_device.h"

#include <grp.h>
#include <sys/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

#include "ppdev/emulated_machine.h"

namespace {

constexpr int DataOffset = 0, StatusOffset = 1, ControlOffset = 2;
constexpr uint8_t ControlLines = 0x0F;     // what a control write may change
constexpr uint8_t DirectionBit = 0x20;     // control bit 5: data drivers off (reverse)
constexpr uint8_t InitialControl = 0x0C;   // a driver's first claim: nInit high, Select In
constexpr unsigned LpGroupFallback = 7;    // Debian's gid of lp

// What one open file on the device holds (the kernel's struct pp_struct).
struct OpenFile {
  int port = 0;
  bool registered = false;  // registered with the port at its first claim
  bool exclusive = false;   // PPEXCL before that
  bool claimed = false;
  uint8_t savedControl = InitialControl;
  int mode = IEEE1284_MODE_COMPAT;
  int phase = 0;  // IEEE 1284 forward idle
  int flags = 0;
  timeval timeout{};
};

// The port hardware: its registers and who holds it.
struct PortHardware {
  uint8_t data = 0;
  uint8_t control = InitialControl;
  long ioctls = 0;
  int holder = -1;  // fd of the open file that has it claimed
};

struct DeviceState {
  std::map<int, OpenFile> files;
  std::array<PortHardware, EmulatedPortLimit> ports{};
};
DeviceState device;

ParallelPortRegisters& Hardware(int port) { return *Machine().pc.ports[port]; }

bool Reverse(const PortHardware& hw) { return hw.control & DirectionBit; }

// An outb to the control register, with what the data lines then carry: with the drivers off
// nothing drives them and the adapter sees them high.
void WriteControlRegister(int port, uint8_t value) {
  PortHardware& hw = device.ports[port];
  const bool wasReverse = Reverse(hw);
  hw.control = value;
  TraceRegisterWrite(port, ControlOffset, value);
  if (wasReverse != Reverse(hw)) Hardware(port).WriteData(Reverse(hw) ? 0xFF : hw.data);
  Hardware(port).WriteControl(value);
}

// parport_pc's frob: ctr = (ctr & ~mask) ^ val on the four lines, bits 5 and 4 kept.
void FrobControl(int port, uint8_t mask, uint8_t value) {
  const uint8_t control = device.ports[port].control;
  WriteControlRegister(port, static_cast<uint8_t>((control & ~mask) ^ value));
}

void SetDirection(int port, bool reverse) {
  FrobControl(port, DirectionBit, reverse ? DirectionBit : 0);
}

bool AnotherRegistered(int fd, int port, bool exclusiveOnly) {
  for (const auto& [other, file] : device.files)
    if (other != fd && file.port == port && file.registered && (!exclusiveOnly || file.exclusive))
      return true;
  return false;
}

int Claim(int fd, OpenFile& file) {
  PortHardware& hw = device.ports[file.port];
  if (file.claimed) return -EINVAL;
  if (Machine().faults[file.port].busyClaim) return -EBUSY;
  if (!file.registered) {
    // An exclusive registration shuts out every other one, and waits for none.
    if (AnotherRegistered(fd, file.port, !file.exclusive)) return -ENXIO;
    if (file.exclusive && Machine().faults[file.port].sharedByOther) return -ENXIO;
    file.registered = true;
  }
  // The kernel would wait for another holder to let go; in one process that never comes.
  if (hw.holder >= 0) return -EBUSY;
  hw.holder = fd;
  file.claimed = true;
  // parport_claim restores the device's saved control register (its initial state at first).
  WriteControlRegister(file.port, file.savedControl);
  return 0;
}

void Release(OpenFile& file) {
  PortHardware& hw = device.ports[file.port];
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
  return vanishAt != 0 && device.ports[port].ioctls >= vanishAt;
}

void OpenDevice(int fd, int port) {
  OpenFile file;
  file.port = port;
  device.files[fd] = file;
}

bool IsDevice(int fd) { return device.files.count(fd) != 0; }
int DevicePort(int fd) { return device.files.at(fd).port; }

void CloseDevice(int fd) {
  const auto found = device.files.find(fd);
  if (found == device.files.end()) return;
  if (found->second.claimed) Release(found->second);
  device.files.erase(found);
}

int DeviceIoctl(int fd, unsigned long request, void* argument) {
  OpenFile& file = device.files.at(fd);
  const int port = file.port;
  PortHardware& hw = device.ports[port];
  ++hw.ioctls;
  // A request that passes a value needs somewhere to take it from or put it.
  if (argument == nullptr && _IOC_TYPE(request) == PP_IOCTL && _IOC_SIZE(request) != 0)
    return -EFAULT;
  if (PortVanished(port)) return -ENODEV;

  // What needs no claim.
  switch (request) {
    case PPCLAIM: return Claim(fd, file);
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
    case PPGETMODES: Answer(argument, static_cast<unsigned>(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE)); return 0;
    case PPSETPHASE: file.phase = Argument<int>(argument); return 0;
    case PPGETPHASE: Answer(argument, file.phase); return 0;
    case PPSETFLAGS: file.flags = Argument<int>(argument); return 0;
    case PPGETFLAGS: Answer(argument, file.flags); return 0;
    default: break;
  }

  // Everything else acts on the port and needs it claimed.
  switch (request) {
    case PPRSTATUS: case PPRDATA: case PPRCONTROL: case PPWDATA: case PPWCONTROL:
    case PPFCONTROL: case PPDATADIR: case PPNEGOT: case PPWCTLONIRQ: case PPCLRIRQ:
    case PPYIELD: case PPSETTIME: case PPGETTIME:
      if (!file.claimed) return -EINVAL;
      break;
    default: return -ENOTTY;
  }
  switch (request) {
    case PPRSTATUS: {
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
    case PPSETTIME: file.timeout = Argument<timeval>(argument); return 0;
    case PPGETTIME: Answer(argument, file.timeout); return 0;
    default: return -ENOTTY;
  }
}
