#include "app/program_state.h"

#include "adapter/latches.h"
#include "app/settings.h"
#include "buffer/data_buffer.h"

void ResetProgramState() {
  settings = Settings{};
  session = Session{};
  buffer = BufferState{};
  adapter = AdapterState{};
}
