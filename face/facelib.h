#pragma once
// Face detection: the face regions of a picture and, for one face, the feature
// points that head areas and red-eye removal read. The calls keep the shape of a
// small C library: every call returns an int, FSDKE_OK (0) meaning success, and
// pictures are passed as image handles. Callers test only for 0.
//
// Underneath are OpenCV's Haar cascades shipped with the distribution's opencv
// data: haarcascade_frontalface_alt2.xml finds faces, haarcascade_eye.xml finds
// the eyes inside the upper half of a face box. The head area (its sides, its
// bottom at the chin, its top at the hair) is not detected: it is derived from
// the eyes (or the face box) with the calibrated constants below.
//
// Order of use: FSDK_Initialize once; for each picture load -> (threshold) ->
// parameters -> detect -> free; FSDK_Finalize once at the end.
//
// Every call is safe in any state: before FSDK_Initialize, after a failed
// initialisation (the cascades missing) or after FSDK_Finalize, each call returns
// FSDKE_NOT_INITIALIZED and touches nothing; invalid handles and null pointers
// give FSDKE_INVALID_ARGUMENT. No exception leaves these calls.
//
// Threads: every call may be made from any thread, and searches on different
// threads run at the same time. Loaded images are shared (a handle loaded on one
// thread may be used and freed on another); the detection settings
// (FSDK_SetFaceDetectionThreshold, FSDK_SetFaceDetectionParameters,
// FSDK_SetFaceDetectionMinFaceSize) belong to the calling thread, so each
// thread runs its own load -> settings -> detect -> free sequence undisturbed,
// and a thread that sets nothing uses the defaults.
// FSDK_Initialize and FSDK_Finalize may race with searches without harm (a
// search already running finishes), but a program starts and ends the library
// once, around all use. The cascades are kept in a pool: a search takes a pair
// of its own, so the pool holds as many pairs as searches ever ran at once.

#include <array>
#include <cstdint>
#include <string>

class TBitmap32;
struct TEyesFound;

// ---- Result codes -------------------------------------------------------------
constexpr int FSDKE_OK = 0;
constexpr int FSDKE_FAILED = -1;            // an unexpected internal error
constexpr int FSDKE_NOT_INITIALIZED = -2;   // FSDK_Initialize not called or it failed
constexpr int FSDKE_OUT_OF_MEMORY = -3;
constexpr int FSDKE_INVALID_ARGUMENT = -4;  // null pointer, empty picture, unknown handle, bad value
constexpr int FSDKE_DATA_NOT_FOUND = -5;    // the cascade files are missing or unreadable
constexpr int FSDKE_FACE_NOT_FOUND = -6;

// A loaded picture. Valid handles are positive; 0 is never one.
using HImage = int;

// One face region (24 bytes, so 100 records fill 2400 bytes), in pixels of the
// picture that was loaded: the centre of the face box, its width and height, and
// its in-plane rotation in degrees, positive counter-clockwise as seen (0 unless
// the rotation angle was asked for).
struct TFacePosition {
  int32_t xc = 0;
  int32_t yc = 0;
  int32_t w = 0;
  int32_t h = 0;
  double angle = 0;
};
static_assert(sizeof(TFacePosition) == 24, "face records are 24 bytes");

struct TFacePoint {
  int32_t x = 0;
  int32_t y = 0;
};

// The feature points of one face, in pixels of the picture that was loaded.
// Only the points with a role below are located; every other point is (-1, -1).
constexpr int FSDK_FACIAL_FEATURE_COUNT = 30;
using FSDK_Features = std::array<TFacePoint, FSDK_FACIAL_FEATURE_COUNT>;

// Roles. "First" and "second" eye: the one on the picture's left and the one on
// its right. The eye width is |x of its outer corner - x of its inner corner|.
constexpr int FSDKP_FIRST_EYE = 0;                // centre of the eye on the picture's left
constexpr int FSDKP_SECOND_EYE = 1;               // centre of the eye on the picture's right
constexpr int FSDKP_HEAD_LEFT = 8;                // x: left limit of the head area (y: eye line)
constexpr int FSDKP_HEAD_RIGHT = 9;               // x: right limit of the head area (y: eye line)
constexpr int FSDKP_FIRST_EYE_OUTER_CORNER = 23;  // x: left end of the first eye
constexpr int FSDKP_FIRST_EYE_INNER_CORNER = 24;  // x: right end of the first eye
constexpr int FSDKP_SECOND_EYE_INNER_CORNER = 25; // x: left end of the second eye
constexpr int FSDKP_SECOND_EYE_OUTER_CORNER = 26; // x: right end of the second eye
constexpr int FSDKP_CHIN_BOTTOM = 29;             // y: bottom of the head area (the chin)

// ---- Calibration ----------------------------------------------------------------
// The head area runs from the top of the hair to just below the chin and from
// the hair on one side to the hair on the other, with a small margin all round,
// so that tightly framed portraits (hair a few per cent of the height below the
// top edge) keep their head area inside the picture.
//
// Its lengths are multiples of the distance between the eye centres, measured
// from the eyes' midpoint: the eyes come from their own cascade on an enlarged
// cut of the face, and vary between detections far less (about 2 %) than the
// face box (about 6 %, the cascade's size steps). Without both eyes where eyes
// belong, the face box gives the scale, the eye line and the centre line. The values were measured on tests/data/portrait.jpg (a head
// with full hair) cut at several tightnesses and detected on the 170-pixel
// working copy that head detection uses, and checked on the whole picture.

// The eye distance as a fraction of the face box's width, for when the box
// measures the head. Eyes found further apart or closer than the two limits are
// not a pair of eyes (an eyebrow, a frame of glasses), and the box is used.
constexpr double kEyeDistancePerFace = 0.48;
constexpr double kMinEyeDistancePerFace = 0.3;
constexpr double kMaxEyeDistancePerFace = 0.65;
// From the eye line up to the top of the hair: the eyes lie a little below the
// middle of the head, and full hair adds about a fifth of an eye distance.
constexpr double kHairTopPerEyeDistance = 1.78;
// From the eye line down to the bottom of the chin.
constexpr double kChinPerEyeDistance = 1.585;
// From the head's centre line to the outside of the hair at its widest (the ears
// lie a little inside).
constexpr double kHeadSidePerEyeDistance = 1.6;
// The margin added on every side: about 3 % of the head's height, enough to
// cover the spread of the detections without adding much background.
constexpr double kHeadMarginPerEyeDistance = 0.1;
// FSDK_DetectHeadUpperBound sees only the feature points: the top lies above the
// eye line by this multiple of the eye line's distance to the chin point.
constexpr double kHeadTopPerEyeToChin =
    (kHairTopPerEyeDistance + kHeadMarginPerEyeDistance) / (kChinPerEyeDistance + kHeadMarginPerEyeDistance);

// Where the eyes are taken to be when the eye cascade finds neither of them: the
// eye centres lie about a quarter of the box width in from each side, at a little
// over a third of its height from the top.
constexpr double kEyeXFromFaceSide = 0.27;
constexpr double kEyeYFromFaceTop = 0.37;
// Eyes found further than this (a fraction of the box's height) above or below
// that line are not the eyes; the box then measures the head.
constexpr double kEyeLineSpreadPerFace = 0.12;
// The width of an eye (corner to corner) when it is estimated: about a sixth of
// the box width, taken a little wider so that a search around it holds the pupil.
constexpr double kEyeWidthPerFace = 0.2;
// The eye cascade's box is a little wider than the eye itself.
constexpr double kEyeWidthPerEyeBox = 0.85;

// The face box is cut from the picture and scaled to this width before the eye
// search, so that eyes are large enough for the cascade (which needs 20 pixels)
// also on the 170-pixel working copies, and no larger than needed on big photos.
constexpr int kEyeSearchFaceWidth = 200;
// Eye boxes narrower or wider than these fractions of the face box are not eyes.
constexpr double kMinEyeBoxPerFace = 0.1;
constexpr double kMaxEyeBoxPerFace = 0.45;

// Faces are searched on a copy of this width (only ever shrunk) unless
// FSDK_SetFaceDetectionParameters sets another: large photos stay fast, and a
// portrait's face is still well over the cascade's 20-pixel minimum.
constexpr int kDefaultInternalResizeWidth = 800;
// With arbitrary rotations the search also runs on copies turned by this angle
// either way; the frontal cascade itself tolerates about 15 degrees of tilt.
constexpr double kRotationSearchStep = 25.0;
// The detection threshold t asks for t + 2 overlapping hits of the cascade before
// a region counts as a face, so the lowest threshold, 1, is the cascade's usual
// strictness (3 hits) and higher values reject more. The default is 1.
constexpr int kDefaultFaceDetectionThreshold = 1;
constexpr int kMaxFaceDetectionThreshold = 50;

// ---- Calls ------------------------------------------------------------------
// Loads the cascades from `dataFilesPath`, or, when it is null or empty, from the
// folder named by the environment variable ALBUMORA_FACE_DATA_DIR, or else from
// the distribution's "haarcascades" folder. The face cascade is required
// (FSDKE_DATA_NOT_FOUND without it; detection then stays off); without the eye
// cascade eyes are estimated from the face box. Calling it again while
// initialised changes nothing and returns FSDKE_OK.
int FSDK_Initialize(const char* dataFilesPath);
// The folder FSDK_Initialize("") reads the cascades from.
std::string FaceCascadeFolder();
// Frees the cascades and every image still loaded and restores the default
// settings. FSDKE_NOT_INITIALIZED when not initialised.
int FSDK_Finalize();

// Copies `bitmap` (alpha ignored) into a new image; the caller may free its
// bitmap right after. On failure *image is 0.
int FSDK_LoadImageFromHBitmap(HImage* image, const TBitmap32& bitmap);
int FSDK_FreeImage(HImage image);

// 1..kMaxFaceDetectionThreshold; see kDefaultFaceDetectionThreshold.
int FSDK_SetFaceDetectionThreshold(int threshold);
// handleArbitraryRotations: also find faces tilted up to about 40 degrees.
// determineRotationAngle: report the tilt in TFacePosition::angle.
// internalResizeWidth (> 0): the width of the copy the faces are searched on.
int FSDK_SetFaceDetectionParameters(bool handleArbitraryRotations, bool determineRotationAngle,
                                    int internalResizeWidth);
// The smallest face searched (>= 0), as the width of its box in pixels of the
// loaded picture; 0, the default, leaves the cascade's own smallest, 20 pixels
// of the searched copy. A search that looks again on a larger copy for the faces
// a smaller one missed sets it, so as to find none smaller than that copy held.
int FSDK_SetFaceDetectionMinFaceSize(int minFaceSize);

// The feature points of the most prominent face (the one with the most cascade
// hits, the larger of equals). FSDKE_FACE_NOT_FOUND when there is none. On
// failure *features is not changed.
int FSDK_DetectFacialFeatures(HImage image, FSDK_Features* features);
// FSDK_DetectFacialFeatures that also tells which eyes of that face were
// located (`eyesFound` may be null; it is all false on failure) and where its
// face box lies, as FSDK_DetectMultipleFaces gives it (`facePosition` may be
// null; it is not changed on failure). The box lets a caller look at the same
// face on a copy of the picture at another scale.
int FSDK_DetectFacialFeaturesEx(HImage image, FSDK_Features* features, TEyesFound* eyesFound,
                                TFacePosition* facePosition = nullptr);
// The box of the face FSDK_DetectFacialFeaturesEx would measure (the most
// prominent), as it gives it, without looking for the face's features: for a
// caller that measures the face on another copy of the picture. On failure
// *facePosition is not changed.
int FSDK_DetectFace(HImage image, TFacePosition* facePosition);
// The top row of the head, from the eye centres and the chin of `features`; it
// may lie above the picture (negative). FSDKE_INVALID_ARGUMENT when the chin is
// not below the eyes.
int FSDK_DetectHeadUpperBound(HImage image, const FSDK_Features* features, int* top);
// Up to faceArraySizeInBytes / sizeof(TFacePosition) faces (the largest when
// there are more), ordered left to right. No face: FSDKE_FACE_NOT_FOUND with
// *detectedCount 0.
int FSDK_DetectMultipleFaces(HImage image, int* detectedCount, TFacePosition* faceArray,
                             int faceArraySizeInBytes);
// The feature points of the face in `facePosition` (as given by
// FSDK_DetectMultipleFaces, or any box with w and h > 0).
int FSDK_DetectFacialFeaturesInRegion(HImage image, const TFacePosition* facePosition,
                                      FSDK_Features* features);

// Which eyes of a face the eye cascade located itself. An eye that was not
// located is mirrored from the other one or, with neither, estimated from the
// face box; callers that act on the eyes themselves (red-eye removal) can tell
// a face whose eyes were seen from a box that may not be a face at all.
struct TEyesFound {
  bool FirstEye = false;
  bool SecondEye = false;
  // Both eyes were located and sit in the face as a pair of eyes does, so the
  // head area was measured from them rather than from the face box.
  bool Paired = false;
};
// FSDK_DetectFacialFeaturesInRegion that also tells which eyes were located
// (`eyesFound` may be null; it is all false on failure).
int FSDK_DetectFacialFeaturesInRegionEx(HImage image, const TFacePosition* facePosition, FSDK_Features* features,
                                        TEyesFound* eyesFound);
