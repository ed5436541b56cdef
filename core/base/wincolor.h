#pragma once
// Colours of styles, backgrounds and controls are stored as Windows colour values
// (0x00BBGGRR; the high byte 0x80 marks a system colour index). Pictures use ARGB
// words (0xAARRGGBB). The model keeps the raw value and converts at drawing time.

#include <cstdint>

using TColor = int32_t;    // a Windows colour value as stored in files
using TColor32 = uint32_t;  // 0xAARRGGBB

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// The system colour a value with the high bit stands for, as the classic default
// Windows scheme draws it; a plain value maps to its own RGB.
TColor ColorToRGB(TColor c);

// A Windows colour value as an opaque (or given alpha) ARGB word.
TColor32 WinColorToColor32(TColor c, uint8_t alpha = 0xFF);

// The RGB part of an ARGB word as a Windows colour value (alpha dropped).
TColor Color32ToWinColor(TColor32 c);

inline uint8_t AlphaOf(TColor32 c) { return static_cast<uint8_t>(c >> 24); }
inline uint8_t RedOf(TColor32 c) { return static_cast<uint8_t>(c >> 16); }
inline uint8_t GreenOf(TColor32 c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t BlueOf(TColor32 c) { return static_cast<uint8_t>(c); }
inline constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
