// A PC for the driver's port-trace tests: LPT1 at 0378h is a recording port that presents
// scripted data bytes on its status lines, and a virtual-time backend records the waits.
// Progress cells are noticed through the cursor, which each cell advances by one.
// The recorded traffic is decoded into whole protocol steps ("L3=AC" for a complete latch
// write, "read" for a complete data-byte read, "wait 2", "cell"); anything that breaks the
// protocol stays a raw "out"/"in" line, so it can never match an expected step.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "adapter/latches.h"
#include "tests/test_program.h"
#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"

namespace adapter_test {

inline constexpr uint16_t Base = 0x378;

struct Event {
  char kind;  // 'o' out, 'i' in, 'w' wait, 'c' progress cell
  uint16_t port;
  uint16_t value;
};

struct Recorder {
  std::vector<Event> events;
  int cursor = 0;  // linear screen position of the cursor at the last event

  static int CursorIndex() {
    const ScreenPoint p = CursorScreenPosition();
    return p.row * 80 + p.column;
  }
  // Progress cells written since the last event.
  void NoteCells() {
    const int now = CursorIndex();
    for (; cursor < now; ++cursor) events.push_back({'c', 0, 0});
    cursor = now;
  }
  void Add(Event e) {
    NoteCells();
    events.push_back(e);
  }
  void Clear() {
    events.clear();
    cursor = CursorIndex();
  }
};

class RecordingBackend final : public Backend {
 public:
  explicit RecordingBackend(Recorder& r) : recorder_(r) {}
  uint8_t ReadKeyByte() override { EndProgram(3); }
  void Wait(uint16_t ms) override {
    recorder_.Add({'w', 0, ms});
    now_ += Microseconds{ms * 1000};
  }
  Microseconds Now() override { return now_; }
  void Bell() override {}
  void RunShell() override {}

 private:
  Recorder& recorder_;
  Microseconds now_{0};
};

// Presents data bytes as the adapter does: the high half on status bits 7-4 while control
// bit 2 is 0, the low half while it is 1, Busy (bit 7) inverted by the port. Each data-byte
// read takes the next scripted byte (taken when the low half is read); `idle` when none is left.
// `rawStatus`, when not empty, is returned first, one value per status read.
class RecordingPort final : public ParallelPortRegisters {
 public:
  explicit RecordingPort(Recorder& r) : recorder_(r) {}
  void WriteData(uint8_t v) override {
    if (onWrite) onWrite();
    recorder_.Add({'o', Base, v});
  }
  void WriteControl(uint8_t v) override {
    if (onWrite) onWrite();
    control_ = v;
    recorder_.Add({'o', Base + 2, v});
  }
  uint8_t ReadStatus() override {
    uint8_t status;
    if (!rawStatus.empty()) {
      status = rawStatus.front();
      rawStatus.pop_front();
    } else {
      const uint8_t b = presented.empty() ? idle : presented.front();
      const bool low = control_ & 0x04;
      if (low && !presented.empty()) presented.pop_front();
      status = static_cast<uint8_t>((low ? b << 4 : b) & 0xF0) ^ 0x80;
    }
    recorder_.Add({'i', Base + 1, status});
    return status;
  }

  std::deque<uint8_t> presented;
  std::deque<uint8_t> rawStatus;
  uint8_t idle = 0xFF;
  void (*onWrite)() = nullptr;  // runs before each register write is recorded

 private:
  Recorder& recorder_;
  uint8_t control_ = 0;
};

inline std::string Hex2(unsigned v) {
  char s[3];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

inline std::string Raw(const Event& e) {
  char s[32];
  if (e.kind == 'o') std::snprintf(s, sizeof s, "out %04X %02X", e.port, e.value);
  else if (e.kind == 'i') std::snprintf(s, sizeof s, "in %04X %02X", e.port, e.value);
  else if (e.kind == 'w') std::snprintf(s, sizeof s, "wait %u", e.value);
  else std::snprintf(s, sizeof s, "cell");
  return s;
}

// Latch k as addressed by control bits 3, 1, 0 with the clock bit 2 clear.
inline int LatchOfControl(uint16_t c) {
  switch (c) {
    case 0x01: return 1;
    case 0x09: return 2;
    case 0x0B: return 3;
    case 0x02: return 4;
    case 0x0A: return 5;
    default: return 0;
  }
}

inline std::vector<std::string> Decode(const std::vector<Event>& ev) {
  std::vector<std::string> out;
  auto isOut = [&](size_t i, uint16_t port, int value = -1) {
    return i < ev.size() && ev[i].kind == 'o' && ev[i].port == port &&
           (value < 0 || ev[i].value == value);
  };
  auto isIn = [&](size_t i) { return i < ev.size() && ev[i].kind == 'i' && ev[i].port == Base + 1; };
  const uint16_t D = Base, C = Base + 2;
  for (size_t i = 0; i < ev.size();) {
    if (isOut(i, D, 0) && isOut(i + 1, C, 0x03) && isOut(i + 2, C) && isOut(i + 3, D)) {
      const uint16_t sel = ev[i + 2].value;
      const int k = LatchOfControl(sel);
      if (k && isOut(i + 4, C, sel | 0x04) && isOut(i + 5, C, sel) && isOut(i + 6, C, 0x03) &&
          isOut(i + 7, D, 0)) {
        out.push_back(
            std::string("L").append(std::to_string(k)).append("=").append(Hex2(ev[i + 3].value)));
        i += 8;
        continue;
      }
    }
    if (isOut(i, C, 0x00) && isIn(i + 1) && isOut(i + 2, C, 0x04) && isIn(i + 3) &&
        isOut(i + 4, D, 0xFF) && isOut(i + 5, C, 0x03)) {
      out.push_back("read");
      i += 6;
      continue;
    }
    out.push_back(Raw(ev[i]));
    ++i;
  }
  return out;
}

inline std::string L(int k, unsigned v) {
  return std::string("L").append(std::to_string(k)).append("=").append(Hex2(v));
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline std::vector<std::string> Repeat(const std::vector<std::string>& v, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), v.begin(), v.end());
  return all;
}

inline int CountOf(const std::vector<std::string>& steps, const std::string& what) {
  int n = 0;
  for (const auto& s : steps) n += s == what;
  return n;
}

// One step a line, so a failing comparison shows a line diff.
inline std::string Lines(const std::vector<std::string>& steps) {
  std::string all;
  for (const auto& s : steps) all += s + "\n";
  return all;
}

// The decoded steps so far (Steps() of the fixture) against the expected list.
#define EXPECT_STEPS(...) EXPECT_EQ(Lines(Steps()), Lines(__VA_ARGS__))

inline std::vector<uint8_t> Shadows() {
  return {programAdapter.state.LatchImage.begin() + 1, programAdapter.state.LatchImage.end()};
}

// Fresh program state and a PC with the recording port selected as LPT1.
class AdapterTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    auto p = std::make_unique<RecordingPort>(recorder);
    port = p.get();
    PcSetup setup;
    setup.backend = std::make_unique<RecordingBackend>(recorder);
    setup.ports[0] = std::move(p);
    setup.portBase[0] = Base;
    InstallPc(std::move(setup));
    SelectPort(programAdapter, Base);
    recorder.Clear();
  }
  // Decoded steps since the last Clear (cells written up to now included).
  std::vector<std::string> Steps() {
    recorder.NoteCells();
    return Decode(recorder.events);
  }
  std::vector<std::string> TakeSteps() {
    auto s = Steps();
    recorder.Clear();
    return s;
  }

  Recorder recorder;
  RecordingPort* port = nullptr;
};

}  // namespace adapter_test
