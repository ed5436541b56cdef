#pragma once
// The page background and the pictures of graphic and text layers, at any
// resolution. None of these routines changes the project or its items, and
// none throws: a picture that cannot be made gives an empty layer that keeps
// its place, with the reason in TPageLayer::Error.

#include "core/base/bitmap32.h"
#include "core/page/page_routines.h"

class TalbProject;
class TalbImage;
class TalbText;

// The grey a tiled, centred or stretched background shows without a picture;
// its alpha is 0, so a view's own background shows through it.
inline constexpr TColor32 kGroundMissingColor = 0x00C0C0C0;

// Draws the project's background onto `page`, which already has the page's
// size in pixels: first opaque white, then by GroundDrawStyle
//   0 tile, 1 centre, 2 stretch, 3 fill the page keeping the picture's
//   proportions (cut evenly on the two sides that stick out), 4 the
//   GroundColor, any other value nothing more;
// styles 0 to 2 without a picture fill the page with kGroundMissingColor,
// style 3 without one leaves it white. The picture goes through the
// background's colour tables. Stretched and filled pictures are drawn with
// `kind`, decoded only as finely as the page needs them. False, with `error`
// set and the page white, when the picture cannot be decoded.
bool DrawGround(const TalbProject& project, TBitmap32& page, TResamplerKind kind, QString* error = nullptr);
// DrawGround in two halves, so that the decode can run beside other work
// while the page is not yet there: the picture a page of W x H pixels draws
// (empty for styles without one or without a picture; false, with `error`
// set, when it cannot be decoded), then the page drawn from it and that
// outcome. Together they draw what DrawGround draws.
bool DecodePageGround(const TalbProject& project, int W, int H, TBitmap32& ground, QString* error = nullptr);
void DrawDecodedGround(const TalbProject& project, TBitmap32& page, TBitmap32& ground, bool decoded,
                       TResamplerKind kind);

// A graphic layer on a page of pageW x pageH pixels: its picture stretched
// with `kind` into a transparent picture of the size it covers on the page
// (Width * pageW / 2 by Height * pageH / 2, rounded; the picture's own pixel
// size does not matter), through the graphic's colour tables; centre, angle
// and opacity are the graphic's. The turned picture covers
// TalbImage::GetLocation on the page.
TPageLayer MakeGraphLayer(const TalbImage& graphic, int pageW, int pageH, TResamplerKind kind);

// A text layer rendered at `dpi` as TalbText::MakeBMP renders it (a text
// without lines keeps its last picture), without touching the text; with
// noEffects its shadow and glow are left out. Centre, angle and opacity are
// the text's.
TPageLayer MakeTextLayer(const TalbText& text, int dpi, int pageW, int pageH, bool noEffects = false);
// The layer of a text whose picture is already made (the canvas keeps it in
// ReadyBMP): a copy of `picture` placed as the text is.
TPageLayer TextLayerOf(const TalbText& text, const TBitmap32& picture, int pageW, int pageH);

// A layer of a picture already made: a copy of `picture` at its own size,
// centred on `centre` (page pixels), turned by `angle`, with `opacity`. A
// copy that cannot be made leaves the layer empty in its place, with the
// reason.
TPageLayer PictureLayer(const TBitmap32& picture, QPointF centre, int angle, uint8_t opacity);

// The reason texts the page routines give.
QString PageErrorText(const std::exception& e);
