// A port driven through a ppdev file that is open and claimed already: the guardian's copy
// of the run's own port file. Nothing is opened or claimed, so the kernel writes nothing of
// its own to the port; register values are the port's own (PPWCONTROL takes the control
// register as it is, bit 2 the latch clock).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/pc/backend.h"

// Lets go of the claim of the port file `fd` (shared with the run: its accesses then fail).
void ReleaseClaimedPortFile(int fd);

class ClaimedPortFile : public ParallelPortRegisters {
 public:
  explicit ClaimedPortFile(int fd) : fd_(fd) {}
  void WriteData(uint8_t value) override;
  void WriteControl(uint8_t value) override;
  uint8_t ReadStatus() override;
  // The control register as the port holds it now; false when the file does not answer
  // (no longer claimed: the run had let go of the port).
  bool ReadControl(uint8_t& value);
  // Whether every access so far was answered.
  bool Answered() const { return answered_; }
  // The control register last written here; -1 before the first write.
  int LastControl() const { return control_; }

 private:
  int fd_;
  bool answered_ = true;
  int control_ = -1;
};
