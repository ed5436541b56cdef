/*
 * Checks the text helpers. DecodeText picks an encoding by byte-order mark, then by UTF-8
 * validity, and otherwise falls back to cp1251. cp1251 encoding round-trips and turns unmappable
 * characters into '?', and IsValidUtf8 rejects overlong, surrogate and truncated sequences.
 * SplitLines and DisplayText treat CRLF, LF and CR alike, and ParseInt, ParseInt64 and ParseFloat
 * accept Delphi-style number text.
 */
#include <gtest/gtest.h>

#include "core/base/strconv.h"
#include "core/base/textcodec.h"

namespace {

TEST(TextCodec, DecodesByBomThenUtf8ThenCp1251) {
  const QString expected = QString::fromUtf8("Ёжик");
  struct Row {
    const char* name;
    QByteArray bytes;
  };
  // Each row must decode to the same word, so a wrong choice of encoding shows up as a mismatch
  // tagged with the row's name.
  const Row rows[] = {
      {"utf8 bom", QByteArray("\xEF\xBB\xBF") + expected.toUtf8()},
      {"utf8", expected.toUtf8()},
      {"utf16le bom", QByteArray("\xFF\xFE\x01\x04\x36\x04\x38\x04\x3A\x04", 10)},
      {"utf16be bom", QByteArray("\xFE\xFF\x04\x01\x04\x36\x04\x38\x04\x3A", 10)},
      {"cp1251", QByteArray("\xA8\xE6\xE8\xEA")},
  };
  for (const Row& r : rows) EXPECT_EQ(DecodeText(r.bytes), expected) << r.name;
}

TEST(TextCodec, Cp1251RoundTripAndUnknownCharacters) {
  const QString s = QString::fromUtf8("Педагоги № 5 — «Ученики»");
  EXPECT_EQ(DecodeCp1251(EncodeCp1251(s)), s);
  // A character cp1251 has no code for becomes a single question mark.
  EXPECT_EQ(EncodeCp1251(QString::fromUtf8("日")), QByteArray("?"));
}

TEST(TextCodec, RejectsMalformedUtf8) {
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xC0\xAF")));      // overlong
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xED\xA0\x80")));  // surrogate
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xE2\x82")));      // cut short
  EXPECT_TRUE(IsValidUtf8(QByteArray("\xE2\x82\xAC")));
}

TEST(TextCodec, SplitLinesAtEveryBreak) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
  // Consecutive breaks give empty lines between them, but a trailing break adds no empty last
  // line.
  EXPECT_EQ(SplitLines("a\r\n\r\nb\n"), QStringList({"a", "", "b"}));
  EXPECT_EQ(SplitLines(""), QStringList());
  EXPECT_EQ(DisplayText("one\r\ntwo\rthree"), "one\ntwo\nthree");
}

TEST(StrConv, DelphiNumbers) {
  struct Row {
    const char* text;
    std::optional<int> value;
  };
  // "$FFFFFFFF" wraps to -1 as a 32-bit pattern, while decimal 2147483648 is one past INT32_MAX
  // and is rejected; INT32_MIN itself still parses, and both '$' and '0x' mark hex.
  const Row rows[] = {{"42", 42},           {" -7 ", -7},   {"$FF", 255},    {"0x10", 16},
                      {"$FFFFFFFF", -1},     {"2147483648", std::nullopt}, {"", std::nullopt},
                      {"1.5", std::nullopt}, {"$", std::nullopt},          {"-2147483648", INT32_MIN}};
  for (const Row& r : rows) EXPECT_EQ(ParseInt(r.text), r.value) << r.text;
  // Comma and dot both work as the decimal separator, and non-finite values are refused.
  EXPECT_EQ(ParseFloat("3,25"), 3.25);
  EXPECT_EQ(ParseFloat("3.25"), 3.25);
  EXPECT_EQ(ParseFloat("inf"), std::nullopt);
  EXPECT_EQ(ParseFloat("nan"), std::nullopt);
  EXPECT_EQ(ParseFloat(FloatToStr(0.1)), 0.1);
  EXPECT_EQ(FloatToDisplay(2.5, 1), "2,5");
}

// Hex may spell the full 64-bit pattern, and a minus sign before it negates
// it as 64-bit arithmetic does: the least value's pattern stays itself. An
// ini value such as this one reached a negation that overflowed.
TEST(StrConv, MinusBeforeAFull64BitHexPattern) {
  EXPECT_EQ(ParseInt64("-$10"), -16);
  EXPECT_EQ(ParseInt64("-$8000000000000000"), INT64_MIN);
  EXPECT_EQ(ParseInt64("-$FFFFFFFFFFFFFFFF"), 1);
  // The same text does not fit in 32 bits, so ParseInt refuses it.
  EXPECT_EQ(ParseInt("-$8000000000000000"), std::nullopt);
}

}  // namespace
