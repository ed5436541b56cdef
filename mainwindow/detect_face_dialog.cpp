/*
 * The head-area dialog. The constructor lays out a hint, a fixed-size photo view and an Ok button.
 * On the first show, FormShow loads the photo of the person at ImageIndex in the current project
 * and lays a rubber band over it. While the band is dragged, BandResizing snaps it to whole photo
 * pixels, stores it in the person as the head rect and marks the project changed; BandPaint
 * darkens the view outside the head ellipse. Each callback looks the person up anew; without a
 * project there is no photo and no band.
 */
#include "mainwindow/detect_face_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/document/project.h"
#include "face/head_area.h"
#include "widgets/app_art.h"

namespace {

TalbPerson* PersonAt(int index) { return CurrentProject ? CurrentProject->FileList().Get(index) : nullptr; }

// A band edge in whole photo pixels.
QRect BandPixels(const QRectF& r) {
  // Each edge is rounded on its own, and the rect is built from its corners, so right and bottom
  // are kept as the rounded edges themselves. For example, 10.4..50.6 gives left 10 and right 51.
  return QRect(QPoint(Round(r.left()), Round(r.top())), QPoint(Round(r.right()), Round(r.bottom())));
}

const QString kDetectFaceTitle = QStringLiteral("Определите область лица");

}  // namespace

TformDetectFace::TformDetectFace(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("formDetectFace"));
  setWindowTitle(kDetectFaceTitle);
  setModal(true);
  lblHint = new QLabel(QStringLiteral("Обведите рамкой всю голову: от верха волос до подбородка, "
                                      "по ширине от волос слева до волос справа."),
                       this);
  lblHint->setObjectName(QStringLiteral("lblHint"));
  lblHint->setWordWrap(true);
  imgFace = new TImgView32(this);
  imgFace->setObjectName(QStringLiteral("imgFace"));
  imgFace->ScaleMode = TImgView32::TScaleMode::Fit;
  imgFace->Ground = Qt::white;
  imgFace->setFixedSize(516, 497);
  Button1 = new QPushButton(QStringLiteral("Ok"), this);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  v->setSpacing(8);
  v->addWidget(lblHint);
  v->addWidget(imgFace);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  v->addLayout(buttons);
  // Fixes the dialog at the size its layout asks for once every widget is in place.
  setFixedSize(sizeHint());
}

void TformDetectFace::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // FormShow runs only on the first show; a dialog shown again keeps its band.
  if (fShown) return;
  fShown = true;
  try {
    FormShow();
  } catch (const std::exception&) {
    // A photo that cannot be decoded leaves the view empty; "Ok" still closes.
    imgFace->ClearLayers();
    // The band was cleared with the layers, so the pointer is reset as well.
    Band = nullptr;
  }
}

void TformDetectFace::FormShow() {
  // Everything is reset before loading, so a failure partway leaves no band from an earlier call.
  Band = nullptr;
  imgFace->ClearLayers();
  imgFace->Bitmap.Delete();
  TalbPerson* p = PersonAt(ImageIndex);
  // Several photos may ask in a row during an import: say which one this is.
  QString name;
  if (p) name = p->Caption().trimmed().isEmpty() ? ExtractFileName(p->FileName) : p->Caption().trimmed();
  setWindowTitle(name.isEmpty() ? kDetectFaceTitle : kDetectFaceTitle + QStringLiteral(" — ") + name);
  TBitmap32 photo;
  if (p) p->GetBitmap(photo);  // decoder errors go to the caller's handler
  imgFace->Bitmap = std::move(photo);
  imgFace->Changed();
  // With an empty photo there is no band. Past this point p is non-null, because only a person
  // fills the photo.
  if (imgFace->Bitmap.Empty()) return;

  const double w = imgFace->Bitmap.Width(), h = imgFace->Bitmap.Height();
  Band = imgFace->Layers.Add<TRubberbandLayer>();
  Band->Visible = true;
  Band->Scaled = true;
  Band->HandleSize = 4;
  Band->HandleFrame = 0xFF7F7F7F;
  Band->Handles = TRBHandle::Center | TRBHandle::Sides;
  Band->Cursor = TwCursor(112);
  Band->MouseEvents = true;
  // A band never turns inside out.
  Band->MinWidth = 1;
  Band->MinHeight = 1;
  if (p->HeadDefined()) {
    const TFloatRect& r = p->HeadRect();
    // The head rect is kept in fractions of the photo's size. On an 800 x 1000 photo, Left 0.25
    // and Top 0.1 place the band's corner at (200, 100).
    Band->SetLocation(QRectF(QPointF(r.Left * w, r.Top * h), QPointF(r.Right * w, r.Bottom * h)));
  } else {
    Band->SetLocation(QRectF(0, 0, w, h));
  }
  // Both callbacks capture this; they run only while the view holding the band exists.
  Band->OnPaint = [this](TPaintContext& ctx) { BandPaint(ctx); };
  Band->OnResizing = [this](const QRectF&, QRectF& newLocation, TRBDragState, Qt::KeyboardModifiers) {
    BandResizing(newLocation);
  };
  imgFace->update();
}

void TformDetectFace::BandPaint(TPaintContext& ctx) {
  const TalbPerson* p = PersonAt(ImageIndex);
  if (!p || ctx.Buffer.isNull()) return;
  const QRectF pic = ctx.Map.PictureRect();
  // The picture's place in the view, in whole pixels, around which the head ellipse is laid.
  const QRect shown(Round(pic.left()), Round(pic.top()), Round(pic.width()), Round(pic.height()));
  const QRect box = HeadEllipseBox(shown, p->HeadRect(), p->HeadDefined());
  // The view's buffer holds the same 0xAARRGGBB words as a bitmap: work on a
  // copy and put it back.
  QImage& buffer = ctx.Buffer;
  TBitmap32 b;
  // If the copy cannot be allocated, the view stays as drawn without darkening.
  if (!b.SetSizeForOverwrite(buffer.width(), buffer.height())) return;
  const size_t rowBytes = size_t(buffer.width()) * sizeof(TColor32);
  // The copy goes row by row because the buffer and the bitmap may lay their rows out differently;
  // each row is width times four bytes.
  for (int y = 0; y < buffer.height(); ++y) std::memcpy(b.ScanLine(y), buffer.constScanLine(y), rowBytes);
  DarkenOutsideEllipse(b, box, HeadDarkeningTable());
  DrawHeadEllipseMarks(b, box);
  for (int y = 0; y < buffer.height(); ++y) std::memcpy(buffer.scanLine(y), b.ScanLine(y), rowBytes);
}

void TformDetectFace::BandResizing(QRectF& newLocation) {
  TalbPerson* p = PersonAt(ImageIndex);
  const int w = imgFace->Bitmap.Width(), h = imgFace->Bitmap.Height();
  if (!p || w <= 0 || h <= 0) return;
  // The band is snapped to whole pixels and clamped to the photo. newLocation is changed in place,
  // so the band itself snaps while it is dragged.
  const QRect band = ClampHeadBand(BandPixels(newLocation), w, h);
  newLocation = QRectF(QPointF(band.left(), band.top()), QPointF(band.right(), band.bottom()));
  p->SetHeadRect(HeadRectOfBand(band, w, h));
  // CurrentProject is set here, because PersonAt returns a person only when it is.
  CurrentProject->SetChanged(true);
}
