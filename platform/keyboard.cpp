#include "platform/keyboard.h"

#include "platform/backend.h"
#include "platform/program_end.h"

uint8_t ReadKey() {
  if (StopRequested()) HonourStopRequest();
  const uint8_t key = CurrentBackend().ReadKeyByte();
  // A signal that arrived during the wait is honoured before the program acts on the key.
  if (StopRequested()) HonourStopRequest();
  return key;
}
