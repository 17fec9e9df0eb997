#include "platform/ports/real_ports.h"

#include <fcntl.h>
#include <grp.h>
#include <ieee1284.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "platform/pc/pc_state.h"
#include "platform/system/guardian.h"
#include "platform/ports/port_holder.h"
#include "platform/ports/probe_guard.h"
#include "platform/ports/line_levels.h"
#include "platform/ports/resting_state.h"
#include "platform/pc/program_end.h"

namespace {

// Made-up bases for ports whose base the system does not know: far above the legacy
// range, one register block apart.
constexpr uint16_t MadeUpBaseStart = 0x1000;
constexpr uint16_t MadeUpBaseStep = 0x10;

// libieee1284's error codes in words; E1284_SYS carries the system's errno.
std::string ErrorText(int code, int systemError) {
  switch (code) {
    case E1284_SYS: return std::strerror(systemError);
    case E1284_NOTIMPL: return "not implemented by libieee1284";
    case E1284_NOTAVAIL: return "not available on this port";
    case E1284_TIMEDOUT: return "timed out";
    case E1284_NOMEM: return "out of memory";
    case E1284_INIT: return "the port could not be initialised (another driver may hold it)";
    case E1284_INVALIDPORT: return "invalid port";
    default: return "libieee1284 error " + std::to_string(code);
  }
}

// The group that owns `deviceFile` ("lp" when it cannot be told).
std::string OwningGroup(const char* deviceFile) {
  struct stat info {};
  if (deviceFile != nullptr && stat(deviceFile, &info) == 0) {
    if (const struct group* owner = getgrgid(info.st_gid)) return owner->gr_name;
  }
  return "lp";
}

bool PermissionError(int systemError) { return systemError == EACCES || systemError == EPERM; }

// Whether the system refuses this user read and write access to `deviceFile`. The library
// may report a refused open as a failed initialisation, so the file itself is asked.
bool DeviceFileRefused(const char* deviceFile) {
  return deviceFile != nullptr && access(deviceFile, R_OK | W_OK) != 0 && PermissionError(errno);
}

class RealPort;
// The open ports, for the crash path: it leaves them at rest without unwinding.
std::array<RealPort*, 3> openPorts{};
void RestOpenPortsOnCrash();

class RealPort : public ParallelPortRegisters {
 public:
  RealPort(parport* port, std::string name) : port_(port), name_(std::move(name)) {
    for (RealPort*& slot : openPorts) {
      if (slot != nullptr) continue;
      slot = this;
      break;
    }
    SetCrashPortRest(RestOpenPortsOnCrash);
  }
  // The port is let go at rest, as the next driver's claim will find it. The crash path
  // knows the port until it is at rest (a crash in the middle of resting completes it) and
  // not from then on (it must not reach a port that is being closed).
  ~RealPort() override {
    Rest();
    for (RealPort*& slot : openPorts)
      if (slot == this) slot = nullptr;
    NotePortLetGo(File());  // the guardian's copy goes first: the port is then free at once
    ieee1284_release(port_);
    ieee1284_close(port_);
  }
  RealPort(const RealPort&) = delete;
  RealPort& operator=(const RealPort&) = delete;

  // Its ppdev file, open and claimed; -1 when the library has none.
  int File() { return ieee1284_get_irq_fd(port_); }

  void WriteData(uint8_t value) override { ieee1284_write_data(port_, value); }
  // The value is recorded once written: a crash between the two finds the value before,
  // and resting from there repeats this write first, which changes nothing.
  void WriteControl(uint8_t value) override {
    ieee1284_write_control(port_, ControlLinesFromRegister(value));
    control_ = value;
    // Between the steps of a sequence the port is asked whether it is still there: a
    // sequence that only writes (an option pulse) would otherwise end as if it had worked.
    // Never on the crash path, which must not end the program another way.
    if (!resting_ && !CrashPathRunning() && std::chrono::steady_clock::now() >= nextCheck_) {
      nextCheck_ = std::chrono::steady_clock::now() + StillThereInterval;
      int error = 0;
      if (Removed(error)) Lost(std::strerror(error));
    }
  }
  void ConfirmWrites() override {
    int error = 0;
    if (!resting_ && control_ >= 0 && Removed(error)) Lost(std::strerror(error));
  }
  // A port the program never wrote to holds the claim's own value: nothing to do. Never
  // ends the program (it runs in the destructor and on the crash path).
  void Rest() {
    resting_ = true;
    if (control_ >= 0) LeaveAtRest(*this, static_cast<uint8_t>(control_));
  }
  uint8_t ReadStatus() override {
    errno = 0;
    const int lines = ieee1284_read_status(port_);
    if (lines < 0) {
      const int error = errno;
      Lost(error != 0 ? std::string(std::strerror(error)) : ErrorText(lines, error));
    }
    const uint8_t status = StatusRegisterFromLines(static_cast<uint8_t>(lines));
    // A removed port answers every request and reads 00h: a status no adapter gives, since
    // nothing on it drives pin 15 (Error, bit 3), which floats high. Only the driver's list
    // of the port's modes then tells a removed port from a strange device.
    int error = 0;
    if (!(status & ErrorPinBit) && Removed(error)) Lost(std::strerror(error));
    return status;
  }

 private:
  static constexpr uint8_t ErrorPinBit = 0x08;
  static constexpr std::chrono::milliseconds StillThereInterval{10};

  // Whether the kernel has taken the port away (its operations then answer PPGETMODES, and
  // nothing else, with an error), with the error.
  bool Removed(int& error) {
    const int fd = ieee1284_get_irq_fd(port_);
    unsigned modes = 0;
    if (fd < 0 || ioctl(fd, PPGETMODES, &modes) == 0) return false;
    error = errno;
    return true;
  }
  [[noreturn]] void Lost(const std::string& why) {
    // Parked and let go of by the guardian while the run was held stopped: the sequence
    // that was running failed.
    if (GuardianDroveThePort())
      FatalError(name_ + ": the run was held stopped during a chip sequence, and its guardian "
                         "switched the programming voltage and supply off meanwhile: the chip "
                         "operation failed",
                 1);
    FatalError(name_ + ": the port stopped answering (" + why +
                   "): it was removed or its driver unloaded, so the adapter could not be "
                   "parked through it; unplug the adapter before taking the chip out",
               PortStoppedStatus);
  }

  parport* port_;
  std::string name_;
  int control_ = -1;  // the control register last written; -1 before the first write
  bool resting_ = false;
  std::chrono::steady_clock::time_point nextCheck_{};
};

void RestOpenPortsOnCrash() {
  for (RealPort* port : openPorts)
    if (port != nullptr) port->Rest();
}

// Why the device file itself does not open (0 when it does): the library reports a failed
// open as a failed initialisation and its errno is then that of its later tries.
int OpenError(const std::string& deviceFile) {
  const int fd = open(deviceFile.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  return errno == ENXIO || errno == ENOENT ? ENODEV : errno;
}

// A claim that another driver's or process's registration shuts out. The claims here are
// exclusive: refused at once, they never wait for another driver (platform/ports/port_holder.h).
bool ClaimRefused(int systemError) { return systemError == ENXIO; }

// One try of OpenAndClaim; `shutOut`: another registration refused it (ENXIO), or refused
// the claim with which the library looks at what the port offers; said in words only on the
// `last` try.
std::string TryOpenAndClaim(parport& port, const std::string& deviceFile, bool last,
                            bool& shutOut) {
  int capabilities = 0;
  errno = 0;
  int code = ieee1284_open(&port, F1284_EXCL, &capabilities);
  int systemError = code == E1284_INIT ? OpenError(deviceFile) : errno;
  if (code == E1284_OK) {
    // Without a claim the library cannot see what the port offers; the claim says why.
    code = ieee1284_claim(&port);
    systemError = errno;
    if (code == E1284_OK && (capabilities & CAP1284_RAW)) {
      ieee1284_data_dir(&port, 0);  // the data lines driven by the PC
      return {};
    }
    if (code == E1284_OK) {
      // Also what a refused claim inside ieee1284_open leaves: no capabilities seen.
      ieee1284_release(&port);
      ieee1284_close(&port);
      shutOut = true;
      return "no pin-level access on this port";
    }
    ieee1284_close(&port);
  }
  shutOut = (code == E1284_SYS || code == E1284_INIT) && ClaimRefused(systemError);
  if (shutOut && !last) return "refused";
  const bool refused = DeviceFileRefused(deviceFile.c_str());
  // A port another process holds is refused naming that process, where the system shows it.
  if ((code == E1284_SYS || code == E1284_INIT) && ClaimRefused(systemError) && !deviceFile.empty()) {
    const std::string holders = PortHolders(deviceFile);
    if (!holders.empty()) return deviceFile + " is held by another process: " + holders;
  }
  return OpenFailureText(code, systemError, refused, deviceFile, OwningGroup(deviceFile.c_str()));
}

// How long a refused exclusive claim is tried again: every program that starts with
// libieee1284 registers on /dev/parport0 for a moment (its probe claims that port, whatever
// port it drives), so on a line of several adapters whose processes start together LPT1
// would now and then be refused for that moment (ENXIO, or a library that saw no pin-level
// access in its own refused claim). A holder for longer is still refused.
constexpr auto ProbePatience = std::chrono::milliseconds(500);
constexpr auto ProbePoll = std::chrono::milliseconds(5);

// Opens and claims `port` exclusively for pin-level access (the port stays claimed for the
// whole run). Never shared: two processes driving one adapter would wreck the chip, so a port
// that cannot be had alone is refused. Empty on success, else why not.
std::string OpenAndClaim(parport& port, const std::string& deviceFile) {
  const auto deadline = std::chrono::steady_clock::now() + ProbePatience;
  while (true) {
    const bool last = std::chrono::steady_clock::now() >= deadline;
    bool shutOut = false;
    std::string problem = TryOpenAndClaim(port, deviceFile, last, shutOut);
    if (!shutOut || last) return problem;
    const timespec pause{0, std::chrono::duration_cast<std::chrono::nanoseconds>(ProbePoll).count()};
    nanosleep(&pause, nullptr);
  }
}

// The kernel's name of a port it lists ("parport0"), and its number; -1 for a port the library
// only guessed at a legacy address (named "0x378"), which the system does not list.
int ListedPortNumber(const parport& port) {
  const std::string_view name = port.name != nullptr ? port.name : "";
  constexpr std::string_view Prefix = "parport";
  if (!name.starts_with(Prefix) || name.size() == Prefix.size()) return -1;
  int number = 0;
  for (char c : name.substr(Prefix.size())) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The port's ppdev device file as the library knows it, empty when it found none.
std::string PpdevFile(const parport& port) {
  const std::string_view file = port.filename != nullptr ? port.filename : "";
  return file.starts_with("/dev/parport") ? std::string(file) : std::string();
}

// Why a listed port has no device file the library could open: missing (ppdev not loaded) or
// refused to this user (the library then takes the file for absent).
std::string MissingDeviceText(int number) {
  const std::string file = "/dev/parport" + std::to_string(number);
  struct stat info {};
  if (stat(file.c_str(), &info) != 0)
    return file + " is missing: load the ppdev driver with: sudo modprobe ppdev";
  if (DeviceFileRefused(file.c_str()))
    return OpenFailureText(E1284_SYS, EACCES, true, file, OwningGroup(file.c_str()));
  return "libieee1284 cannot use " + file;
}

bool BaseTaken(const std::array<uint16_t, 3>& bases, uint16_t candidate) {
  for (uint16_t base : bases) {
    if (base != 0 && candidate + 2 >= base && candidate <= base + 2) return true;
  }
  return false;
}

}  // namespace

std::string OpenFailureText(int code, int systemError, bool accessDenied,
                            const std::string& deviceFile, const std::string& group) {
  const std::string file = deviceFile.empty() ? "the port" : deviceFile;
  const bool permission = accessDenied || (code == E1284_SYS && PermissionError(systemError));
  if (permission) {
    if (deviceFile.empty())
      return ErrorText(code, systemError) + "; run the program as a user allowed to use the port";
    return "no permission to read and write " + deviceFile + "; to get access, join its group " +
           group + ": sudo adduser $USER " + group + ", then log in again";
  }
  if ((code == E1284_SYS || code == E1284_INIT) && ClaimRefused(systemError))
    return file + " is held by another driver or program (" + std::strerror(systemError) +
           "); if it is the printer driver, free the port with: sudo modprobe -r lp";
  if ((code == E1284_SYS || code == E1284_INIT) && systemError == ENODEV)
    return file + " has gone away (" + std::strerror(systemError) +
           "): the port was removed or its driver unloaded";
  return ErrorText(code, systemError);
}

RealPorts OpenRealPorts(const PortChoice& choice) {
  RealPorts result;
  parport_list list{};
  int found = E1284_OK;
  {
    // The library claims the first port it can open to look at it; its claim must not wait.
    const ProbeGuard guard;
    if (!guard.Refusal().empty()) {
      result.problems.push_back(guard.Refusal());
      result.held = true;
      const std::vector<int> numbers = ListedPortNumbers();
      for (size_t i = 0; i < numbers.size() && i < 3; ++i)
        result.listedFiles[i] = "/dev/parport" + std::to_string(numbers[i]);
      return result;
    }
    found = ieee1284_find_ports(&list, 0);
  }
  if (found != E1284_OK) {
    result.problems.push_back("the parallel ports cannot be listed: " + ErrorText(found, errno));
    return result;
  }
  std::array<bool, 3> needsBase{};
  for (int i = 0; i < list.portc; ++i) {
    parport& port = *list.portv[i];
    const int number = ListedPortNumber(port);
    if (number < 0) continue;  // a guess at a legacy address: never touched
    // LPTN is the kernel's parport(N-1), whatever the order of the bases, as ppdev numbers
    // its files; a port past the third has no LPT.
    const int lpt = number;
    if (lpt >= 3) continue;
    // The library leaves out a device file it could not open (one this user may not open,
    // say); the port is still known by the kernel's file for it.
    const std::string libraryFile = PpdevFile(port);
    const std::string deviceFile =
        libraryFile.empty() ? "/dev/parport" + std::to_string(number) : libraryFile;
    result.listedFiles[lpt] = deviceFile;
    // A run that drives one port opens and claims that port only; the others keep their LPT.
    if ((choice.onlyIndex >= 0 && choice.onlyIndex != lpt) ||
        (!choice.onlyFile.empty() && choice.onlyFile != deviceFile))
      continue;
    RealPortInfo info;
    info.name = port.name;
    info.usb = UsbPort(number);
    result.usb[lpt] = info.usb;
    info.deviceFile = deviceFile;
    info.base = port.base_addr;
    info.lpt = lpt + 1;
    result.files[lpt] = info.deviceFile;
    if (libraryFile.empty()) {
      info.problem = MissingDeviceText(number);
    } else {
      info.problem = OpenAndClaim(port, deviceFile);
    }
    const std::string name = info.name + " (" + info.deviceFile + ")";
    if (!info.problem.empty()) {
      result.problems.push_back(name + ": " + info.problem);  // this LPT stays absent
    } else {
      info.opened = true;
      auto opened = std::make_unique<RealPort>(&port, name);
      result.portFiles[lpt] = opened->File();
      result.ports[lpt] = std::move(opened);
      if (port.base_addr != 0 && port.base_addr <= 0xFFFF) {
        result.portBase[lpt] = static_cast<uint16_t>(port.base_addr);
      } else {
        needsBase[lpt] = true;
      }
    }
    result.listed.push_back(info);
  }
  ieee1284_free_ports(&list);  // the open ports keep their own references
  AssignMadeUpBases(result.portBase, needsBase);
  for (RealPortInfo& info : result.listed)
    if (info.opened) info.base = result.portBase[info.lpt - 1];
  if (std::all_of(result.listedFiles.begin(), result.listedFiles.end(),
                  [](const std::string& file) { return file.empty(); }))
    result.problems.push_back(
        "no parallel port found: the system lists none. If this machine has one, load its "
        "drivers with: sudo modprobe parport_pc ppdev (--sim tries the program without hardware)");
  return result;
}

void AssignMadeUpBases(std::array<uint16_t, 3>& bases, const std::array<bool, 3>& unknown) {
  uint16_t candidate = MadeUpBaseStart;
  for (int i = 0; i < 3; ++i) {
    if (!unknown[i]) continue;
    while (BaseTaken(bases, candidate)) candidate += MadeUpBaseStep;
    bases[i] = candidate;
    candidate += MadeUpBaseStep;
  }
}

bool UsbPort(int number) {
  const std::string name = "parport" + std::to_string(number);
  // A USB adapter's driver registers its port with base 0.
  std::ifstream baseFile("/proc/sys/dev/parport/" + name + "/base-addr");
  unsigned long base = 0;
  if (baseFile >> base && base == 0) return true;
  // ppdev's class device of the port sits under the port's hardware.
  char target[512];
  const std::string link = "/sys/class/ppdev/" + name;
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  const std::string_view path(target, static_cast<size_t>(length));
  return path.find("/usb") != std::string_view::npos;
}

std::string UsbPortText(const std::string& name) {
  return name + " is a USB parallel port: it queues its writes, so no pulse width at the "
         "pins is known; Program, Auto Program and Lock are refused on it (--risk-usb-timing "
         "allows them)";
}

std::vector<PortHolder> PortHolderList(const std::string& deviceFile) {
  std::vector<PortHolder> holders;
  std::error_code error;
  const std::string self = std::to_string(getpid());
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    // A process may end while it is looked at: whatever cannot be read is passed over.
    std::error_code gone;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", gone)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(fd.path(), unreadable).string() != deviceFile) continue;
      std::ifstream comm(process.path() / "comm");
      std::string name;
      std::getline(comm, name);
      holders.push_back({pid, name});
      break;
    }
  }
  return holders;
}

std::string PortHolders(const std::string& deviceFile) {
  std::string text;
  for (const PortHolder& holder : PortHolderList(deviceFile)) {
    if (!text.empty()) text += ", ";
    text += "process " + holder.pid + (holder.name.empty() ? "" : " (" + holder.name + ")");
  }
  return text;
}
