// The colour picker's geometry, its hex field and the colour set.
#include "editor/core/colour_picker.h"

#include <gtest/gtest.h>


namespace {

// The strip has 259 entries, and its two border entries are empty. Entry i holds hue (258 - i) /
// 258, so the hue runs downward from the top: 86 gives 2/3 (blue), 129 gives 1/2 (cyan) and 172
// gives 1/3 (green).
TEST(ColourPicker, HueStrip) {
  const std::vector<TColor32> hues = BuildHueColors(kPickerStripHeight);
  ASSERT_EQ(hues.size(), 259u);
  EXPECT_EQ(hues[0], 0u) << "the border rows stay empty";
  EXPECT_EQ(hues[258], 0u);
  EXPECT_EQ(hues[129], Color32(0, 255, 255)) << "hue 1/2 in the middle";
  EXPECT_EQ(hues[86], Color32(0, 0, 255)) << "hue 2/3 (172 / 258)";
  EXPECT_EQ(hues[172], Color32(0, 255, 0)) << "hue 1/3 (86 / 258)";
  EXPECT_EQ(PickerGaugeMax(kPickerStripHeight), 256);
}

// The gauge position is Trunc((1 - hue) * 256). Red, hue 0, lands on the maximum at the bottom,
// and so does every grey.
TEST(ColourPicker, GaugeFollowsTheHue) {
  struct Row {
    TColor32 colour;
    int position;
  } rows[] = {
      {Color32(0, 0, 255), 85},    // Trunc((1 - 2/3) * 256)
      {Color32(0, 255, 0), 170},   // Trunc((1 - 1/3) * 256)
      {Color32(255, 0, 0), 256},   // hue 0 at the bottom
      {Color32(128, 128, 128), 256},  // a grey has hue 0
  };
  for (const Row& r : rows) EXPECT_EQ(PickerGaugeForColour(r.colour, 256), r.position) << std::hex << r.colour;
}

// Columns fade from white toward the hue, the other channels dropping by 255 / 259 per column.
// Rows scale the brightness down to black on the last row. Every value is truncated, never
// rounded.
TEST(ColourPicker, SquareRunsFromWhiteThroughTheHueToBlack) {
  TBitmap32 square;
  PickerBuildSquare(Color32(255, 0, 0), kPickerSquareSide, square);
  ASSERT_EQ(square.Width(), 259);
  struct Row {
    int x, y;
    TColor32 expected;
  } rows[] = {
      {0, 0, Color32(255, 255, 255)},    // top left white
      {258, 0, Color32(255, 0, 0)},      // 255 - 258 * 255 / 259 = 0.98, truncated
      {0, 129, Color32(127, 127, 127)},  // half brightness: 127.5 truncated
      {100, 258, Color32(0, 0, 0)},      // the bottom row is black
      {129, 0, Color32(255, 127, 127)},  // 255 - 129 * 255 / 259 = 127.99, truncated
  };
  for (const Row& r : rows) EXPECT_EQ(square.Pixel(r.x, r.y), r.expected) << r.x << "," << r.y;
  TBitmap32 none;
  // A side of 1 gives an empty bitmap.
  PickerBuildSquare(Color32(255, 0, 0), 1, none);
  EXPECT_TRUE(none.Empty());
}

// The answer is a point of the square built for the hue. Black fills the whole bottom row, and the
// expected answer is its leftmost point.
TEST(ColourPicker, NearestPointOfTheSquare) {
  struct Row {
    const char* name;
    TColor32 hue, colour;
    QPoint expected;
  } rows[] = {
      {"white is the top left corner", Color32(255, 0, 0), Color32(255, 255, 255), {0, 0}},
      {"black: the first point of the bottom row", Color32(255, 0, 0), Color32(0, 0, 0), {0, 258}},
      {"the pure hue: top right", Color32(0, 0, 255), Color32(0, 0, 255), {258, 0}},
      // Row 129 starts at 127.5 and red and blue fall 0.49 per column: the
      // second column (127.01, 127.5, 127.01) is the closest.
      {"a half-bright grey", Color32(0, 255, 0), Color32(127, 127, 127), {1, 129}},
  };
  for (const Row& r : rows) EXPECT_EQ(PickerNearestPoint(r.hue, kPickerSquareSide, r.colour), r.expected) << r.name;
}

// Parsing ignores case and pads short text with zeros on the left, so "FF" is blue. Every result
// has full alpha. Empty text, non-hex letters, signs, inner spaces and more than six digits give
// no colour.
TEST(ColourPicker, HexField) {
  struct Row {
    QString text;
    std::optional<TColor32> colour;
  } rows[] = {
      {"FF8000", 0xFFFF8000u}, {"ff8000", 0xFFFF8000u}, {"FF", 0xFF0000FFu}, {"000000", 0xFF000000u},
      {"", std::nullopt},      {"G1", std::nullopt},    {"-1", std::nullopt}, {"12 34", std::nullopt},
      {"1234567", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseHexColour(r.text), r.colour) << r.text.toStdString();
  // Alpha is dropped from the output, and each channel is written as two upper-case digits.
  EXPECT_EQ(HexOfColour(0xFFFF8000u), "FF8000");
  EXPECT_EQ(HexOfColour(0x800A0B0Cu), "0A0B0C");

  // Hex digits in either case, space and backspace pass the key filter. Space passes even though
  // "12 34" does not parse. Other letters, signs and Cyrillic letters are refused.
  struct Key {
    QChar c;
    bool allowed;
  } keys[] = {{'G', false}, {'-', false}, {'z', false}, {'a', true}, {'F', true},
              {'7', true},  {' ', true},  {'\b', true}, {QChar(0x0444), false}};
  for (const Key& k : keys) EXPECT_EQ(HexKeyAllowed(k.c), k.allowed) << int(k.c.unicode());
}

// The new name's number is the count of colours already in the set plus one.
TEST(ColourPicker, NamesOfNewColours) {
  EXPECT_EQ(NextColourName(0), QStringLiteral("Цвет 1"));
  EXPECT_EQ(NextColourName(3), QStringLiteral("Цвет 4"));
}

}  // namespace
