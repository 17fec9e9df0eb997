#include "app/program_state.h"

#include "adapter/activity.h"
#include "adapter/latches.h"
#include "adapter/pulse_telemetry.h"
#include "app/file_menu.h"
#include "state/settings.h"
#include "app/setup_menu.h"
#include "buffer/data_buffer.h"
#include "buffer/hex_editor.h"
#include "buffer/load_state.h"
#include "device/device_records.h"
#include "platform/video.h"
#include "screen/primitives.h"

void ResetProgramState() {
  settings = Settings{};
  session = Session{};
  buffer = BufferState{};
  adapter = AdapterState{};
  ClearPulseTelemetry();
  activity = SequenceActivity{};
  deviceRecords = DeviceRecords{};
  fileMenu = FileMenuState{};
  editor = EditorState{};
  loading = LoadState{};
  setupMenu = SetupMenuState{};
  VideoSegment = ColourTextSegment;
  CursorShape = CursorShapeLines{6, 7};
}
