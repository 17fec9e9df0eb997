// What the device menu and its dialogs work on, handed to each of them by the full screen:
// the settings (the dialogs' range and the device type), the session (whether the adapter
// answered), the buffer the chip is read into and programmed from, the menu's and dialogs'
// records, the adapter the operations drive and the journal they are written to.
#pragma once
#include "adapter/adapter.h"
#include "buffer/data_buffer.h"
#include "device/burn_journal.h"
#include "device/device_records.h"
#include "state/settings.h"

struct DeviceContext {
  Settings& settings;
  const Session& session;
  BufferState& buffer;
  DeviceRecords& records;
  Adapter& adapter;
  Journal& journal;
};
