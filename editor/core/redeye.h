#pragma once
// Red-eye removal. Each eye is handled in two stages: FindRedEyeCenter looks
// for a compact patch of strongly red pixels around an approximate eye position
// and moves the position to the patch's centre; RemoveRedEye then builds a soft
// mask of the red pupil inside a rectangle around that centre and turns the
// masked pixels into a darkened grey. The approximate positions come from the
// caller or from the face-detection layer.

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/bitmap32.h"

// The strength the editor removes red eyes with.
inline constexpr int kRedEyeTolerance = 40;
inline constexpr int kRedEyeDarken = 40;
// The smallest search square (in pixels each way) that can hold a patch the
// 5 x 5 smoothing can see.
inline constexpr int kMinRedEyeSearch = 5;

// How alike two colours are, 0..1: the cosine of the angle between them as RGB
// vectors, mapped to 0..1, mixed 95 : 5 with the first colour's red.
float RedSimilarity(TColor32 c, TColor32 ref);

// 3 x 3 convolution of a byte mask in place: inner cells get the weighted sum of
// their window (of the mask as it was) divided by `divisor`, kept to 0..255;
// border cells keep their values.
void ConvolveMask3x3(const std::array<int, 9>& kernel, int divisor, int width, int height, uint8_t* mask);

// The pixel moved toward `darken` % below its own grey by weight/255; alpha kept.
TColor32 DarkenToGrey(TColor32 pixel, int weight, int darken);

// Looks for a compact red patch in the square of side about `size` around (x, y)
// (clipped to the picture). When one is found, (x, y) moves to its centre and the
// result is true; scattered red, no red, or a square smaller than
// kMinRedEyeSearch either way (an eye at or beyond the picture's edge) give false
// and leave (x, y) alone.
bool FindRedEyeCenter(const TBitmap32& bitmap, int& x, int& y, double size);

// Turns the red pupil inside `rect` (clipped to the picture) into a darkened
// grey with a soft edge; nothing outside the circle inscribed in the rectangle
// changes. Throws std::invalid_argument "The source is nil" for a null bitmap.
void RemoveRedEye(TBitmap32* bitmap, const QRect& rect, int tolerance, int darken);

// An approximate eye: its centre and its width (corner to corner) in pixels.
struct TEyeSpot {
  QPoint Centre;
  int Size = 0;
};

// Where to remove the red of an eye the caller placed: the red patch is searched
// within half the eye's width; the rectangle, as wide as the eye and half as
// high, lies around the patch's centre. Nothing when no patch is found or its
// centre lies outside the picture. The rectangle is clipped to the picture.
std::optional<QRect> GivenEyeRedRect(const TBitmap32& bitmap, const TEyeSpot& eye);
// The same for an eye the face layer found: the patch is searched within the
// eye's width and the rectangle is a square of 0.8 eye widths around its centre;
// a centre on the picture's left or top edge counts as outside.
std::optional<QRect> FoundEyeRedRect(const TBitmap32& bitmap, const TEyeSpot& eye);

// The eyes of the faces in the picture, face by face from left to right, each
// face's first eye first. Only faces whose eyes the face layer saw count: an
// upright face needs at least one eye located by the eye search, a face found on
// the turned copies of the picture needs both (the turned search also answers on
// shoulders and fabric). Empty when the face layer is not working or finds
// nothing.
std::vector<TEyeSpot> LocateEyesWithFaceLayer(const TBitmap32& bitmap);

// What the red-eye command reports to the editor for each eye it corrects, so
// that each becomes one step of the undo history.
class IRedEyeSteps {
 public:
  virtual ~IRedEyeSteps() = default;
  // Called before the pixels of `rect` (inside the picture) change.
  virtual void BeforeEye(const QRect& rect) = 0;
  // Called after; `number` is the eye's number in the step caption.
  virtual void AfterEye(const QRect& rect, int number) = 0;
};

// The eyes a caller placed: both centres at 0 or more, else not given.
struct TGivenEyes {
  TEyeSpot Left, Right;
  bool Given() const {
    return Left.Centre.x() >= 0 && Left.Centre.y() >= 0 && Right.Centre.x() >= 0 && Right.Centre.y() >= 0;
  }
};

// The red-eye command: with given eyes the left one is eye 1 and the right one
// eye 2; otherwise the eyes come from the face layer and are numbered from 1 in
// the order they are corrected. Returns the number of eyes corrected.
int RemoveRedEyes(TBitmap32& picture, const TGivenEyes& eyes, IRedEyeSteps& steps);
