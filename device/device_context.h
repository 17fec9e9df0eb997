// What the device menu and its dialogs work on, handed to each of them by the full screen:
// the adapter, the settings (the dialogs' range and the device type), the session (whether the adapter
// answered), the buffer the chip is read into and programmed from, and the menu's and
// dialogs' records.
#pragma once
#include "buffer/data_buffer.h"
#include "device/device_records.h"
#include "state/settings.h"

struct Adapter;  // adapter/adapter.h

struct DeviceContext {
  Adapter& adapter;  // the adapter each operation drives
  Settings& settings;
  const Session& session;
  BufferState& buffer;
  DeviceRecords& records;
};
