#include "app/adapter_search.h"

#include <cstdint>

#include "adapter/adapter.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "platform/pc/bios.h"

int SelectStartPort(Adapter& adapter) {
  if (const uint16_t lpt1 = BiosLptBase(1); lpt1 != 0) {
    SelectPort(adapter, lpt1);
    return 1;
  }
  if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) {
    SelectPort(adapter, lpt2);
    return 2;
  }
  return 0;
}

AdapterSearch SearchAdapter(Adapter& adapter) {
  AdapterSearch search;
  if (!PortSelected(adapter)) return search;
  if (!ReadAdapterId(adapter)) {
    if (const uint16_t lpt2 = BiosLptBase(2); lpt2 != 0) {
      SelectPort(adapter, lpt2);
      search.movedToLpt2 = true;
    }
  }
  search.found = ReadAdapterId(adapter);
  return search;
}
