/*
 * Shows the histogram of the editor's picture in a small tool window, with a channel list, a
 * peak-cut check box, a 256-pixel-wide drawing and labels for the total, the level and the count
 * under the mouse. UpdateHistogram zeroes aHistogram, counts the chosen channel of aBitmap into it
 * when a bitmap is set, and calls DrawHistogram. DrawHistogram rebuilds the Bars image that
 * THistogramDrawing paints. The drawing forwards mouse moves and leaves to the window, which keeps
 * the level in mX so the next paint adds a cursor line. The window's position is loaded from one
 * settings section on the first show and saved there on destruction.
 */
#include "editor/histogram_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/settings/appconsts.h"
#include "editor/core/histogram_scale.h"

namespace {
const QString kSection = QStringLiteral("FormEditor_Histogram");
// The drawing's height; its width is fixed at 256, one column per level.
constexpr int kDrawingHeight = 115;
}  // namespace

TFormEditor_Histogram::TFormEditor_Histogram(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setObjectName(kSection);
  setWindowTitle(QStringLiteral("Гистограмма"));
  resize(267, 191);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Канал"), this));
  cbChanell = new QComboBox(this);
  cbChanell->addItems({QStringLiteral("Яркость"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
  top->addWidget(cbChanell, 1);
  cbxCutPeaks = new QCheckBox(QStringLiteral("Срезать пики"), this);
  top->addWidget(cbxCutPeaks);
  layout->addLayout(top);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Sunken);
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(1, 1, 1, 1);
  Img32Histogram = new THistogramDrawing(this, frame);
  Img32Histogram->setFixedSize(256, kDrawingHeight);
  fl->addWidget(Img32Histogram);
  layout->addWidget(frame, 0, Qt::AlignHCenter);

  auto* info = new QGridLayout;
  lblPixelsValue = new QLabel(QStringLiteral("-"), this);
  lblLevelValue = new QLabel(QStringLiteral("-"), this);
  lblCountValue = new QLabel(QStringLiteral("-"), this);
  info->addWidget(new QLabel(QStringLiteral("Всего точек:"), this), 0, 0);
  info->addWidget(lblPixelsValue, 0, 1);
  info->addWidget(new QLabel(QStringLiteral("Уровень:"), this), 1, 0);
  info->addWidget(lblLevelValue, 1, 1);
  info->addWidget(new QLabel(QStringLiteral("Количество:"), this), 1, 2);
  info->addWidget(lblCountValue, 1, 3);
  layout->addLayout(info);

  // Blank bars before any count, so the drawing has an image to paint from the start.
  Img32Histogram->Bars = QImage(256, kDrawingHeight, QImage::Format_ARGB32);
  Img32Histogram->Bars.fill(palette().color(QPalette::Window));

  connect(cbChanell, &QComboBox::activated, this, [this](int index) {
    // activated fires only on the user's picks; the index is clamped to the four channels 0..3.
    HistChanell = uint8_t(std::clamp(index, 0, 3));
    UpdateHistogram();
    if (OnFocusCanvas) OnFocusCanvas();
  });
  connect(cbxCutPeaks, &QCheckBox::clicked, this, [this] {
    // The scale comes from the counts held before this recount, and DrawHistogram reads the check
    // box itself.
    CalcScale();
    UpdateHistogram();
    if (OnFocusCanvas) OnFocusCanvas();
  });
}

TFormEditor_Histogram::~TFormEditor_Histogram() {
  // The position is saved only after a show, so a window that was never shown leaves the stored
  // place as it was.
  if (!FirstShow) SaveFormPos(kSection, TFormPos{x(), y(), width(), height()}, true, false);
}

void TFormEditor_Histogram::showEvent(QShowEvent* e) {
  if (FirstShow) {
    FirstShow = false;
    TFormPos pos{x(), y(), width(), height()};
    // The current place is the default, which LoadFormPos may replace; only Left and Top are
    // applied.
    LoadFormPos(kSection, pos, true, false);
    move(pos.Left, pos.Top);
    // Only the first show counts the picture; later shows keep the last drawing until
    // UpdateHistogram runs again.
    UpdateHistogram();
  }
  QWidget::showEvent(e);
}

void TFormEditor_Histogram::closeEvent(QCloseEvent* e) {
  // The close is refused and the window only hidden, so it keeps its state; OnHiddenByUser lets
  // the owner react.
  e->ignore();
  hide();
  if (OnHiddenByUser) OnHiddenByUser();
}

void TFormEditor_Histogram::UpdateHistogram() {
  aHistogram.fill(0);
  if (aBitmap) CalcHistogram(*aBitmap, aHistogram, HistChanell);
  DrawHistogram();
}

void TFormEditor_Histogram::DrawHistogram() {
  const int h = Img32Histogram->height();
  QImage& bars = Img32Histogram->Bars;
  // Rebuilt at the drawing's current height each time, which drops the old bars.
  bars = QImage(256, h, QImage::Format_ARGB32);
  bars.fill(palette().color(QPalette::Window));
  const int bottom = h - 1;
  // The tallest bar's count; HistogramBarHeight scales each level's count against it.
  const int maxCount = *std::max_element(aHistogram.begin(), aHistogram.end());
  // The counts are summed in 64 bits, so the total of a large picture cannot overflow an int.
  int64_t sum = 0;
  for (int c : aHistogram) sum += c;
  const TColor32 colour = HistogramChannelColour(HistChanell);
  // Each level's line runs from its height down to the bottom row (so an empty
  // level still shows the bottom pixel); an empty histogram draws nothing.
  if (maxCount > 0)
    for (int j = 0; j < 256; ++j) {
      // bar is the height above the bottom row: with bottom 114 and bar 50, rows 64 to 114 get the
      // channel colour.
      const int bar = HistogramBarHeight(aHistogram[size_t(j)], maxCount, ScaleHist, cbxCutPeaks->isChecked(), bottom);
      for (int y = bottom - bar; y <= bottom; ++y) bars.setPixel(j, y, colour);
    }
  lblPixelsValue->setText(QString::number(sum));
  Img32Histogram->update();
}

void TFormEditor_Histogram::CalcScale() { ScaleHist = HistogramPeakScale(aHistogram); }

void TFormEditor_Histogram::Img32HistogramMouseMove(int x, int y) {
  // HistogramLevelAt maps the mouse x to a level, which then indexes aHistogram for the count
  // read-out.
  mX = HistogramLevelAt(x);
  mY = y;
  lblLevelValue->setText(QString::number(mX));
  lblCountValue->setText(QString::number(aHistogram[size_t(mX)]));
  Img32Histogram->update();
}

void TFormEditor_Histogram::Img32HistogramMouseLeave() {
  // -1 leaves out the cursor line in the next paint.
  mX = -1;
  Img32Histogram->update();
}

THistogramDrawing::THistogramDrawing(TFormEditor_Histogram* owner, QWidget* parent)
    : QWidget(parent), fOwner(owner) {
  // Mouse tracking makes moves arrive even with no button pressed, so the read-out follows the
  // bare mouse.
  setMouseTracking(true);
}

void THistogramDrawing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Bars);
  // The cursor line is drawn over the bars, in the level's column, across the drawing's full
  // height.
  if (fOwner->mX >= 0) {
    p.setPen(QColor::fromRgba(kHistogramCursorColour));
    p.drawLine(fOwner->mX, 0, fOwner->mX, height() - 1);
  }
}

void THistogramDrawing::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  fOwner->Img32HistogramMouseMove(pos.x(), pos.y());
}

void THistogramDrawing::leaveEvent(QEvent*) { fOwner->Img32HistogramMouseLeave(); }
