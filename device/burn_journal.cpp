#include "device/burn_journal.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "adapter/pulse_telemetry.h"
#include "buffer/data_buffer.h"
#include "buffer/load_state.h"
#include "device/sha256.h"
#include "platform/bios.h"
#include "platform/locked_files.h"
#include "platform/run_record.h"
#include "screen/hex_text.h"
#include "state/settings.h"

namespace {

int SelectedPortIndex() {
  for (int lpt = 1; lpt <= 3; ++lpt)
    if (settings.PortBase != 0 && BiosLptBase(lpt) == settings.PortBase) return lpt;
  return 0;
}

}  // namespace

namespace {

template <size_t N>
void CopyName(char (&slot)[N], std::string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, slot);
  slot[length] = '\0';
}

}  // namespace

void NoteStep(std::string_view step) {
  const int next = 1 - operationUnderWay.current;
  CopyName(operationUnderWay.steps[next], step);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the name stands before it is current
  operationUnderWay.current = next;
}

std::string NotedStep() {
  const auto& slot = operationUnderWay.steps[operationUnderWay.current & 1];
  return std::string(slot, strnlen(slot, sizeof slot));
}

ChipOperation BeginOperation(std::string command) {
  operationUnderWay.open = false;
  CopyName(operationUnderWay.command, command);
  NoteStep("");
  std::atomic_signal_fence(std::memory_order_seq_cst);
  operationUnderWay.open = true;
  ChipOperation operation;
  operation.command = std::move(command);
  operation.start = settings.StartDevice;
  operation.end = settings.EndDevice;
  operation.bufferStart = settings.StartBuffer;
  operation.file = loading.LastFile;
  operation.inputFile = !operation.file.empty();
  operation.began = Now();
  operation.pulsesBefore = pulseTelemetry;
  return operation;
}

uint16_t RangeChecksum(const ChipOperation& operation) {
  uint16_t sum = 0;
  for (unsigned i = operation.start; i <= operation.end && i < DataBufferSize; ++i)
    sum = static_cast<uint16_t>(sum + buffer.DataBuffer[i]);
  return sum;
}

std::string SelectedPortName() {
  const int lpt = SelectedPortIndex();
  return lpt == 0 ? "none" : "LPT" + std::to_string(lpt);
}

double OperationSeconds(const ChipOperation& operation) {
  return static_cast<double>((Now() - operation.began).count()) / 1e6;
}

JsonObject OperationFields(const ChipOperation& operation) {
  JsonObject fields;
  fields.Add("command", operation.command);
  if (!operation.option.empty()) fields.Add("option", operation.option);
  fields.Add("result", operation.ok ? "ok" : "failed");
  if (!operation.ok) {
    fields.Add("step", operation.step);
    if (operation.address >= 0) fields.Add("address", WordToHex(static_cast<uint16_t>(operation.address)));
    if (operation.stopped) fields.Add("stopped", true);
  }
  const int lpt = SelectedPortIndex();
  fields.Add("port", SelectedPortName());
  fields.Add("port_file", lpt == 0 ? "" : journal.portFiles[static_cast<size_t>(lpt - 1)]);
  fields.Add("device", settings.DeviceTop == 1023 ? "z86e04" : "z86e08");
  if (!operation.file.empty()) {
    fields.Add("file", operation.file);
    if (operation.inputFile) fields.Add("sha256", FileSha256(operation.file));
  }
  fields.Add("range", WordToHex(operation.start) + "-" + WordToHex(operation.end));
  fields.Add("buffer_start", WordToHex(operation.bufferStart));
  fields.Add("bytes", int64_t{operation.end} - operation.start + 1);
  fields.Add("checksum", WordToHex(RangeChecksum(operation)));
  if (operation.hasSerial) fields.Add("serial", static_cast<int64_t>(operation.serial));
  // The figures count since the last Program or Auto Program began; an operation that gave
  // no pulse of its own has none, whatever came before it.
  const int pulses = pulseTelemetry.pulses - operation.pulsesBefore.pulses;
  fields.Add("pulses", static_cast<int64_t>(pulses));
  fields.Add("long_pulses",
             static_cast<int64_t>(pulseTelemetry.longPulses - operation.pulsesBefore.longPulses));
  fields.Add("longest_pulse_us", pulses > 0 ? pulseTelemetry.longestMicroseconds : int64_t{0});
  fields.AddFixed("seconds", OperationSeconds(operation), 3);
  fields.Add("version", journal.version);
  return fields;
}

void JournalOperation(const ChipOperation& operation) {
  operationUnderWay.open = false;  // its line is written here, or there is no journal
  if (journal.path.empty()) return;
  JsonObject line;
  line.Add("time", UtcTimestamp());
  line.Add("host", HostName());
  std::string text = line.Text();
  const std::string fields = OperationFields(operation).Text();
  text.pop_back();  // the two objects become one: time and host first
  text += "," + fields.substr(1);
  std::string error;
  if (!AppendJournalLine(journal.path, text, error) && journal.problem.empty())
    journal.problem = "--journal " + error;
}
