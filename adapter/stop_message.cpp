#include "adapter/stop_message.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "adapter/activity.h"

namespace {

std::string Hex4(int value) {
  char text[8];
  // The mask holds a negative value to four digits: -1 gives FFFF.
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
  return text;
}

}  // namespace

std::string SignalName(int signal) {
  // An if and not a case label, because SIGRTMIN is worked out at run time.
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  if (const char* name = sigabbrev_np(signal)) return std::string("SIG") + name;
  return "signal " + std::to_string(signal);
}

std::string StopMessage(const SequenceActivity& at, int signal) {
  return EndingMessage(at, "stopped by " + SignalName(signal), VoltagesSwitchedOff);
}

std::string EndingMessage(const SequenceActivity& at, const std::string& cause,
                          const std::string& voltages) {
  std::string text = cause;
  if (at.kind == SequenceKind::None) return text + "; no chip operation was running";
  const std::string off = "; " + voltages + "; ";
  const std::string where = " at " + Hex4(at.address);
  switch (at.kind) {
    case SequenceKind::Program:
      text += " during Program" + where + off;
      if (at.address == at.start + 1)
        text += "byte " + Hex4(at.start) + " is programmed, ";
      else if (at.address > at.start)
        text += "bytes " + Hex4(at.start) + " to " + Hex4(at.address - 1) + " are programmed, ";
      else
        text += "no byte of the range was programmed yet, ";
      return text + "the byte at " + Hex4(at.address) + " perhaps in part";
    case SequenceKind::Read:
      return text + " during Read" + where + off +
             "the chip was only being read; the buffer holds the bytes read before " +
             Hex4(at.address);
    case SequenceKind::BlankCheck:
      return text + " during Blank check" + where + off + "the chip was only being read";
    case SequenceKind::Verify:
      return text + " during Verify" + where + off + "the chip was only being read";
    case SequenceKind::Protect:
      return text + " during Lock (protect)" + off + "the protect bit may or may not be set";
    case SequenceKind::LowNoise:
      return text + " during Lock (low noise)" + off +
             "the low-noise bit may or may not be set";
    case SequenceKind::None:
      break;
  }
  return text;
}
