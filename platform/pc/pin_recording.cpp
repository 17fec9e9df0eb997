#include "platform/pc/pin_recording.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "platform/pc/pc_state.h"
#include "platform/system/real_wait.h"
#include "platform/pc/timing.h"

namespace {

// Written out once this much has gathered and no pulse runs; a pulse adds a few hundred bytes.
constexpr size_t WriteOutSize = 64 * 1024;

Recording& TheRecording() { return CurrentPc().recording; }

void WriteOut() {
  Recording& recording = TheRecording();
  const std::string text = recording.recorder->Writer().TakeText();
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0 && !recording.failed) {
    const ssize_t wrote = write(recording.fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      recording.failed = true;
      return;
    }
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
}

// The time of an access now being made.
int64_t AccessTime() {
  Recording& recording = TheRecording();
  if (recording.clock == PinClock::Virtual) return recording.now++;
  return recording.recorder->RealClockTime(
      std::chrono::duration_cast<std::chrono::microseconds>(RealClock::now() - recording.origin).count());
}

void AfterAccess() {
  const Recording& recording = TheRecording();
  if (recording.recorder->Writer().PendingSize() >= WriteOutSize && !PulseRunning()) WriteOut();
}

}  // namespace

bool OpenPinRecording(const std::string& path, PinClock clock, AdapterReading reading) {
  ClosePinRecording();
  if (path.empty()) return true;
  Recording& recording = TheRecording();
  recording.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (recording.fd < 0) return false;
  recording.failed = false;
  recording.clock = clock;
  recording.recorder = std::make_unique<PinRecorder>(reading);
  StartPinRecordingClock();
  return true;
}

bool PinRecordingEnabled() { return TheRecording().recorder != nullptr; }

void StartPinRecordingClock() {
  Recording& recording = TheRecording();
  recording.origin = RealClock::now();
  recording.now = 0;
}

void RecordDataWrite(int lpt, uint8_t value) {
  Recording& recording = TheRecording();
  if (!recording.recorder) return;
  recording.recorder->WriteData(lpt, value, AccessTime());
  AfterAccess();
}

void RecordControlWrite(int lpt, uint8_t value) {
  Recording& recording = TheRecording();
  if (!recording.recorder) return;
  recording.recorder->WriteControl(lpt, value, AccessTime());
  AfterAccess();
}

void RecordStatusRead(int lpt, uint8_t value) {
  Recording& recording = TheRecording();
  if (!recording.recorder) return;
  recording.recorder->ReadStatus(lpt, value, AccessTime());
  AfterAccess();
}

void RecordWait(uint16_t milliseconds) {
  Recording& recording = TheRecording();
  if (recording.recorder && recording.clock == PinClock::Virtual)
    recording.now += int64_t{milliseconds} * 1000;
}

void WriteOutPinRecording() {
  Recording& recording = TheRecording();
  if (recording.recorder) WriteOut();
}

void DropPinRecording() {
  Recording& recording = TheRecording();
  if (recording.fd >= 0) close(recording.fd);
  recording = Recording{};
}

bool ClosePinRecording() {
  Recording& recording = TheRecording();
  if (!recording.recorder) return true;
  const int64_t end = recording.clock == PinClock::Virtual ? recording.now : AccessTime();
  recording.recorder->Writer().Finish(end);
  WriteOut();
  if (close(recording.fd) != 0 && errno != EINTR) recording.failed = true;
  const bool written = !recording.failed;
  recording = Recording{};
  return written;
}
