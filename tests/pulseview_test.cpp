// PulseView opens the program's pin recording as it is (`pulseview -i run.vcd`) and draws
// every one-bit variable's trace in its row: PulseView (under Xvfb, through
// tests/sigrok/pulseview-screenshot) is judged by features of its screen, not pixels: the
// rows' trace lines, low (red) and high (green), top to bottom, must be what the recording's
// levels say for each pin in the file's order.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

bool Have(const std::string& tool) {
  return RunProcess({"/bin/sh", "-c", "command -v " + tool}).status == 0;
}

// A channel as PulseView should draw it over the whole recording: whether it is low, and
// high, for long enough (a tenth of the time) to draw a line; a level held for less than a
// fiftieth is drawn as edges only and is not judged.
struct Expected {
  std::string name;
  int low = -1;   // 1 a line must show, 0 none may, -1 either
  int high = -1;
};

std::vector<Expected> FromRecording(const std::string& text) {
  std::vector<std::string> ids;
  std::map<std::string, size_t> index;
  std::vector<Expected> channels;
  std::istringstream words(text);
  std::vector<double> highTime;
  std::vector<int> level;
  double now = 0, last = 0;
  bool definitions = true;
  for (std::string word; words >> word;) {
    if (definitions) {
      if (word == "$var") {
        std::string type, width, id, name;
        words >> type >> width >> id >> name;
        if (type == "wire" && width == "1") {
          index[id] = channels.size();
          channels.push_back({name});
        }
      } else if (word == "$enddefinitions") {
        definitions = false;
        highTime.assign(channels.size(), 0);
        level.assign(channels.size(), 0);  // sigrok reads x as low
      }
      continue;
    }
    if (word[0] == '#') {
      now = std::stod(word.substr(1));
      for (size_t c = 0; c < channels.size(); ++c) highTime[c] += level[c] * (now - last);
      last = now;
    } else if (word[0] == 'r') {
      words >> word;
    } else if (const auto it = index.find(word.substr(1)); it != index.end()) {
      level[it->second] = word[0] == '1';
    }
  }
  for (size_t c = 0; c < channels.size(); ++c) {
    const double high = highTime[c] / now;
    channels[c].high = high >= 0.1 ? 1 : high < 0.02 ? 0 : -1;
    channels[c].low = 1 - high >= 0.1 ? 1 : 1 - high < 0.02 ? 0 : -1;
  }
  return channels;
}

struct Picture {
  int width = 0, height = 0;
  std::string pixels;  // RGB
  bool Is(int x, int y, int r, int g, int b) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return static_cast<uint8_t>(pixels[i]) == r && static_cast<uint8_t>(pixels[i + 1]) == g &&
           static_cast<uint8_t>(pixels[i + 2]) == b;
  }
};

Picture ReadPpm(const std::string& data) {
  Picture picture;
  std::istringstream in(data);
  std::string magic;
  int maximum = 0;
  in >> magic >> picture.width >> picture.height >> maximum;
  in.get();
  picture.pixels = data.substr(static_cast<size_t>(in.tellg()));
  EXPECT_EQ(magic, "P6");
  EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height * 3);
  return picture;
}

// A drawn row: its low line and its high line, found or not.
struct Row {
  bool low = false, high = false;
};

// The trace lines across the picture, top to bottom: a screen row counts as a line when a
// twentieth of its width is PulseView's low or high trace colour. A high line pairs with the
// low line just below it (PulseView draws a trace 20 to 45 pixels high) into one row.
std::vector<Row> Rows(const Picture& p) {
  struct Line {
    int y;
    bool high;
  };
  std::vector<Line> lines;
  for (int y = 0; y < p.height; ++y) {
    int red = 0, green = 0;
    for (int x = 0; x < p.width; ++x) {
      red += p.Is(x, y, 192, 0, 0);
      green += p.Is(x, y, 0, 192, 0);
    }
    const int enough = p.width / 20;
    if (red < enough && green < enough) continue;
    const bool high = green > red;
    if (!lines.empty() && lines.back().y == y - 1 && lines.back().high == high) {
      lines.back().y = y;
      continue;
    }
    lines.push_back({y, high});
  }
  std::vector<Row> rows;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].high) {
      rows.push_back({true, false});
      continue;
    }
    const bool pairs = i + 1 < lines.size() && !lines[i + 1].high &&
                       lines[i + 1].y - lines[i].y >= 20 && lines[i + 1].y - lines[i].y <= 45;
    rows.push_back({pairs, true});
    if (pairs) ++i;
  }
  return rows;
}

TEST(PulseView, ShowsEveryPinOfTheRecordingInItsRow) {
  for (const char* tool : {"pulseview", "Xvfb", "import", "xdotool"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps --tests)";
  const std::string file = TemporaryPath("image");
  const std::string chip = TemporaryPath("chip");
  const std::string vcd = TemporaryPath("run.vcd");
  const std::string screen = TemporaryPath("screen.ppm");
  WriteWholeFile(file, std::string("\x12\x34\x56\x78", 4));
  const ProcessRun run = RunBinary({"program", file, "--format", "bin", "--range", "0-3", "--quiet",
                                    "--vcd", vcd, "--sim", "--sim-chip", chip, "--sim-weak", "2:2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ProcessRun shot = RunProcess({Z8_SOURCE_DIR "/tests/sigrok/pulseview-screenshot", screen,
                                      "1280x1800", "-i", vcd});
  ASSERT_EQ(shot.status, 0) << shot.out << shot.err;

  const std::vector<Expected> channels = FromRecording(ReadWholeFile(vcd));
  ASSERT_EQ(channels.size(), 24u) << "17 pins and 7 adapter lines";
  const std::vector<Row> rows = Rows(ReadPpm(ReadWholeFile(screen)));
  ASSERT_EQ(rows.size(), channels.size()) << "one drawn row for each one-bit variable";
  for (size_t c = 0; c < channels.size(); ++c) {
    SCOPED_TRACE(channels[c].name);
    if (channels[c].low >= 0) {
      EXPECT_EQ(rows[c].low, channels[c].low == 1);
    }
    if (channels[c].high >= 0) {
      EXPECT_EQ(rows[c].high, channels[c].high == 1);
    }
  }
  for (const std::string& f : {file, chip, chip + ".options", vcd, screen}) std::remove(f.c_str());
}

}  // namespace
