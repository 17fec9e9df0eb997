#include "launch/port_guardian.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

#include "adapter/activity.h"
#include "adapter/adapter.h"
#include "adapter/emergency_stop.h"
#include "adapter/latches.h"
#include "adapter/stop_message.h"
#include "device/burn_journal.h"
#include "device/guardian_record.h"
#include "device/json_object.h"
#include "platform/pc/backend.h"
#include "platform/system/guardian.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/locked_files.h"
#include "platform/pc/program_waits.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/pin_recording.h"
#include "platform/system/real_time.h"
#include "platform/ports/claimed_port_file.h"
#include "platform/ports/resting_state.h"
#include "platform/system/run_record.h"
#include "platform/system/surviving_memory.h"
#include "platform/pc/trace.h"
#include "screen/hex_text.h"
#include "state/chip_types.h"

namespace {

// The run's ports as the program opened them, in the surviving page beside the guardian's
// record (device/guardian_record.h).
struct GuardedPorts {
  char files[3][128] = {};
  uint16_t bases[3] = {};
};
GuardedPorts& guardedPorts = NewSurvivingObject<GuardedPorts>();

// The run's record as the guardian reads it once the program is gone.
::GuardianRecord& guardianRecord = GuardianRecordInPage();

// What the guardian knows from its start (copied into it by the fork).
struct GuardianRecord {
  std::string journalPath;
  std::string version;
  bool wanted = false;  // a run on real ports: the guardian starts once they are open
};
GuardianRecord record;

// The LPT (1 to 3) of the run whose base is `base`, 0 when none.
int GuardedLpt(uint16_t base) {
  for (int i = 0; i < 3; ++i)
    if (base != 0 && guardedPorts.bases[i] == base && guardedPorts.files[i][0] != '\0') return i + 1;
  return 0;
}

// The adapter on LPT `lpt` at `base` parked through the run's own claimed port file, which
// the guardian holds: the port brought to rest from whatever the run left in its control
// register, the crash stop's steps from the shadows, the port at rest again. Nothing is
// opened or claimed. False with `why` when the file is not there or no longer answers.
bool Park(int lpt, uint16_t base, const ProgramEnding& ending, std::string& why) {
  if (lpt == 0) {
    why = "its port is not known";
    return false;
  }
  const int fd = ending.portFiles[static_cast<size_t>(lpt - 1)];
  const std::string file = guardedPorts.files[lpt - 1];
  if (fd < 0) {
    why = "the run had let go of " + file;
    return false;
  }
  auto owned = std::make_unique<ClaimedPortFile>(fd);
  ClaimedPortFile& port = *owned;
  uint8_t control = 0;
  if (!port.ReadControl(control)) {
    why = file + " no longer answers: the run had let go of it";
    return false;
  }
  // Ahead of other work, as a chip sequence, where the system allows it.
  SetSequenceTiming(SequenceTiming::RealTime);
  BeginChipSequence();
  LeaveAtRest(port, control);
  PcSetup setup;
  setup.backend = MakeHeadlessBackend({}, true);
  setup.ports[static_cast<size_t>(lpt - 1)] = std::move(owned);
  setup.portBase[static_cast<size_t>(lpt - 1)] = base;
  InstallPc(std::move(setup));
  // The guardian's own adapter on the shadows the run left in the record.
  Adapter adapter(guardianRecord.adapter, guardianRecord.activity);
  SelectPort(adapter, base);
  AdapterCrashStop(adapter);
  if (port.LastControl() >= 0) LeaveAtRest(port, static_cast<uint8_t>(port.LastControl()));
  const bool answered = port.Answered();
  UninstallPc();
  EndChipSequence();
  if (!answered) why = file + " stopped answering while the adapter was parked";
  return answered;
}

// The step the run was at: the running sequence's, else the one the operation named.
std::string StepAtEnd() {
  switch (guardianRecord.activity.kind) {
    case SequenceKind::Read: return "read";
    case SequenceKind::BlankCheck: return "blank check";
    case SequenceKind::Verify: return "verify";
    case SequenceKind::Program: return "programming";
    case SequenceKind::Protect: return "protect";
    case SequenceKind::LowNoise: return "lownoise";
    case SequenceKind::None: break;
  }
  return NotedStep(guardianRecord.operation);
}


std::string Cause(const ProgramEnding& ending) {
  if (ending.signal != 0) return "stopped by " + SignalName(ending.signal);
  if (ending.exited)
    return (ending.status >= 0 ? "ended with status " + std::to_string(ending.status) : std::string("ended")) +
           " without parking the adapter";
  return "stopped by a signal it could not catch";
}

void JournalEnding(const ProgramEnding& ending, int lpt, bool parked) {
  JsonObject line;
  line.Add("time", UtcTimestamp());
  line.AddName("host", HostName());
  const OperationUnderWay& operation = guardianRecord.operation;
  line.Add("command", std::string(operation.command, strnlen(operation.command, sizeof operation.command)));
  line.Add("result", "failed");
  line.Add("step", StepAtEnd());
  if (const int32_t address = AddressCutShort(guardianRecord.activity); address >= 0)
    line.Add("address", WordToHex(static_cast<uint16_t>(address)));
  line.Add("stopped", true);
  if (ending.signal != 0) line.Add("signal", SignalName(ending.signal));
  line.Add("parked_by_guardian", parked && (GuardianDroveThePort() || !ending.crashStopRan));
  line.Add("port", lpt == 0 ? "none" : "LPT" + std::to_string(lpt));
  line.Add("port_file", lpt == 0 ? "" : guardedPorts.files[lpt - 1]);
  const OperationRange& range = operation.range;
  line.Add("device", ChipWithTop(range.deviceTop).name);
  line.Add("range", WordToHex(range.start) + "-" + WordToHex(range.end));
  // The number counted past for the chip: void, as the chip was not finished.
  if (operation.serialOffered >= 0) line.Add("serial_offered", operation.serialOffered);
  line.Add("version", record.version);
  std::string error;
  bool repaired = false;
  if (!AppendJournalLine(record.journalPath, [&line] { return line.Text(); }, repaired, error))
    std::cerr << "z8prog: --journal " << error << '\n';
  if (repaired)
    std::cerr << "z8prog: --journal " << record.journalPath
              << ": the journal held a cut line (its last line had no line end); it was ended "
                 "before this line\n";
}

// In the guardian, each time the program is seen stopped (SIGSTOP, a debugger, a paused
// container) until it parks: inside a chip sequence the voltages would stay on for as long
// as the stop lasts, so the adapter is parked now and the run's claim let go, so that the
// program, continued, cannot drive the port from its stale view of the latches (its next
// status read fails, and the sequence with it).
void WhileProgramStopped(const ProgramEnding& held) {
  const uint16_t base = guardianRecord.adapter.PortBase;
  if (base == 0 || guardianRecord.activity.kind == SequenceKind::None) return;
  const int lpt = GuardedLpt(base);
  if (lpt == 0 || held.portFiles[static_cast<size_t>(lpt - 1)] < 0) return;
  NoteGuardianDrives();
  std::string why;
  const bool parked = Park(lpt, base, held, why);
  ReleaseClaimedPortFile(held.portFiles[static_cast<size_t>(lpt - 1)]);
  const std::string voltages =
      parked ? std::string(VoltagesSwitchedOff) + " by its guardian"
             : "the adapter could not be parked (" + why + "); unplug the adapter before taking the chip out";
  std::cerr << "z8prog: "
            << EndingMessage(guardianRecord.activity,
                             "held stopped (SIGSTOP, a debugger or a paused container)", voltages)
            << '\n' << std::flush;
}

// Whether the journal at `path` holds `line` as one of its lines (its last megabyte looked at:
// the program's line, if it was written, is among the last, whatever other stations wrote).
bool JournalHolds(const std::string& path, const std::string& line) {
  if (line.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  std::string tail;
  if (fstat(fd, &info) == 0) {
    const off_t from = std::max<off_t>(0, info.st_size - (1 << 20));
    tail.resize(static_cast<size_t>(info.st_size - from));
    const ssize_t got = pread(fd, tail.data(), tail.size(), from);
    tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (from > 0) tail.insert(tail.begin(), '\n');  // a line cut at the start is no match
  }
  close(fd);
  const std::string whole = line + "\n";
  return tail.starts_with(whole) || tail.find("\n" + whole) != std::string::npos;
}

// The held record of a finished operation as the journal's line, unless the program's own
// line is there: the program's fields, the signal that ended it, time and host of now.
// Says on standard error what became of the record.
void JournalHeldRecord(const ProgramEnding& ending, const HeldRecordText& held) {
  if (JournalHolds(record.journalPath, held.written)) {
    std::cerr << "z8prog: the chip's journal line had been written\n";
    return;
  }
  std::string fields = held.fields;
  const std::string killed = "\"signal\":\"SIGKILL\"";
  if (const size_t at = fields.find(killed);
      at != std::string::npos && ending.signal != 0 && ending.signal != SIGKILL)
    fields.replace(at, killed.size(), "\"signal\":\"" + SignalName(ending.signal) + "\"");
  JsonObject front;
  front.Add("time", UtcTimestamp());
  front.AddName("host", HostName());
  std::string line = front.Text();
  line.pop_back();
  // The record's own fields after the time and host: "{a,b}" joins as ",a,b}", "{}" as "}".
  // Appended in place (a concatenated temporary draws a false -Wrestrict from GCC 12's
  // Release build).
  if (fields.size() > 2) {
    line += ',';
    line.append(fields, 1, std::string::npos);
  } else {
    line += '}';
  }
  std::string error;
  bool repaired = false;
  if (!AppendJournalLine(record.journalPath, [&line] { return line; }, repaired, error)) {
    std::cerr << "z8prog: --journal " << error << '\n';
    return;
  }
  std::cerr << "z8prog: the chip's journal line was written by the guardian\n";
}

// In the guardian, once the program has ended without its own end.
void AfterProgramEnd(const ProgramEnding& ending) {
  const uint16_t base = guardianRecord.adapter.PortBase;
  HeldRecordText held;
  const bool finished = HeldRecordForGuardian(guardianRecord.held, held);
  const char* const command = guardianRecord.operation.command;
  const bool underWay = guardianRecord.operation.open || finished;
  if (base == 0 && !underWay) return;  // no port driven, no operation begun: nothing to say
  const int lpt = GuardedLpt(base);
  // Parked by the crash path, or by the guardian while the program was stopped.
  bool parked = ending.crashStopRan || GuardianDroveThePort();
  std::string voltages = VoltagesSwitchedOff;
  if (base != 0 && !parked) {
    std::string why;
    parked = Park(lpt, base, ending, why);
    if (!parked)
      voltages = "the adapter could not be parked (" + why +
                 "); unplug the adapter before taking the chip out";
  }
  std::string message = EndingMessage(guardianRecord.activity, Cause(ending), voltages);
  // Between chip sequences: the batch step it was at, and what became of the adapter.
  const std::string step = NotedStep(guardianRecord.operation);
  if (guardianRecord.activity.kind == SequenceKind::None && underWay && !step.empty())
    message = Cause(ending) + " during the " + command + " command's " + step +
              " step; no chip sequence was running";
  if (finished)
    message = Cause(ending) + " once the " + command + " command's chip operation was over (" +
              (held.fields.find("\"result\":\"ok\"") != std::string::npos ? "ok" : "failed") + ")";
  if (guardianRecord.activity.kind == SequenceKind::None && base != 0)
    message += "; " + (parked ? std::string("the adapter was parked") : voltages);
  std::cerr << "z8prog: " << message << '\n' << std::flush;
  if (record.journalPath.empty()) return;
  if (finished) {
    JournalHeldRecord(ending, held);
  } else if (underWay) {
    JournalEnding(ending, lpt, parked);
  }
}

}  // namespace

::GuardianRecord& GuardianRecordInPage() {
  static ::GuardianRecord& inPage = NewSurvivingObject<::GuardianRecord>();
  return inPage;
}

PortGuardian::PortGuardian(bool realPorts, const std::string& journalPath, const std::string& version) {
  record = {journalPath, version, realPorts};
  guardedPorts = GuardedPorts{};
}

PortGuardian::~PortGuardian() { StopGuardian(); }

void GuardPorts(const std::array<std::string, 3>& files, const std::array<uint16_t, 3>& bases,
                const std::array<int, 3>& portFiles) {
  for (int i = 0; i < 3; ++i) {
    const std::string& file = files[static_cast<size_t>(i)];
    const bool fits = file.size() < sizeof guardedPorts.files[i];
    std::memcpy(guardedPorts.files[i], file.c_str(), fits ? file.size() + 1 : 1);
    if (!fits) guardedPorts.files[i][0] = '\0';
    guardedPorts.bases[i] = bases[static_cast<size_t>(i)];
  }
  // The trace and the pin recording are the program's: the guardian forgets its copies.
  const auto forgetRunRecords = [] {
    DropTrace();
    DropPinRecording();
  };
  if (record.wanted)
    StartGuardian({AfterProgramEnd, WhileProgramStopped, forgetRunRecords}, portFiles);
}
