// Who holds a parallel port, as the kernel shows it. A claim of a port that another driver
// has claimed sleeps in the kernel (parport_claim_or_block), and it sleeps holding ppdev's one
// lock for every port: every other program's accesses to any port wait with it, a program
// pulse on another adapter included. So no claim is ever made that could sleep. The
// program's own claims are exclusive, and an exclusive registration is refused at once
// (ENXIO) while any other driver is registered on the port; the one claim that could sleep
// is libieee1284's look at the ports (platform/ports/probe_guard.h).
#pragma once
#include <string>
#include <vector>

// The driver that has port `number` (parportN) claimed now, as its devices/active names it
// ("lp0", "ppdev0"); "none" when it is free or the system does not say.
std::string PortActiveDevice(int number);

// The refusal said of port `number` held by `active` (its devices/active word, not "none"),
// with `holders`, the processes that have its device file open ("" when none is seen).
std::string HeldPortText(int number, const std::string& active, const std::string& holders);

struct PortHolder;
// Whether `holders` (the processes that have a port's device file open, not empty) are all
// this same program: it claims its ports exclusively, so that another claim of the port is
// refused at once.
bool OnlyThisProgram(const std::vector<PortHolder>& holders);

// The kernel's numbers of the ports it lists under /proc/sys/dev/parport, in order.
std::vector<int> ListedPortNumbers();
