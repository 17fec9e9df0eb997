// libieee1284 claims the first ppdev node that opens to look at the ports (see
// platform/ports/probe_guard.h). So that it never claims a node another driver holds, the
// program stands in for the C library's open: while a mask is set, the nodes in it
// (bit N: /dev/parportN) do not open (EBUSY), and the library goes on to the next node;
// every other open, and every open while no mask is set, is the C library's own.
#pragma once

// Sets the nodes that do not open; 0: none (the state outside the library's look).
void SetNodesClosedToTheLibrary(unsigned mask);
