#pragma once
// Hue/saturation/lightness conversions with the exact arithmetic the program's
// colour tools were tuned on: a floating-point pair (each component 0..1) and a
// byte pair (each component 0..255, integer arithmetic). Both HSL-to-RGB forms
// give opaque colours.

#include <cstdint>

#include "core/base/wincolor.h"

// Hue, saturation and lightness in 0..1 (single precision). A grey gives H = S = 0.
void RGBToHSLFloat(TColor32 c, float& h, float& s, float& l);
TColor32 HSLFloatToRGB(float h, float s, float l);

// The byte form. Hue runs over 0..255 for the whole circle; reddish hues below
// zero wrap as the tuned tables expect (they land a step short of 255).
void RGBToHSLByte(TColor32 c, uint8_t& h, uint8_t& s, uint8_t& l);
TColor32 HSLByteToRGB(int h, int s, int l);
