#include "platform/headless/headless_backend.h"

#include <thread>

#include "platform/headless/snapshots.h"
#include "platform/program_end.h"
#include "platform/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

// The last stretch of a real wait is spun, not slept: a sleep may overshoot by the
// scheduler's wake-up latency, and a wait must never be shorter than asked.
constexpr auto SpinStretch = std::chrono::microseconds(200);

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(std::vector<ScriptStep> script, bool realTime)
      : script_(std::move(script)), realTime_(realTime), origin_(Clock::now()) {}

  uint8_t ReadKeyByte() override {
    while (next_ < script_.size() && script_[next_].snapshot) {
      TakeSnapshot();
      ++next_;
    }
    if (StopRequested()) HonourStopRequest();
    if (next_ == script_.size()) EndProgram(3);
    return script_[next_++].key;
  }

  void Wait(uint16_t milliseconds) override {
    if (!realTime_) {
      virtualNow_ += std::chrono::milliseconds(milliseconds);
      return;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (deadline - Clock::now() > SpinStretch) std::this_thread::sleep_until(deadline - SpinStretch);
    while (Clock::now() < deadline) {
    }
  }

  Microseconds Now() override {
    if (!realTime_) return virtualNow_;
    return std::chrono::duration_cast<Microseconds>(Clock::now() - origin_);
  }

  void Bell() override {}

  void RunShell() override { RunUserShell(true); }

 private:
  std::vector<ScriptStep> script_;
  size_t next_ = 0;
  bool realTime_;
  Clock::time_point origin_;
  Microseconds virtualNow_{0};
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptStep> script, bool realTime) {
  return std::make_unique<HeadlessBackend>(std::move(script), realTime);
}
