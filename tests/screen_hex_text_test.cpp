/*
 * Checks hexadecimal text against numbers in both directions, and the upper-casing of text. One
 * table feeds both parsers, so a row such as 12345 shows where the 16-bit result (0x2345) parts
 * from the 32-bit one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screen/hex_text.h"

namespace {

struct HexCase {
  Text text;
  uint16_t word;
  int32_t longValue;
};

TEST(HexText, TextToNumbers) {
  const HexCase cases[] = {
      {"7ff", 0x07FF, 0x07FF},
      {"1 0", 0x0010, 0x0010},  // the blank is skipped
      {"12345", 0x2345, 0x12345},
      {"2345", 0x2345, 0x2345},
      {"", 0, 0},
      {"G1", 0x0001, 0x0001},
      {"ff", 0x00FF, 0x00FF},
      {"aBcD", 0xABCD, 0xABCD},
      {"123456789", 0x6789, 0x23456789},  // only the last digits count
      {"FFFFFFFF", 0xFFFF, -1},
      {"0:/@`gG", 0, 0},  // the characters next to the digit ranges are not digits
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(HexToWord(c.text), c.word) << '"' << c.text << '"';
    // A value that no row expects, so a HexToLong that left v alone would fail even the rows
    // giving 0.
    int32_t v = 99;
    HexToLong(c.text, v);
    EXPECT_EQ(v, c.longValue) << '"' << c.text << '"';
  }
}

TEST(HexText, NumbersToText) {
  EXPECT_EQ(WordToHex(2047), "07FF");
  EXPECT_EQ(WordToHex(255), "00FF");
  EXPECT_EQ(WordToHex(0xABCD), "ABCD");
  EXPECT_EQ(ByteToHex(10), "0A");
  EXPECT_EQ(ByteToHex(0), "00");
  EXPECT_EQ(ByteToHex(0x9F), "9F");
  // The last value tried is 0xFFF0; unsigned is wider than 16 bits, so the counter passes 0xFFFF
  // and the loop ends.
  for (unsigned w = 0; w <= 0xFFFF; w += 0x111) EXPECT_EQ(HexToWord(WordToHex(w)), w);
}

TEST(HexText, UpperCaseTextChangesOnlyLetters) {
  Text s = "az AZ 09 {`@\x80\xe1";
  UpperCaseText(s);
  EXPECT_EQ(s, "AZ AZ 09 {`@\x80\xe1");
}

}  // namespace
