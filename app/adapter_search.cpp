#include "app/adapter_search.h"

#include <cstdint>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "platform/bios.h"

int SelectStartPort() {
  if (const uint16_t lpt1 = BiosLptBase(1); lpt1 != 0) {
    SelectPort(lpt1);
    return 1;
  }
  if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) {
    SelectPort(lpt2);
    return 2;
  }
  return 0;
}

AdapterSearch SearchAdapter() {
  AdapterSearch search;
  if (!PortSelected()) return search;
  if (!ReadAdapterId()) {
    if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) {
      SelectPort(lpt2);
      search.movedToLpt2 = true;
    }
  }
  search.found = ReadAdapterId();
  return search;
}
