// Where the emulated machine keeps what outlives one system call: the ports' registers, the
// open files on the devices and who holds each port, and the adapter with its chip. Without
// Z8PPDEV_STATE that is this process's own memory. With it, a file that every process
// started with the same value maps, as the processes of one PC share its ports: a register
// keeps its value after a process ends, an open file of one process shuts out another
// process's claim as the kernel does, and a process that dies loses its files (and claims)
// as the kernel closes them.
// Every access to the machine runs between HoldMachine and LetMachineGo (a MachineHold):
// with a shared file that is an exclusive lock, the adapters brought up to date from the file
// before and written back to it after (each adapter on its own, so that processes on
// different ports copy only their own), and the device trace's lines written out before the
// lock goes.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "sim/simulated_adapter.h"
#include "sim/simulated_chip.h"

inline constexpr int DeviceFileLimit = 64;   // open files on the devices, all processes
inline constexpr int PortLimit = 3;
inline constexpr uint8_t InitialControl = 0x0C;  // a port driver's initial control register

inline constexpr int FileSharerLimit = 4;

// One open file on /dev/parportN (the kernel's struct pp_struct), with its process. As the
// kernel's, it lives (registered, claimed) until the last descriptor on it is closed: a
// forked child's copy keeps it when the process that opened it ends.
struct DeviceFile {
  pid_t pid = 0;  // 0: a free slot
  pid_t sharers[FileSharerLimit] = {};  // forked processes with a copy of `fd`; 0: none
  int fd = -1;
  int port = 0;
  bool registered = false;  // registered with the port at its first claim
  bool exclusive = false;   // PPEXCL before that
  bool claimed = false;
  uint8_t savedControl = InitialControl;  // written back at its next claim
  int mode = 0;
  int phase = 0;
  int flags = 0;
  long timeoutSeconds = 5;  // the kernel's default device timeout
  long timeoutMicroseconds = 0;
};

struct PortRegisters {
  uint8_t data = 0;
  uint8_t control = InitialControl;  // as the last driver left it
  int holder = -1;                   // the slot of the open file that has it claimed
};

// One port's adapter with the chip in its socket, plain bytes.
struct AdapterImage {
  uint64_t generation = 0;             // raised at every change below; 0: not yet stored
  SimulatedAdapter::Registers registers;
  uint16_t chipSize = 0;
  uint16_t chipAddress = 0;
  bool protect = false;
  bool lowNoise = false;
  uint8_t memory[Z86E08Size] = {};
  int32_t pulseNeed[Z86E08Size] = {};
  int32_t pulseCount[Z86E08Size] = {};
};

// The whole machine, plain bytes: the layout of the Z8PPDEV_STATE file.
struct MachineImage {
  uint32_t magic = 0;
  uint32_t layout = 0;                 // sizeof(MachineImage) of the library that made it
  char sim[1024] = {};                 // the Z8PPDEV_SIM it was made from
  PortRegisters ports[PortLimit];
  DeviceFile files[DeviceFileLimit];
  pid_t claimSleeper = 0;              // the process whose claim sleeps now (ppdev's lock)
  AdapterImage adapters[PortLimit];    // by port; used where Z8PPDEV_SIM plugs an adapter in
};

// Attaches the machine named by Z8PPDEV_STATE (`path`), creating it when new: `simText` is
// this process's Z8PPDEV_SIM and becomes the one the machine was made with. A file that
// cannot be used, or a Z8PPDEV_SIM that disagrees, ends the process with status 2. The
// adapter's state is taken from the file at the first HoldMachine.
void AttachSharedMachine(const char* path, std::string& simText);
bool MachineShared();
// The adapter on `port` (0 to 2) just built from the variables: a new shared machine starts
// with it.
void AdoptAdapter(int port, const SimulatedAdapter& adapter);

MachineImage& Image();

void HoldMachine();    // may nest
void LetMachineGo();
struct MachineHold {
  MachineHold() { HoldMachine(); }
  ~MachineHold() { LetMachineGo(); }
  MachineHold(const MachineHold&) = delete;
  MachineHold& operator=(const MachineHold&) = delete;
};

// Frees the slots of processes that have ended (the kernel closed their files), or hands
// each to a forked process that still holds a copy.
void DropFilesOfEndedProcesses();
// The open file in `slot` passes to a living sharer other than this process, true; false
// when none holds a copy (the caller frees it). Under the machine's hold.
bool HandOverFile(int slot);
// Gone, or ended and waiting to be collected (its files closed).
bool FileHolderEnded(pid_t pid);
// Whether process `pid` has ended (gone, or a zombie: the kernel closed its files).
bool ProcessEnded(pid_t pid);
// Frees every slot of this process, releasing its claims: it is ending.
void DropFilesOfThisProcess();
