// A backend that passes everything to another one and adds up the waits asked of it: the
// time a chip sequence cannot go below.
#pragma once
#include <chrono>
#include <memory>
#include <utility>

#include "platform/pc/backend.h"

class MeasuringBackend final : public Backend {
 public:
  explicit MeasuringBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
  uint8_t ReadKeyByte() override { return inner_->ReadKeyByte(); }
  void Wait(uint16_t milliseconds) override {
    waitSum_ += std::chrono::milliseconds(milliseconds);
    inner_->Wait(milliseconds);
  }
  Microseconds Now() override { return inner_->Now(); }
  void Bell() override { inner_->Bell(); }
  void RunShell() override { inner_->RunShell(); }

  Microseconds WaitSum() const { return waitSum_; }
  void ResetWaitSum() { waitSum_ = Microseconds{0}; }

 private:
  std::unique_ptr<Backend> inner_;
  Microseconds waitSum_{0};
};
