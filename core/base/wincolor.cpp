#include "core/base/wincolor.h"

namespace {
// The classic scheme's values for the system colour indexes 0..30 (0x00BBGGRR).
constexpr TColor kSystemColors[] = {
    0xC8D0D4,  // scrollbar
    0xA56E3A,  // background (desktop)
    0x6A240A,  // active caption
    0x808080,  // inactive caption
    0xC8D0D4,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC8D0D4,  // active border
    0xC8D0D4,  // inactive border
    0x808080,  // app workspace
    0x6A240A,  // highlight
    0xFFFFFF,  // highlight text
    0xC8D0D4,  // button face
    0x808080,  // button shadow
    0x808080,  // gray text
    0x000000,  // button text
    0xC8D0D4,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x404040,  // 3D dark shadow
    0xC8D0D4,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0xB5B5B5,  // (unused index 25)
    0x800000,  // hot light
    0xF0CAA6,  // gradient active caption
    0xC0C0C0,  // gradient inactive caption
    0x6A240A,  // menu highlight
    0xC8D0D4,  // menu bar
};
}  // namespace

TColor ColorToRGB(TColor c) {
  if (c < 0) {
    const int index = c & 0xFF;
    if (index < static_cast<int>(sizeof(kSystemColors) / sizeof(kSystemColors[0])))
      return kSystemColors[index];
    return clBlack;
  }
  return c & 0xFFFFFF;
}

TColor32 WinColorToColor32(TColor c, uint8_t alpha) {
  const TColor rgb = ColorToRGB(c);
  const uint8_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return Color32(r, g, b, alpha);
}

TColor Color32ToWinColor(TColor32 c) {
  return static_cast<TColor>(RedOf(c)) | (static_cast<TColor>(GreenOf(c)) << 8) |
         (static_cast<TColor>(BlueOf(c)) << 16);
}
