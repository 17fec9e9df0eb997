// The key source on the open curses screen: wide-character reads with a short timeout, so
// that the key wait can look at stop requests between them.
#pragma once
#include "platform/terminal/key_decoder.h"

class CursesInput final : public TerminalInputSource {
 public:
  TerminalInput Read() override;        // waits at most ReadTimeoutMs
  TerminalInput ReadNoWait() override;  // only what has already arrived
  std::string KeyName(uint32_t code) override;

  static constexpr int ReadTimeoutMs = 100;
};

// Sets up key reading on the open curses screen: keypad decoding, a short Esc delay, and
// escape sequences for Home, End, Ctrl-Home and Ctrl-End that the terminal description
// lacks (codes of our own for the Ctrl forms, made known to `decoder`).
void SetUpKeys(KeyDecoder& decoder);
