#include "app/adapter_search.h"

#include <cstdint>

#include "adapter/adapter.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "app/setup_menu.h"
#include "platform/bios.h"
#include "screen/text.h"

namespace {

// The port moves to LPT2 (base not 0), and the Setup menu's port label says so.
void SelectLpt2(Adapter& adapter, uint16_t lpt2) {
  SelectPort(adapter, lpt2);
  setupMenu.SetupMenuItems[PortItem].label = Text(PortLabels[2]);
}

}  // namespace

void SelectStartPort(Adapter& adapter) {
  if (const uint16_t lpt1 = BiosLptBase(1); lpt1 != 0) {
    SelectPort(adapter, lpt1);
  } else if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) {
    SelectLpt2(adapter, lpt2);
  }
}

bool SearchAdapter(Adapter& adapter) {
  if (!PortSelected(adapter)) return false;
  if (!ReadAdapterId(adapter)) {
    if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) SelectLpt2(adapter, lpt2);
  }
  return ReadAdapterId(adapter);
}
