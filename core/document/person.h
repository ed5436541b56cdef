#pragma once
// TalbPerson: one portrait of the album page (its stored photo, crop, frame,
// caption, head area, level and position), shown as a framed vignette with a
// caption; TalbPersonList: the project's persons, teachers (level 0) before
// pupils (level 1).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/base/bitmap32.h"
#include "core/base/efont.h"
#include "core/document/crop_refit.h"
#include "core/document/item_list.h"
#include "core/document/primitive.h"
#include "core/filters/twlut.h"
#include "core/frames/frame_mask.h"

// How a person's photo is stored: JPEG of this quality with this density.
inline constexpr int kPhotoQuality = 100;
inline constexpr int kPhotoDpi = 300;

// What a person's icons are made from, copied out of the person so that they
// can be made on another thread while the person itself is left alone (and
// may even be deleted). The copy shares the photo's bytes: as long as it
// lives, no other photo can have them at the same address.
struct TPersonIconSource {
  QByteArray Jpeg;  // the stored photo; empty: the photo is the file Path
  QString Path;
  int Angle = 0;  // quarter turns clockwise
  TFloatRect Head{-1, -1, -1, -1};
};

// The icons made from a TPersonIconSource, and what decoding the photo for
// them taught about it.
struct TPersonIcons {
  enum class TOutcome { Made, NoPhoto, Failed };
  TOutcome Outcome = TOutcome::Failed;
  TBitmap32 Small, Large;
  int FullWidth = 0, FullHeight = 0;  // the turned photo's full size (Made)
  // The reduced decode (unturned) worth keeping for later drawing; index -1
  // when there is none.
  int DecodeIndex = -1;
  TBitmap32 Decode;
};

class TalbPerson : public TalbPrimitive, public TColorCorrected {
 public:
  // The form the project file reader uses; the mm size stays 0 until the
  // project gives the level's frame size.
  explicit TalbPerson(const QString& projectFileName);
  // With the frame size in millimetres and the picture folder.
  TalbPerson(const QString& projectFileName, double widthMm, double heightMm, const QString& root);

  // Name of the stored photo: an 8-digit number plus the extension of the
  // file it came from. Without JPEG bytes the photo is the file aRoot + FileName.
  QString FileName;
  QString FileFrame;  // bare name of the frame file
  QString aRoot;      // the project's picture folder, with a trailing "/"
  // Crop rectangle in pixels of the turned photo; all zero when never set.
  QPoint FrameLeftTop;
  QPoint FrameRightBottom;
  // Whether the user framed the portrait: its crop has an area to draw
  // (CropHasArea). A crop without one, all zero or not, is drawn from the
  // head like a crop never set, and is taken as none everywhere.
  bool CropDefined() const { return CropHasArea(FrameLeftTop, FrameRightBottom); }
  double TextCenterX = 0;  // caption centre relative to the frame, -1..1
  double TextCenterY = 0;
  double Scale = 1.0;  // size factor of the vignette
  bool Sized = false;  // the vignette matches the current size
  QString ProjectFileName;
  int32_t Number = -1;  // creation number, unique in the list; -1 = unset
  TBitmap32 TextBMP;        // the rendered caption
  TBitmap32 ReadyBMP;       // the rendered vignette
  TBitmap32 ReadyWithText;  // vignette and caption as the page shows them
  QStringList Scribe;       // the caption lines
  TEFont EFont;
  double autoX = -2.0;  // position proposed by the layout template
  double autoY = -2.0;
  bool isDefFileFrame = false;  // uses the default frame of its level
  int32_t TextAngle = 0;  // caption rotation, whole degrees
  int32_t TextArc = 0;    // caption bend in percent, -100..100

  // Quarter turns clockwise applied to the stored photo when it is decoded,
  // 0..3. Setting another value turns a defined head area with the photo.
  int AngleOfSrcFile() const { return fAngleOfSrcFile; }
  void SetAngleOfSrcFile(int value);

  // Head area as fractions 0..1 of the turned photo; all -1 = not set.
  const TFloatRect& HeadRect() const { return fHeadRect; }
  void SetHeadRect(const TFloatRect& r);
  bool HeadDefined() const;

  // 0 = teacher, 1 = pupil; other values are clamped.
  int Level() const { return fLevel; }
  void SetLevel(int value) { fLevel = value < 0 ? 0 : (value > 1 ? 1 : value); }

  // The frame size of the person's level in millimetres, times Scale.
  double Width_mm() const { return fWidth_mm * Scale; }
  double Height_mm() const { return fHeight_mm * Scale; }
  void SetMmSize(double widthMm, double heightMm);

  void SetFileFrame(const QString& fileName, double textCntX, double textCntY);
  // The first caption line, or FileName when there is none.
  QString Caption() const;

  // The photo: JPEG bytes, else the file aRoot + FileName, turned by
  // AngleOfSrcFile. False (and BitmapWidth = BitmapHeight = 0) when nothing
  // was loaded; decoder and loader errors pass to the caller.
  bool GetBitmap(TBitmap32& dst) override;
  // The same at a reduced resolution that still holds at least `minScale` of
  // the full size (JPEG photos decode only what is needed). BitmapWidth and
  // BitmapHeight get the full size; scaleX and scaleY receive the size of the
  // whole decode over the full size (both turned). With `rowsNeeded` only the
  // rows above that row of the full-size photo (turned) are asked for, as the
  // area of all its columns down to there below.
  bool GetBitmapAtLeast(TBitmap32& dst, double minScale, double& scaleX, double& scaleY, int rowsNeeded = 0);
  // The same for only `areaNeeded` of the full-size photo as it is shown
  // (turned). Of a reduced JPEG photo only the stored photo's part that turns
  // into the area is decoded: dst then holds, at the coordinates of the whole
  // decode turned, only the rows down to the bottom of what was decoded and,
  // where the file allows it exactly, only the columns about the area (the
  // other pixels zero); it is as wide as the whole decode turned. The pixels
  // about the area are those of the whole decode turned. An empty area: all.
  bool GetBitmapAtLeast(TBitmap32& dst, double minScale, double& scaleX, double& scaleY, const QRect& areaNeeded);
  bool BitmapEmpty() const { return BitmapWidth == 0 || BitmapHeight == 0; }
  // The photo file of a person without JPEG bytes of its own when it is gone
  // (NameGone, core/base/missing_name.h): what a failed read of the photo is
  // then told by. Empty when the person holds its photo, names no file of the
  // picture folder, or its file is there (readable or not).
  QString MissingPhotoFile() const;
  // The photo's full size as it is drawn (after its quarter turns): from the
  // JPEG header or the file's header, decoding the photo only when neither
  // tells it. Empty when there is no photo to be had; nothing is thrown.
  QSize PhotoSize();

  // The round head icons, IconSmallSize and IconLargeSize squares. Until
  // they are made (a new person, pending icons, a photo that cannot be
  // decoded) they are blank, all transparent: one pair of blank icons
  // serves every such person, so a person holds icons only once it has some
  // to show.
  const TBitmap32& IconSmall() const;
  const TBitmap32& IconLarge() const;
  // The shared blank icons themselves: a person shows no icons of its own
  // exactly when IconSmall() (IconLarge()) is this very object, so what is
  // shown for it may be shared too.
  static const TBitmap32& BlankIconSmall();
  static const TBitmap32& BlankIconLarge();
  // Icons made elsewhere (the photo import makes them with its reduced
  // photo); an empty one stands for the blank icon. Ends a wait for pending
  // icons, as every rebuild does.
  void SetIcons(TBitmap32 small, TBitmap32 large);

  // Rebuild IconSmall and IconLarge around the head area, from the photo or
  // from a given picture. A photo that cannot be loaded leaves the icons as
  // they were.
  void ReloadIcons();
  void IconsFromBMP(const TBitmap32& src);

  // Icons left to be made later: the project reader can leave them so that
  // a window shows the project before every photo is decoded. Pending icons
  // are the blank ones of a new person; anything that rebuilds the icons
  // (ReloadIcons, IconsFromBMP, a new photo) ends the wait.
  bool IconsPending() const { return fIconsPending; }
  // Marks the icons pending when the person has a stored photo (a photo
  // from a file is loaded at once, as before). The photo's size is taken
  // from its header meanwhile.
  void DeferIcons();
  // Pending icons are made now, on this thread.
  void EnsureIcons();
  // What the icons are made from, and making them: MakeIcons touches no
  // person and may run on any thread.
  TPersonIconSource IconSource() const;
  static TPersonIcons MakeIcons(const TPersonIconSource& source);
  // Takes icons made from `source` when they are still wanted: the icons are
  // pending and the person's photo, turns and head area are still those of
  // `source`. When they are pending but the person changed meanwhile, they
  // are made again here. True when the icons were replaced.
  bool AdoptIcons(const TPersonIconSource& source, TPersonIcons&& icons);

  // The vignette (photo crop set into the frame and cut by its mask) into
  // ReadyBMP at `dpi`. With useOther the size is aWidth x aHeight mm times
  // aScale and the frame keeps its colours (the one-for-all vignette);
  // otherwise the person's own size and colour tables. False for a crop that
  // is not set, a size or frame that is empty (ReadyBMP then 0 x 0) and a photo
  // that cannot be decoded (ReadyBMP then opaque white).
  bool MakeVingette(int dpi, const TBitmap32& frame, const TMask8& mask, bool useOther, double aWidth,
                    double aHeight, double aScale);
  // The same vignette into `dst` from the crop (cropLT, cropRB) instead of the
  // person's own, leaving ReadyBMP and Sized alone: the print render and the
  // one-for-all slot (whose crop is refitted to its frame) draw with it. Only
  // the person's kept photo decode may change, so distinct persons can be
  // drawn on different threads at once.
  bool MakeVingetteInto(TBitmap32& dst, int dpi, const TBitmap32& frame, const TMask8& mask, bool useOther,
                        double aWidth, double aHeight, double aScale, const QPoint& cropLT, const QPoint& cropRB);
  // The caption into dst, or into TextBMP when dst is null. With useOther the
  // given style, scale, angle and arc (one-for-all) are used, otherwise the
  // person's own. bestValue is the supersampling factor of a turned caption.
  void MakeText(int dpi, bool useOther, const TEFont& aEFont, double aScale, int aTextAngle, int aTextArc,
                int bestValue, TBitmap32* dst);

  // Geometry on a canvas of canvasW x canvasH pixels, the person drawn at
  // ReadyWithText's size times scl (see primitive.h for the coordinates).
  TIntRect GetFrameRect(int canvasW, int canvasH, TFloatPoint& centre, double scl) const;
  void GetFrameCoords(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW, int canvasH,
                      double scl) const;
  // The same turned by `angle` instead of the person's own (one-for-all).
  void GetFrameCoordsO2A(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                         int canvasH, int angle, double scl) const;

  // The person record of the project file. Reading rebuilds the icons and
  // the tables and gives the crop rectangle the 0.8 proportion
  // (FitCropProportion).
  void WriteToFStream(TBinWriter& out, int ver) const override;
  void ReadFromFStream(TBinReader& in, int ver) override;
  // The record in two pieces: its photo block (WriteJPEGBufToFStream) and
  // what follows it. A writer that streams the photo bytes from JPEGBuf
  // writes only the rest into a buffer; a reader that fetched the photo
  // block itself hands its bytes in with the rest of the record.
  void WriteRecordAfterPhoto(TBinWriter& out, int ver) const;
  // With deferIcons the icons are left pending (DeferIcons) instead of
  // being made from the photo.
  void ReadRecordAfterPhoto(TBinReader& in, int ver, QByteArray photo, bool deferIcons = false);
  // A "File" + i section of an old ini project.
  void ReadFromIniFile(const TIniFile& ini, const QString& section) override;

  // Replaces the stored photo by `src` (JPEG of quality 100 at 300 dpi). The
  // picture is taken as already turned: the quarter turns become 0 and the
  // head area stays as it is. Encoder errors pass and change nothing.
  void ReplacePhoto(const TBitmap32& src);

 private:
  // The photo path for persons without JPEG bytes.
  QString PhotoPath() const;
  // The scale index that decodes the JPEG photo at >= minScale of its size.
  int ScaleIndexFor(double minScale) const;
  // Takes made icons and what their decode taught (see TPersonIcons).
  void TakeIcons(TPersonIcons&& icons);

  // The last reduced decode of the JPEG photo (unturned), kept so that
  // drawing the vignette again after an edit does not decode the photo again.
  // `fCacheSource` shares JPEGBuf's bytes: any change of JPEGBuf detaches or
  // replaces them, so a different data pointer means a different photo.
  QByteArray fCacheSource;
  int fCacheIndex = -1;
  TBitmap32 fCachePhoto;
  // The height of the whole decode; fCachePhoto may hold only its top rows.
  int fCacheHeight = 0;
  // The pixels of fCachePhoto that are those of the whole decode, in the
  // stored photo's pixels (unturned) as the rest of the kept decode.
  QRect fCacheArea;

  // The icons made for the person; empty: blank (IconSmall, IconLarge).
  TBitmap32 fIconSmall, fIconLarge;
  bool fIconsPending = false;
  // The photo's size as it was before DeferIcons took it from the header: a
  // photo that cannot be decoded leaves it so, as making the icons at once
  // would have.
  int32_t fSizeBeforeDefer[2] = {-1, -1};
  int fAngleOfSrcFile = 0;
  TFloatRect fHeadRect{-1, -1, -1, -1};
  int fLevel = 0;
  double fWidth_mm = 0;
  double fHeight_mm = 0;
};

// What a person list asks of the project that owns it.
class TPersonListOwner {
 public:
  virtual ~TPersonListOwner() = default;
  // The frame size in millimetres of a level (0 teachers, 1 pupils). False
  // when the owner has none to give.
  virtual bool LevelFrameSize(int level, double& widthMm, double& heightMm) const = 0;
};

class TalbPersonList : public TItemList<TalbPerson> {
 public:
  explicit TalbPersonList(const QString& projectFileName = QString());

  TalbPerson* GetPhFile(int index) const { return Get(index); }

  // The picture folder; stored with a trailing "/" (backslashes become "/").
  const QString& Root() const { return fRoot; }
  void SetRoot(const QString& value);
  // The file name of the owning project, copied into every person.
  const QString& ProjectFileName() const { return fProjectFileName; }
  void SetProjectFileName(const QString& value);

  // mm size given to persons made without an owner's frame size (and to
  // those the old ini reader makes).
  double fFrameWidth = 30.0;
  double fFrameHeight = 37.5;
  void SetOwner(const TPersonListOwner* owner) { fOwner = owner; }

  int CountLevel(int level) const;
  // The name for a new photo: MaxNumber() + 1 as 8 digits (more when needed)
  // plus ext, counting up while a file of that name exists in Root.
  QString NewPhotoName(const QString& ext) const;

  // Adds a person from a picture file: the photo is kept as JPEG (quality
  // 100, 300 dpi) under a new name, with the frame size of its level. A pupil
  // is appended, a teacher inserted behind the last teacher; returns its
  // index, or -1 when the file held no picture. Loader errors pass and add
  // nothing.
  int AddFile(const QString& fileName, int level);
  // The same for a photo already read and encoded (JPEG of quality 100, 300
  // dpi) that is width x height pixels: nothing is loaded, and the icons are
  // left to the caller. -1 when there is no picture.
  int AddEncoded(const QString& fileName, int level, QByteArray jpeg, int width, int height);
  // Replaces the stored photo of the person at index (see ReplacePhoto).
  void ReplaceFile(int index, const TBitmap32& src);
  void DeleteFile(int index) { Delete(index); }

 private:
  QString fRoot;
  QString fProjectFileName;
  const TPersonListOwner* fOwner = nullptr;
};
