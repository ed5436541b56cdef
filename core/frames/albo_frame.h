#pragma once
// TAlboFrame: the decorative frame of one portrait, read from a frame file
// (.alf): the frame picture with alpha (opaque ornament, transparent where the
// photo shows), the 8-bit mask that cuts the vignette's outline, the caption
// rectangle, the face placement and the icons built from them. Frame files come
// from a separate designer program; the program only reads them (our own writer
// is in frame_writer.h).
//
// Current form (little-endian, fields back to back):
//   the 19 UTF-16 units of "albumora_frame_file" (no count), Int32 version (1..4),
//   version > 1: preview PNG, version > 2: mask preview PNG, Name (Int32 count +
//   UTF-16 units), TextRect (4 x Int32), version >= 4: FaceScale, FaceShiftX,
//   FaceShiftY (Double), the mask as an 8-bit BMP file image, the icon as a JPEG
//   block (Int64 count + bytes), the frame picture as a PNG, then Info as text to
//   the end of the file.
// Old form (no magic): an 8-bit mask BMP, a 24-bit icon BMP, a 32-bit picture
//   BMP with alpha, then text lines whose last five are Name, Left, Top, Right
//   and Bottom of TextRect.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/base/bitmap32.h"
#include "core/frames/frame_mask.h"
#include "core/frames/frame_window.h"

inline const QString kFrameMagic = QStringLiteral("albumora_frame_file");
inline constexpr int kFrameVersionMin = 1;
inline constexpr int kFrameVersionMax = 4;

struct TFrameRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TFrameRect&) const = default;
};

class TAlboFrame {
 public:
  QString Name;
  int Tag = 0;
  QStringList Info;
  TBitmap32 Frame;         // full-size picture with alpha
  TBitmap32 Icon;          // the small picture stored in the file
  TBitmap32 IconSmall;     // FrameIconSize square
  TBitmap32 IconLarge;     // FramePreviewHeight high
  TMask8 MaskBMP;          // 0 keeps a vignette pixel, 255 cuts it
  TBitmap32 IconSmallBMP;  // FrameIconBMPSize square, IconSmall's colours at its top-left
  TBitmap32 IconLargeBMP;  // IconLarge's colours
  TFrameRect TextRect;     // caption area in frame-picture pixels
  double TextCenterX = 0;  // caption centre, -1..1 across the frame, y down
  double TextCenterY = 0;
  QString FileName;        // bare name of the file read
  QString FullFileName;    // the path read
  // The face placement (core/document/crop_refit.h): the head fills
  // kHeadShareOfCrop x FaceScale of the picture's height, its centre lies
  // FaceShiftX halves of the width left of the picture's centre and FaceShiftY
  // halves of the height below it. Files before version 4 give 1, 0, 0.
  double FaceScale = 0;
  double FaceShiftX = 0;
  double FaceShiftY = 0;
  // Where the photo shows through (FrameWindow of Frame and MaskBMP), found
  // when the frame is read; a copy made by Assign keeps it, so a shrunk copy
  // tells its whole frame's window.
  TFrameWindow Window;
  QString LastError;       // why the last read or write failed

  // Copies everything except FullFileName, the face placement and LastError.
  void Assign(const TAlboFrame& source);

  // Reads a whole frame (current form, else the old form) and builds its
  // icons. False (LastError set, the frame unchanged) for an empty name, a
  // missing file or a file that cannot be read, also one cut short or
  // failing while it is read (it is read, never mapped).
  bool ReadFromFile(const QString& fileName);
  bool ReadFromBytes(const QByteArray& bytes, const QString& fileName);

  // Reads only the head of a current-form file: the stored preview into dst,
  // the mask preview into dstMask, Name and TextRect into the frame, the face
  // placement into the three outputs (not into the frame). True when a preview
  // was stored. A file without previews (version 1) gives false but still sets
  // Name and TextRect; a damaged head gives false and changes nothing.
  bool ReadIconFromFile(const QString& fileName, TBitmap32& dst, TBitmap32& dstMask, double& faceScale,
                        double& faceX, double& faceY);
  bool ReadIconFromBytes(const QByteArray& bytes, TBitmap32& dst, TBitmap32& dstMask, double& faceScale,
                         double& faceX, double& faceY);

  // TextCenterX/Y from TextRect and the picture's size.
  void CalcTextCenter();
  // Rebuilds the icons with the frame shown over `ground`.
  void MakeIcons(const TBitmap32& ground);
  // Writes the current form, version 4, atomically.
  bool WriteToFile(const QString& fileName);

  // The icons as read from a file (frame alone).
  void MakePlainIcons();

 private:
  // The small icon: the frame letterboxed on white. False, with the large
  // icon dropped, when there is no frame picture.
  bool MakeSmallIcon();
  // The large icon's size for the frame's proportions, cleared to white.
  void ClearLargeIcon();
  bool ReadCurrentFormat(const QByteArray& bytes, const QString& fileName);
  bool ReadLegacyFormat(const QByteArray& bytes, const QString& fileName);
};

// True when the bytes start with the current form's magic.
bool HasFrameMagic(const QByteArray& bytes);
