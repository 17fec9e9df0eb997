#include "platform/pc/keyboard.h"

#include "platform/pc/backend.h"
#include "platform/pc/pin_recording.h"
#include "platform/pc/program_end.h"
#include "platform/system/real_time.h"
#include "platform/pc/trace.h"

uint8_t ReadKey() {
  if (StopRequested()) HonourStopRequest();
  // No chip sequence runs at a key wait: it is scheduled as ordinary work again, and the
  // trace and pin recording gathered meanwhile go to their files.
  EndChipSequence();
  WriteOutTrace();
  WriteOutPinRecording();
  const uint8_t key = CurrentBackend().ReadKeyByte();
  // A signal that arrived during the wait is honoured before the program acts on the key.
  if (StopRequested()) HonourStopRequest();
  return key;
}
