#include "platform/program_end.h"

#include <array>
#include <csignal>
#include <string>

#include "platform/pc_state.h"

namespace {

// The signal that asked the run to stop; 0 while none did. Written by the signal handler.
volatile std::sig_atomic_t requestedSignal = 0;

struct StopState {
  void (*emergencyStop)() = nullptr;
  bool inEmergencyStop = false;  // the stop is running: no second stop, no stop request
  std::string fatalMessage;
};
StopState stopState;

constexpr std::array<int, 3> StopSignals = {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, 3> previousActions{};

extern "C" void NoteStopSignal(int signal) { requestedSignal = signal; }

}  // namespace

void EndProgram(int status) { throw ProgramEnded{status}; }

void SetEmergencyStop(void (*stop)()) { stopState.emergencyStop = stop; }

void RunEmergencyStop() {
  if (stopState.emergencyStop == nullptr || stopState.inEmergencyStop) return;
  stopState.inEmergencyStop = true;
  try {
    stopState.emergencyStop();
  } catch (...) {
  }
  stopState.inEmergencyStop = false;
}

void FatalError(std::string_view message) {
  NoteFatalMessage(message);
  RunEmergencyStop();
  throw ProgramEnded{1};
}

bool StopRequested() { return requestedSignal != 0 && !stopState.inEmergencyStop; }

void HonourStopRequest() {
  const int signal = requestedSignal;
  RunEmergencyStop();
  throw ProgramEnded{128 + signal};
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (size_t i = 0; i < StopSignals.size(); ++i)
    sigaction(StopSignals[i], &action, &previousActions[i]);
}

void RestoreStopSignals() {
  for (size_t i = 0; i < StopSignals.size(); ++i)
    sigaction(StopSignals[i], &previousActions[i], nullptr);
}

void ResetStopState() {
  requestedSignal = 0;
  stopState = StopState{};
}

const std::string& FatalMessage() { return stopState.fatalMessage; }

void NoteFatalMessage(std::string_view message) {
  if (stopState.fatalMessage.empty()) stopState.fatalMessage = message;
}
