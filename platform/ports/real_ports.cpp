#include "platform/ports/real_ports.h"

#include <grp.h>
#include <ieee1284.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/ports/line_levels.h"
#include "platform/program_end.h"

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

std::string PortName(const parport& port) {
  std::string name = port.name != nullptr ? port.name : "parallel port";
  if (port.filename != nullptr) name += std::string(" (") + port.filename + ")";
  return name;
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

class RealPort : public ParallelPortRegisters {
 public:
  RealPort(parport* port, std::string name) : port_(port), name_(std::move(name)) {}
  ~RealPort() override {
    ieee1284_release(port_);
    ieee1284_close(port_);
  }
  RealPort(const RealPort&) = delete;
  RealPort& operator=(const RealPort&) = delete;

  void WriteData(uint8_t value) override { ieee1284_write_data(port_, value); }
  void WriteControl(uint8_t value) override {
    ieee1284_write_control(port_, ControlLinesFromRegister(value));
  }
  uint8_t ReadStatus() override {
    const int lines = ieee1284_read_status(port_);
    if (lines < 0) {
      FatalError(name_ + ": the status register cannot be read: " + ErrorText(lines, errno));
    }
    return StatusRegisterFromLines(static_cast<uint8_t>(lines));
  }

 private:
  parport* port_;
  std::string name_;
};

// Opens and claims `port` for pin-level access, exclusively where the system allows it
// (the port stays claimed for the whole run). Empty on success, else why not.
std::string OpenAndClaim(parport& port) {
  int code = E1284_OK;
  int systemError = 0;
  for (int flags : {int{F1284_EXCL}, 0}) {
    int capabilities = 0;
    code = ieee1284_open(&port, flags, &capabilities);
    if (code == E1284_OK) {
      if (!(capabilities & CAP1284_RAW)) {
        ieee1284_close(&port);
        return "no pin-level access on this port";
      }
      code = ieee1284_claim(&port);
      if (code == E1284_OK) {
        ieee1284_data_dir(&port, 0);  // the data lines driven by the PC
        return {};
      }
      systemError = errno;
      ieee1284_close(&port);
    } else {
      systemError = errno;
    }
  }
  const bool refused = DeviceFileRefused(port.filename);
  return OpenFailureText(code, systemError, refused, port.filename ? port.filename : "",
                         OwningGroup(port.filename));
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
  const bool permission = accessDenied || (code == E1284_SYS && PermissionError(systemError));
  if (!permission) return ErrorText(code, systemError);
  if (deviceFile.empty())
    return ErrorText(code, systemError) + "; run the program as a user allowed to use the port";
  return "no permission to read and write " + deviceFile + "; to get access, join its group " +
         group + ": sudo adduser $USER " + group + ", then log in again";
}

RealPorts OpenRealPorts() {
  RealPorts result;
  parport_list list{};
  const int found = ieee1284_find_ports(&list, 0);
  if (found != E1284_OK) {
    result.problems.push_back("the parallel ports cannot be listed: " + ErrorText(found, errno));
    return result;
  }
  std::array<bool, 3> needsBase{};
  for (int i = 0; i < list.portc && i < 3; ++i) {
    parport& port = *list.portv[i];
    const std::string name = PortName(port);
    const std::string problem = OpenAndClaim(port);
    if (!problem.empty()) {
      result.problems.push_back(name + ": " + problem);
      continue;  // LPT(i+1) stays absent
    }
    result.ports[i] = std::make_unique<RealPort>(&port, name);
    if (port.base_addr != 0 && port.base_addr <= 0xFFFF) {
      result.portBase[i] = static_cast<uint16_t>(port.base_addr);
    } else {
      needsBase[i] = true;
    }
  }
  ieee1284_free_ports(&list);  // the open ports keep their own references
  AssignMadeUpBases(result.portBase, needsBase);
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
