#include "ppdev/device_vcd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/pins/pin_recorder.h"
#include "sim/adapter_reading.h"

namespace {

constexpr size_t WriteOutSize = 64 * 1024;

struct DeviceVcd {
  std::FILE* file = nullptr;
  std::unique_ptr<PinRecorder> recorder;
  std::chrono::steady_clock::time_point origin;
  int64_t last = 0;
};
DeviceVcd vcd;

void WriteOut() {
  const std::string text = vcd.recorder->Writer().TakeText();
  std::fwrite(text.data(), 1, text.size(), vcd.file);
}

}  // namespace

bool OpenDeviceVcd() {
  const char* path = std::getenv("Z8PPDEV_VCD");
  // Unset or empty counts as success: no recording was asked for.
  if (path == nullptr || *path == '\0') return true;
  vcd.file = std::fopen(path, "w");
  if (vcd.file == nullptr) return false;
  vcd.recorder = std::make_unique<PinRecorder>(ModelAdapterReading());
  vcd.origin = std::chrono::steady_clock::now();
  return true;
}

void DeviceVcdAccess(int port, int offset, uint8_t value) {
  if (!vcd.recorder) return;
  PinRecorder& recorder = *vcd.recorder;
  vcd.last = recorder.RealClockTime(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - vcd.origin).count());
  // Ports count from 0 here and from 1 in the recorder.
  if (offset == 0) recorder.WriteData(port + 1, value, vcd.last);
  if (offset == 1) recorder.ReadStatus(port + 1, value, vcd.last);
  if (offset == 2) recorder.WriteControl(port + 1, value, vcd.last);
  if (recorder.Writer().PendingSize() >= WriteOutSize && !recorder.PulseRunning()) WriteOut();
}

void CloseDeviceVcd() {
  if (!vcd.recorder) return;
  // One microsecond past the last access, so its values have a length.
  vcd.recorder->Writer().Finish(vcd.last + 1);
  WriteOut();
  std::fclose(vcd.file);
  vcd = DeviceVcd{};
}
