// The start-up's choice of port and its search for the adapter, shared by the full screen
// and batch mode so that both touch the adapter alike.
#pragma once

#include "adapter/latches.h"  // PortSelected

// LPT1 when the BIOS lists it; without LPT1 the start-up goes to LPT2 if there is one. A PC
// whose BIOS lists neither runs with no port at all (PortSelected false): the adapter is
// never touched. Gives the LPT chosen, 1 or 2, 0 for none (the full screen's Setup menu
// names LPT2 when it was).
int SelectStartPort(Adapter& adapter);
// First try on the start port, then LPT2 when the BIOS lists it; the second try is always
// made, so an adapter found at once is identified twice.
struct AdapterSearch {
  bool found = false;       // the adapter answered the last try
  bool movedToLpt2 = false; // the first try failed and the port moved to LPT2
};
AdapterSearch SearchAdapter(Adapter& adapter);
