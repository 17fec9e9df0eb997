// libieee1284 looks at the ports (ieee1284_find_ports) by claiming the first ppdev node
// /dev/parport0 .. /dev/parport7 that opens, whatever port the run uses, and without PPEXCL:
// a claim that sleeps while another driver has that port claimed (platform/ports/port_holder.h).
// While a ProbeGuard lives, the guard has that node claimed itself, exclusively, so that the
// library's claim is refused at once and writes nothing. Where the guard's own claim is
// refused (another driver is registered there) and the port is claimed now by anything but
// this same program (whose exclusive claim refuses the library's at once too), the library's
// claim would sleep: that node is closed to the library (platform/ports/probe_open.h) and
// the next one is looked at. Where it is claimed by nothing now (most often another
// program's own look at the ports, about to end), the guard's claim is tried again for up to
// half a second before the library may look: two libraries' looks at one node at once would
// leave one claim asleep. Where no node is left, Refusal() says why and the library must
// not look.
#pragma once
#include <string>

class ProbeGuard {
 public:
  ProbeGuard();
  ~ProbeGuard();
  ProbeGuard(const ProbeGuard&) = delete;
  ProbeGuard& operator=(const ProbeGuard&) = delete;

  // Empty when the library may look.
  const std::string& Refusal() const { return refusal_; }

 private:
  int fd_ = -1;  // the claimed node
  std::string refusal_;
};
