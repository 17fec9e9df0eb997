#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "buffer/text_file.h"

namespace {

// The lines a text reads as, the source handing out at most `chunk` bytes a read so that
// line ends fall across block boundaries; "!" marks a failed read.
std::vector<std::string> LinesOf(const std::string& content, std::size_t chunk = 512,
                                 bool failAtEnd = false) {
  std::size_t given = 0;
  TextFile text;
  OpenTextSource(text, [&](std::span<uint8_t> block, std::size_t& count) -> uint8_t {
    count = std::min({chunk, block.size(), content.size() - given});
    if (count == 0 && failAtEnd) return DosReadError;
    std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(given), count, block.begin());
    given += count;
    return 0;
  });
  std::vector<std::string> lines;
  Text line;
  while (!TextFileAtEnd(text)) {
    ReadTextLine(text, line);
    lines.push_back(line);
  }
  if (text.ioResult != 0) lines.push_back(std::string("!").append(std::to_string(text.ioResult)));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextFile, LineEndsCtrlZAndTheLengthLimit) {
  const std::string ctrlZ(1, '\x1A');
  struct Case {
    std::string content;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},          // lone LF, as files made here end their lines
      {"a\n\rb", {"a", "", "b"}},      // LF CR: an empty line between
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"last line", {"last line"}},
      {"", {}},
      {"a\r\nb" + ctrlZ + "c\r\nd", {"a", "b"}},  // text before Ctrl-Z still forms a line
      {ctrlZ + "a", {}},
      {std::string(300, 'x') + "\r\ny", {std::string(255, 'x'), "y"}},
      {std::string(255, 'x') + "\ny", {std::string(255, 'x'), "y"}},
      {std::string(260, 'x') + ctrlZ + "y", {std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{512}, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(testing::Message() << '"' << c.content.substr(0, 12) << "\" chunk " << chunk);
      EXPECT_EQ(LinesOf(c.content, chunk), c.lines);
    }
  }
}

// A line whose end the failed read hid may be cut short: it is handed out empty, so that
// no record is parsed with its missing digits read as 00.
TEST(TextFile, AFailedReadEndsTheFileWithCode100AndHandsOutNoCutLine) {
  EXPECT_EQ(LinesOf("a\r\n:1000", 2, true), (Lines{"a", "", "!100"}));
  EXPECT_EQ(LinesOf("a\r\nb\r", 2, true), (Lines{"a", "b", "!100"}));
}

}  // namespace
