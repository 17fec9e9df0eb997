#include "platform/headless/headless_backend.h"

#include "platform/pc/snapshots.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/program_end.h"
#include "platform/system/real_wait.h"
#include "platform/pc/shell.h"
#include "platform/system/suspend_request.h"

namespace {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(std::vector<ScriptStep> script, bool realTime)
      : script_(std::move(script)), realTime_(realTime), origin_(RealClock::now()) {
    InstallSuspendRequest();
  }
  ~HeadlessBackend() override { RestoreSuspendSignal(); }

  uint8_t ReadKeyByte() override {
    while (next_ < script_.size() && script_[next_].snapshot) {
      TakeSnapshot();
      ++next_;
    }
    if (StopRequested()) HonourStopRequest();
    // A stop signal (SIGTSTP, SIGTTIN, SIGTTOU) that came during a chip sequence takes
    // effect here, with the adapter parked.
    if (SuspendRequested()) SuspendNow();
    if (StopRequested()) HonourStopRequest();
    if (next_ == script_.size()) {
      // Said once the terminal is back, so that a script cut short is not taken for a Quit.
      NoteFatalMessage("the key script is used up: the program asked for another key");
      EndProgram(3);
    }
    return script_[next_++].key;
  }

  void Wait(uint16_t milliseconds) override {
    if (!realTime_) {
      virtualNow_ += std::chrono::milliseconds(milliseconds);
      return;
    }
    WaitUntil(RealClock::now() + std::chrono::milliseconds(milliseconds));
  }

  Microseconds Now() override {
    if (!realTime_) return virtualNow_;
    return std::chrono::duration_cast<Microseconds>(RealClock::now() - origin_);
  }

  void Bell() override {}

  void RunShell() override { RunUserShell(true); }

 private:
  std::vector<ScriptStep> script_;
  size_t next_ = 0;
  bool realTime_;
  RealClock::time_point origin_;
  Microseconds virtualNow_{0};
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(std::vector<ScriptStep> script, bool realTime) {
  return std::make_unique<HeadlessBackend>(std::move(script), realTime);
}
