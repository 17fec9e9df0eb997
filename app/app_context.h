// What the full screen works on, handed by ProgramMain to the main loop and from there to the
// menus, the editor and the dialogs, each of which takes only the pieces it reads and writes.
#pragma once
#include "app/file_menu.h"
#include "app/setup_menu.h"
#include "buffer/data_buffer.h"
#include "buffer/hex_editor.h"
#include "buffer/load_state.h"
#include "device/device_context.h"
#include "device/device_records.h"
#include "state/settings.h"

struct AppContext {
  Settings& settings;
  Session& session;
  BufferState& buffer;
  EditorState& editor;
  LoadState& loading;
  DeviceRecords& deviceRecords;
  FileMenuState& fileMenu;
  SetupMenuState& setupMenu;
  Adapter& adapter;  // the adapter the device menu and the Setup menu drive
  Journal& journal;  // the journal of the device menu's operations
  // The pieces the device menu and its dialogs take.
  DeviceContext Device() const {
    return {settings, session, buffer, deviceRecords, adapter, journal};
  }
};
