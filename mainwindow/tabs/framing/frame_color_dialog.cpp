/*
 * Builds and runs the frame colour dialog: a fixed-size preview on the left, and on the right four
 * gauges with Reset, OK and Cancel. A caller hands it a frame or picture through SetFrame or
 * SetPicture, which is fitted once into Orig, and may preset the gauges with SetCorrections. Each
 * gauge move rebuilds the affected lookup tables from the current gauge values and redraws the
 * preview as Orig passed through those tables, so Orig itself never changes. The tables RLut, GLut
 * and BLut are public, so the caller can read them after the dialog closes.
 */
#include "mainwindow/tabs/framing/frame_color_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/base/numeric.h"
#include "core/filters/filters.h"
#include "core/frames/albo_frame.h"
#include "core/frames/frame_mask.h"
#include "core/pixel/resample.h"
#include "mainwindow/tabs/framing/framing_geometry.h"

namespace {

// A small panel of one colour at an end of a gauge: which way it shifts.
QFrame* ColorPanel(const QColor& c, QWidget* parent) {
  // The colour shows because autoFillBackground paints the palette's Window colour set below; the
  // box shape outlines the panel.
  auto* f = new QFrame(parent);
  f->setFixedSize(18, 18);
  f->setFrameShape(QFrame::Box);
  f->setAutoFillBackground(true);
  QPalette pal = f->palette();
  pal.setColor(QPalette::Window, c);
  f->setPalette(pal);
  return f;
}

QSlider* Gauge(QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(-100, 100);
  s->setValue(0);
  s->setMinimumWidth(220);
  return s;
}

}  // namespace

TFormFrmColor::TFormFrmColor(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormFrmColor"));
  setWindowTitle(QStringLiteral("Коррекция цвета рамки"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  Image321 = new TImgView32(this);
  Image321->setObjectName(QStringLiteral("Image321"));
  Image321->setFixedSize(kPreviewWidth, kPreviewHeight);
  Image321->ScaleMode = TScaleMode::Fit;
  Image321->ScrollBars = false;
  Image321->Ground = QColor(0xE4, 0xE8, 0xED);

  GaugeBarR = Gauge(this);
  GaugeBarR->setObjectName(QStringLiteral("GaugeBarR"));
  GaugeBarG = Gauge(this);
  GaugeBarG->setObjectName(QStringLiteral("GaugeBarG"));
  GaugeBarB = Gauge(this);
  GaugeBarB->setObjectName(QStringLiteral("GaugeBarB"));
  GaugeBarBright = Gauge(this);
  GaugeBarBright->setObjectName(QStringLiteral("GaugeBarBright"));

  auto* gauges = new QGridLayout;
  gauges->addWidget(new QLabel(QStringLiteral("Коррекция цвета"), this), 0, 0, 1, 3);
  // Each colour row pairs a gauge with the colour of its negative end on the left and of its
  // positive end on the right.
  const struct {
    QSlider* gauge;
    QColor from, to;
  } rows[] = {{GaugeBarR, Qt::cyan, Qt::red},
              {GaugeBarG, Qt::magenta, QColor(0, 255, 0)},
              {GaugeBarB, Qt::yellow, Qt::blue}};
  int row = 1;
  for (const auto& r : rows) {
    gauges->addWidget(ColorPanel(r.from, this), row, 0);
    gauges->addWidget(r.gauge, row, 1);
    gauges->addWidget(ColorPanel(r.to, this), row, 2);
    ++row;
  }
  // An empty 12-pixel row separates the three colour gauges from the brightness label and gauge.
  gauges->setRowMinimumHeight(row++, 12);
  gauges->addWidget(new QLabel(QStringLiteral("Коррекция яркости"), this), row++, 0, 1, 3);
  gauges->addWidget(ColorPanel(Qt::black, this), row, 0);
  gauges->addWidget(GaugeBarBright, row, 1);
  gauges->addWidget(ColorPanel(Qt::white, this), row, 2);

  SpeedButton1 = new QPushButton(QStringLiteral("Обнулить коррекции"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton2 = new QPushButton(QStringLiteral("Ок"), this);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setDefault(true);
  SpeedButton3 = new QPushButton(QStringLiteral("Отмена"), this);
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));

  auto* right = new QVBoxLayout;
  right->addLayout(gauges);
  right->addSpacing(10);
  right->addWidget(SpeedButton1);
  right->addStretch(1);
  auto* okCancel = new QHBoxLayout;
  okCancel->addStretch(1);
  okCancel->addWidget(SpeedButton2);
  okCancel->addWidget(SpeedButton3);
  right->addLayout(okCancel);

  auto* main = new QHBoxLayout(this);
  main->addWidget(Image321);
  main->addSpacing(8);
  main->addLayout(right);

  // The tables are identity until a gauge moves, so a preview shown before any correction is Orig
  // unchanged.
  RLut = GLut = BLut = IdentityTable();
  connect(GaugeBarR, &QSlider::valueChanged, this, [this] { GaugeBarRUserChange(); });
  connect(GaugeBarG, &QSlider::valueChanged, this, [this] { GaugeBarGUserChange(); });
  connect(GaugeBarB, &QSlider::valueChanged, this, [this] { GaugeBarBUserChange(); });
  connect(GaugeBarBright, &QSlider::valueChanged, this, [this] { GaugeBarBrightUserChange(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
}

bool TFormFrmColor::SetFrame(const TAlboFrame& frame) {
  if (frame.Frame.Empty()) return false;
  // The frame is copied so that cutting the alpha by the mask leaves the caller's frame untouched.
  TBitmap32 pic = frame.Frame;
  ApplyMaskToAlpha(pic, frame.MaskBMP, 0);
  return SetPicture(pic);
}

bool TFormFrmColor::SetPicture(const TBitmap32& picture) {
  if (picture.Empty()) return false;
  TBitmap32 pic = picture;
  pic.DrawMode = TDrawMode::dmBlend;
  // Orig is always the full preview size and the picture is stretched into its letterboxed part;
  // an empty target skips the draw.
  Orig.SetSize(kPreviewWidth, kPreviewHeight);
  Orig.DrawMode = TDrawMode::dmBlend;
  const QRect target = LetterboxRect(QSize(Orig.Width(), Orig.Height()), QSize(pic.Width(), pic.Height()));
  if (!target.isEmpty()) StretchDraw(Orig, target, pic, pic.BoundsRect(), TResamplerKind::rkLinear);
  ShowPreview();
  return true;
}

void TFormFrmColor::SetCorrections(int r, int g, int b, int bright) {
  {
    // The signals are blocked so the four setValue calls do not each rebuild tables and redraw;
    // the single brightness handler called below then rebuilds all three tables once.
    const QSignalBlocker b1(GaugeBarR), b2(GaugeBarG), b3(GaugeBarB), b4(GaugeBarBright);
    GaugeBarR->setValue(r);
    GaugeBarG->setValue(g);
    GaugeBarB->setValue(b);
    GaugeBarBright->setValue(bright);
  }
  GaugeBarBrightUserChange();
}

void TFormFrmColor::RebuildTable(TTWLUTArray& lut, const QSlider* channel) {
  // Each entry is shifted by the channel's gauge plus the brightness gauge. With R at 30 and
  // brightness at -10 the shift is 20, so entry 100 becomes 120 and entry 250 becomes
  // ClampByte(270).
  const int shift = channel->value() + GaugeBarBright->value();
  for (int i = 0; i < 256; ++i) lut[size_t(i)] = ClampByte(i + shift);
}

void TFormFrmColor::ShowPreview() {
  TBitmap32 shown;
  // When Orig holds no picture, the view gets an empty bitmap.
  if (!Orig.Empty()) ApplyRGBLUTs(&shown, &Orig, RLut, GLut, BLut);
  shown.DrawMode = TDrawMode::dmBlend;
  Image321->Bitmap = std::move(shown);
  Image321->Changed();
}

void TFormFrmColor::GaugeBarRUserChange() {
  // A colour gauge changes only its own table; the other two already hold the current brightness.
  RebuildTable(RLut, GaugeBarR);
  ShowPreview();
}

void TFormFrmColor::GaugeBarGUserChange() {
  RebuildTable(GLut, GaugeBarG);
  ShowPreview();
}

void TFormFrmColor::GaugeBarBUserChange() {
  RebuildTable(BLut, GaugeBarB);
  ShowPreview();
}

void TFormFrmColor::GaugeBarBrightUserChange() {
  // Brightness enters every table, so all three are rebuilt.
  RebuildTable(RLut, GaugeBarR);
  RebuildTable(GLut, GaugeBarG);
  RebuildTable(BLut, GaugeBarB);
  ShowPreview();
}

// Reset goes through SetCorrections, so the gauges move without firing their handlers and all
// three tables return to identity.
void TFormFrmColor::SpeedButton1Click() { SetCorrections(0, 0, 0, 0); }

void TFormFrmColor::SpeedButton2Click() { accept(); }

void TFormFrmColor::SpeedButton3Click() { reject(); }
