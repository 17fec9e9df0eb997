// The key source on the open curses screen: wide-character reads with a short timeout, so
// that the key wait can look at stop requests between them.
#pragma once
#include "platform/terminal/key_decoder.h"

class CursesInput final : public TerminalInputSource {
 public:
  // Takes the locale's character type as it is now: set it first.
  CursesInput();
  TerminalInput Read() override;        // waits at most ReadTimeoutMs
  TerminalInput ReadNoWait() override;  // only what has already arrived
  TerminalInput ReadFollowing() override;
  std::string KeyName(uint32_t code) override;

  static constexpr int ReadTimeoutMs = 100;

 private:
  TerminalInput ReadWithin(int milliseconds);

  bool bytes_;  // a single-byte locale: read bytes, not multibyte characters
};

// Sets up key reading on the open curses screen: keypad decoding of the sequences that the
// terminal description lists, and a short Esc delay. The key decoder reads the others.
void SetUpKeys();
