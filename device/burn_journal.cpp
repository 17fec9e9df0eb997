#include "device/burn_journal.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/stop_message.h"
#include "buffer/buffer_sum.h"
#include "device/sha256.h"
#include "platform/pc/bios.h"
#include "platform/system/locked_files.h"
#include "platform/pc/program_waits.h"
#include "platform/pc/program_end.h"
#include "platform/system/run_record.h"
#include "screen/hex_text.h"

namespace {

// `text` into `slot` whole, or false (the slot then empty).
template <size_t N>
bool CopyWhole(char (&slot)[N], const std::string& text) {
  if (text.size() >= N) {
    slot[0] = '\0';
    return false;
  }
  std::memcpy(slot, text.c_str(), text.size() + 1);
  return true;
}

int SelectedPortIndex(const Adapter& adapter) {
  const uint16_t base = adapter.state.PortBase;
  for (int lpt = 1; lpt <= 3; ++lpt)
    if (base != 0 && BiosLptBase(lpt) == base) return lpt;
  return 0;
}

template <size_t N>
void CopyName(char (&slot)[N], std::string_view text) {
  // One place is kept for the closing zero: the 12-character command slot holds at most 11
  // characters, a 24-character step slot 23.
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, slot);
  slot[length] = '\0';
}

}  // namespace

void NoteStep(OperationUnderWay& operationUnderWay, std::string_view step) {
  const int next = 1 - operationUnderWay.current;
  CopyName(operationUnderWay.steps[next], step);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the name stands before it is current
  operationUnderWay.current = next;
}

std::string NotedStep(const OperationUnderWay& operationUnderWay) {
  const auto& slot = operationUnderWay.steps[operationUnderWay.current & 1];
  return std::string(slot, strnlen(slot, sizeof slot));
}

ChipOperation BeginOperation(Journal& journal, const Adapter& adapter, std::string command,
                             const OperationRange& range) {
  OperationUnderWay& operationUnderWay = journal.underWay;
  operationUnderWay.open = false;
  CopyName(operationUnderWay.command, command);
  operationUnderWay.range = range;
  operationUnderWay.serialOffered = -1;
  NoteStep(operationUnderWay, "");
  std::atomic_signal_fence(std::memory_order_seq_cst);
  operationUnderWay.open = true;
  ChipOperation operation;
  operation.command = std::move(command);
  operation.start = range.start;
  operation.end = range.end;
  operation.bufferStart = range.bufferStart;
  operation.deviceTop = range.deviceTop;
  operation.file = journal.loaded.LastFile;
  operation.inputFile = !operation.file.empty();
  if (operation.inputFile) operation.sha256 = Sha256Hex(journal.loaded.LastFileBytes);
  operation.began = Now();
  operation.pulsesBefore = adapter.pulseTelemetry;
  return operation;
}

uint16_t RangeChecksum(const ChipOperation& operation, const BufferBytes& bytes) {
  const unsigned first = operation.bytesMoved ? operation.bufferStart : operation.start;
  return BufferSum(bytes, first, first + (unsigned{operation.end} - operation.start));
}

bool HasRange(const ChipOperation& operation) {
  return operation.command == "read" || operation.command == "verify" ||
         operation.command == "program" || operation.command == "auto";
}

std::string SelectedPortName(const Adapter& adapter) {
  const int lpt = SelectedPortIndex(adapter);
  return lpt == 0 ? "none" : "LPT" + std::to_string(lpt);
}

double OperationSeconds(const ChipOperation& operation) {
  return static_cast<double>((Now() - operation.began).count()) / 1e6;
}

JsonObject OperationFields(const Journal& context, const Adapter& adapter,
                           const ChipOperation& operation) {
  const JournalState& journal = context.state;
  JsonObject fields;
  fields.Add("command", operation.command);
  if (!operation.option.empty()) fields.Add("option", operation.option);
  fields.Add("result", operation.ok ? "ok" : "failed");
  if (!operation.ok) {
    fields.Add("step", operation.step);
    if (operation.address >= 0) fields.Add("address", WordToHex(static_cast<uint16_t>(operation.address)));
    if (operation.wanted >= 0) fields.Add("wanted", ByteToHex(static_cast<uint8_t>(operation.wanted)));
    if (operation.read >= 0) fields.Add("read", ByteToHex(static_cast<uint8_t>(operation.read)));
    if (operation.stopped) fields.Add("stopped", true);
  }
  if (operation.signal != 0) fields.Add("signal", SignalName(operation.signal));
  const int lpt = SelectedPortIndex(adapter);
  fields.Add("port", SelectedPortName(adapter));
  fields.AddName("port_file", lpt == 0 ? "" : journal.portFiles[static_cast<size_t>(lpt - 1)]);
  fields.Add("device", ChipWithTop(operation.deviceTop).name);
  if (!operation.file.empty()) {
    fields.AddName("file", operation.file);
    if (operation.inputFile && !operation.sha256.empty()) fields.Add("sha256", operation.sha256);
  }
  if (HasRange(operation)) {
    fields.Add("range", WordToHex(operation.start) + "-" + WordToHex(operation.end));
    fields.Add("buffer_start", WordToHex(operation.bufferStart));
    fields.Add("bytes", int64_t{operation.end} - operation.start + 1);
    fields.Add("checksum", WordToHex(RangeChecksum(operation, context.bytes)));
  }
  if (operation.hasSerial)
    fields.Add(operation.serialUsed ? "serial" : "serial_offered",
               static_cast<int64_t>(operation.serial));
  // The figures count since the last Program or Auto Program began; an operation that gave
  // no pulse of its own has none, whatever came before it. Program pulses and option pulses
  // are measured apart: lock gives only an option pulse.
  const PulseTelemetry& before = operation.pulsesBefore;
  const PulseTelemetry& pulseTelemetry = adapter.pulseTelemetry;
  const int pulses = pulseTelemetry.pulses - before.pulses;
  const int optionPulses = pulseTelemetry.optionPulses - before.optionPulses;
  fields.Add("pulses", static_cast<int64_t>(pulses));
  if (operation.command != "lock") {
    fields.Add("long_pulses", static_cast<int64_t>(pulseTelemetry.longPulses - before.longPulses));
    fields.Add("longest_pulse_us",
               pulses > optionPulses ? pulseTelemetry.longestMicroseconds : int64_t{0});
  }
  if (optionPulses > 0) fields.Add("option_pulse_us", pulseTelemetry.longestOptionMicroseconds);
  fields.AddFixed("seconds", OperationSeconds(operation), 3);
  fields.Add("version", journal.version);
  return fields;
}

void HoldRecord(Journal& journal, const Adapter& adapter, const ChipOperation& operation) {
  if (journal.state.path.empty()) return;
  HeldRecord& heldRecord = journal.held;
  ChipOperation killed = operation;
  if (killed.signal == 0) killed.signal = HeldStopSignal();
  if (killed.signal == 0) killed.signal = SIGKILL;
  heldRecord.held = 0;
  heldRecord.written[0] = '\0';
  const bool fits =
      CopyWhole(heldRecord.fields, OperationFields(journal, adapter, killed).Text());
  std::atomic_signal_fence(std::memory_order_seq_cst);  // whole before it is held
  heldRecord.held = fits ? 1 : 0;
}

bool HeldRecordForGuardian(const HeldRecord& heldRecord, HeldRecordText& record) {
  if (heldRecord.held == 0) return false;
  record.fields = std::string(heldRecord.fields, strnlen(heldRecord.fields, sizeof heldRecord.fields));
  record.written = std::string(heldRecord.written, strnlen(heldRecord.written, sizeof heldRecord.written));
  return true;
}

void JournalOperation(Journal& context, const Adapter& adapter, const ChipOperation& operation) {
  HoldRecord(context, adapter, operation);
  context.underWay.open = false;  // its line is written here, or there is no journal
  JournalState& journal = context.state;
  HeldRecord& heldRecord = context.held;
  if (journal.path.empty()) return;
  // Made once the journal is locked: a stop signal that came while waiting for the lock is
  // named. Time and host first, then the operation's own fields.
  const auto makeLine = [&context, &heldRecord, &adapter, &operation] {
    ChipOperation now = operation;
    if (now.signal == 0) now.signal = HeldStopSignal();
    JsonObject line;
    line.Add("time", UtcTimestamp());
    line.AddName("host", HostName());
    line.Append(OperationFields(context, adapter, now));
    std::string text = line.Text();
    // Kept for the guardian, which then finds it in the journal or writes the record itself.
    CopyWhole(heldRecord.written, text);
    return text;
  };
  std::string error;
  bool repaired = false;
  if (!AppendJournalLine(journal.path, makeLine, repaired, error) && journal.problem.empty())
    journal.problem = "--journal " + error;
  heldRecord.held = 0;
  if (repaired && journal.notice.empty())
    journal.notice = "--journal " + journal.path +
                     ": the journal held a cut line (its last line had no line end); it was ended "
                     "before this run's line";
}
