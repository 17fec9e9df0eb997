// The line a stop by signal leaves: what was running, where, and what it means for the chip.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "adapter/activity.h"
#include "adapter/stop_message.h"

namespace {

TEST(StopMessage, SaysWhatTheChipWentThrough) {
  struct Case { SequenceActivity at; int signal; const char* text; };
  const Case cases[] = {
      {{SequenceKind::None, 0, 0}, SIGTERM, "stopped by SIGTERM; no chip operation was running"},
      {{SequenceKind::Program, 0, 0x270}, SIGINT,
       "stopped by SIGINT during Program at 0270; the programming voltage and supply were "
       "switched off; bytes 0000 to 026F are programmed, the byte at 0270 perhaps in part"},
      {{SequenceKind::Program, 0x100, 0x100}, SIGHUP,
       "stopped by SIGHUP during Program at 0100; the programming voltage and supply were "
       "switched off; no byte of the range was programmed yet, the byte at 0100 perhaps in part"},
      {{SequenceKind::Read, 0, 0x12}, SIGQUIT,
       "stopped by SIGQUIT during Read at 0012; the programming voltage and supply were "
       "switched off; the chip was only being read; the buffer holds the bytes read before 0012"},
      {{SequenceKind::BlankCheck, 0, 0x7FF}, SIGUSR1,
       "stopped by SIGUSR1 during Blank check at 07FF; the programming voltage and supply were "
       "switched off; the chip was only being read"},
      {{SequenceKind::Verify, 0, 0x3}, SIGALRM,
       "stopped by SIGALRM during Verify at 0003; the programming voltage and supply were "
       "switched off; the chip was only being read"},
      {{SequenceKind::Protect, 0, 0}, SIGTERM,
       "stopped by SIGTERM during Lock (protect); the programming voltage and supply were "
       "switched off; the protect bit may or may not be set"},
      {{SequenceKind::LowNoise, 0, 0}, SIGRTMIN + 2,
       "stopped by SIGRTMIN+2 during Lock (low noise); the programming voltage and supply were "
       "switched off; the low-noise bit may or may not be set"},
  };
  for (const Case& c : cases) EXPECT_EQ(StopMessage(c.at, c.signal), c.text);
}

}  // namespace
