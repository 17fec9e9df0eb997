// Where a chip sequence's progress goes. A sequence only says "one more cell", filler cells
// included; each front end passes its own sink: the full screen draws character 178 at the
// cursor, batch mode a bar on standard error.
#pragma once

class ProgressSink {
 public:
  virtual void Cell() = 0;

 protected:
  ~ProgressSink() = default;
};
