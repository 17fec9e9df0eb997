#include "app/adapter_search.h"

#include <cstdint>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "app/setup_menu.h"
#include "platform/bios.h"
#include "screen/text.h"

namespace {

// The port moves to LPT2 (base not 0), and the Setup menu's port label says so.
void SelectLpt2(uint16_t lpt2) {
  SelectPort(lpt2);
  setupMenu.SetupMenuItems[PortItem].label = Text(PortLabels[2]);
}

}  // namespace

void SelectStartPort() {
  if (const uint16_t lpt1 = BiosLptBase(1); lpt1 != 0) {
    SelectPort(lpt1);
  } else if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) {
    SelectLpt2(lpt2);
  }
}

bool SearchAdapter() {
  if (!PortSelected()) return false;
  if (!ReadAdapterId()) {
    if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) SelectLpt2(lpt2);
  }
  return ReadAdapterId();
}
