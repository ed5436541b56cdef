#pragma once
// The caption and text-layer renderer: draws text in a TEFont style into a
// picture with a transparent background, optionally bent onto a circular arc,
// with a drop shadow and a glow softened by a Gaussian blur, and optionally
// supersampled.
//
// The text is laid out by Qt as an outline path (QPainterPath::addText) and
// filled anti-aliased with the winding rule, so the whole thing works without
// a display (any QGuiApplication, also on the offscreen platform). Text is
// always anti-aliased and the glow always blurred; the style's AntiAliasing and
// GlowBlur are kept for the editors only. Ampersands are drawn as they are
// (no mnemonic prefixes). The function keeps no shared state: it may run in
// several threads at once.

#include <QString>
#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/base/efont.h"

// The font's cell height (ascent + descent, internal leading included) in
// pixels of the drawing resolution: Round(sizeMm * dpi * ss / 25.4). Zero for
// a size or resolution that is not positive; ss below 1 counts as 1.
int64_t EFontCellHeightPx(double sizeMm, double dpi, int ss);

// Renders `text` (lines split at CRLF, LF or CR; a final line break adds no
// empty line) into `dst`, which is resized.
//
// - font.Size is the cell height in millimetres at `dpi`; lines are stacked one
//   cell apart and aligned within the widest by font.TextAlign.
// - arc bends the text: 0 straight, 0 < arc <= 1 along the bottom of a circle
//   (ends curving up), -1 <= arc < 0 over its top (ends curving down); |arc|
//   is the share of the circle the text's inner edge covers. Values outside
//   -1..1 are clamped.
// - Shadow: offset by ShadDist pixels of the drawing resolution right and
//   down (negative: left and up), blurred by |ShadDist| with ShadBlur, else by
//   1. Glow: the outline grown by GlowDist pixels (negative distances grow by
//   0), blurred by 3. Both distances are limited to +-250 pixels. The picture
//   holds the ink's bounds plus the margins of these effects, plus one pixel.
// - ss > 1 draws at ss times the resolution and shrinks the result to
//   (width div ss) x (height div ss) with linear filtering.
//
// dst ends up in blend mode with linear resampling (its master alpha is kept).
// Empty text, or a size or dpi that is not positive, draws no glyphs (the
// picture may then be 0 x 0, or only the effects' margins, all transparent).
// Returns false, with dst emptied, when the picture would exceed the pixel
// cap (BitmapSizeAllowed): huge sizes or resolutions.
bool RenderEFontText(TBitmap32& dst, const QString& text, const TEFont& font, double arc, double dpi, int ss);
