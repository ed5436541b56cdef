/*
 * Implements a colour-picking dialog. A hue strip with a gauge beside it chooses a hue, and
 * gbPaletteChange builds a square of shades for that hue. Mouse picks in the square set
 * ResultColor, and typed hex text is parsed back into the pickers. PickerSelectColor runs the
 * reverse path: it moves the gauge to the colour's hue, then moves the pick point to the nearest
 * pixel. In advanced mode, a two-column table edits the named colour set that cbColorsGrnd points
 * to (it may be null). fHueColors is only filled on the first showEvent, so the square stays
 * unbuilt before then.
 */
#include "editor/colour_dialog.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "core/base/uiservices.h"

namespace {

constexpr int kPlainWidth = 314;  // the separator's left: the set lies beyond it
constexpr int kWideWidth = 525;
constexpr int kHeight = 385;
// This is also the width of the swatch column, so each swatch cell is 18 x 18.
constexpr int kRowHeight = 18;

QColor ToQColor(TColor32 c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The swatch column of the colour set: the row's colour inset by two pixels and
// framed, on the active-caption colour when selected.
class TSwatchDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only a selected cell gets a background. The rect shrinks by 2 at the top-left and 3 at the
    // bottom-right because drawRect with a one-pixel pen reaches one pixel past the QRect's right
    // and bottom, so the frame ends up 2 pixels in on every side.
    if (option.state & QStyle::State_Selected) p->fillRect(option.rect, option.palette.color(QPalette::Highlight));
    const QRect r = option.rect.adjusted(2, 2, -3, -3);
    p->setPen(option.palette.color(QPalette::Dark));
    p->setBrush(index.data(Qt::UserRole).value<QColor>());
    p->drawRect(r);
  }
};

}  // namespace

TfrmCreateColor::TfrmCreateColor(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Создать цвет для набора"));
  setFixedSize(kWideWidth, kHeight);

  // The owner pointer lets the square and the strip read fPicked, fHueColors and gbPalette, and
  // call PickAt directly.
  imgFullPalette = new TPickerSquare(this, this);
  imgFullPalette->setGeometry(8, 8, kPickerSquareSide, kPickerSquareSide);
  gbPalette = new TGaugeBar(Qt::Vertical, this);
  gbPalette->setGeometry(270, 4, 42, 267);
  gbPalette->HandleStyle = 1;
  gbPalette->setInvertedAppearance(true);  // position 0 at the top, like the strip's rows
  // This range is provisional: showEvent sets it again from the number of hue colours built for
  // the strip's height.
  gbPalette->setRange(0, PickerGaugeMax(kPickerStripHeight));
  imgPalette = new TPickerStrip(this, this);
  imgPalette->setGeometry(281, 8, 20, kPickerStripHeight);
  // Raised so the strip (x 281..301) is drawn above the gauge whose area (x 270..312) it overlaps.
  imgPalette->raise();

  bbAdd = new QPushButton(QStringLiteral("Добавить в набор"), this);
  bbAdd->setGeometry(8, 275, kPickerSquareSide, 25);
  imgResultColor = new QFrame(this);
  imgResultColor->setGeometry(8, 312, 56, 19);
  imgResultColor->setFrameShape(QFrame::Box);
  imgResultColor->setAutoFillBackground(true);
  edtHexColor = new QLineEdit(this);
  edtHexColor->setGeometry(72, 311, 70, 21);
  edtHexColor->setMaxLength(6);
  // Filtered so keys carrying non-hex text are dropped before the field sees them.
  edtHexColor->installEventFilter(this);
  bbOk = new QPushButton(QStringLiteral("Ok"), this);
  bbOk->setGeometry(150, 350, 75, 25);
  bbOk->setDefault(true);
  BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
  BitBtn1->setGeometry(232, 350, 75, 25);

  Bevel5 = new QFrame(this);
  Bevel5->setFrameShape(QFrame::VLine);
  Bevel5->setFrameShadow(QFrame::Sunken);
  Bevel5->setGeometry(kPlainWidth, 4, 2, kHeight - 8);
  dgColors = new QTableWidget(0, 2, this);
  dgColors->setGeometry(322, 8, 195, 330);
  dgColors->horizontalHeader()->hide();
  dgColors->verticalHeader()->hide();
  dgColors->verticalHeader()->setDefaultSectionSize(kRowHeight);
  dgColors->setShowGrid(false);
  dgColors->setSelectionMode(QAbstractItemView::SingleSelection);
  dgColors->setItemDelegateForColumn(0, new TSwatchDelegate(dgColors));
  // Filtered so a released Delete key on the table deletes the current colour.
  dgColors->installEventFilter(this);
  bbDelete = new QPushButton(QStringLiteral("Удалить из набора"), this);
  bbDelete->setGeometry(322, 350, 195, 25);

  connect(gbPalette, &QSlider::valueChanged, this, &TfrmCreateColor::gbPaletteChange);
  connect(edtHexColor, &QLineEdit::textEdited, this, &TfrmCreateColor::edtHexColorChange);
  connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  connect(bbAdd, &QPushButton::clicked, this, &TfrmCreateColor::bbAddClick);
  connect(bbDelete, &QPushButton::clicked, this, &TfrmCreateColor::bbDeleteClick);
  // The row is checked against the set's size, and nothing happens while no set is attached.
  connect(dgColors, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (cbColorsGrnd && row >= 0 && row < int(cbColorsGrnd->size()))
      PickerSelectColor(WinColorToColor32((*cbColorsGrnd)[size_t(row)].value));
  });
  // Only edits in the name column are written back to the set.
  connect(dgColors, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (cbColorsGrnd && item->column() == 1 && item->row() < int(cbColorsGrnd->size()))
      (*cbColorsGrnd)[size_t(item->row())].name = item->text();
  });
}

void TfrmCreateColor::PrepareForShow(bool advanced) {
  if (advanced) {
    setFixedSize(kWideWidth, kHeight);
    bbAdd->setVisible(true);
    // Changing window flags hides a window that is already shown, so the dialog must be shown
    // after this call.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Создать цвет для набора"));
  } else {
    // The set lies beyond the narrowed window; it cannot take the focus there.
    setFixedSize(kPlainWidth, kHeight);
    bbAdd->setVisible(false);
    setWindowFlags(Qt::Tool);
    setWindowTitle(QStringLiteral("Выбор цвета"));
  }
  // In plain mode, the table, the delete button and the separator are only hidden; the colour set
  // itself is not touched.
  for (QWidget* w : {static_cast<QWidget*>(dgColors), static_cast<QWidget*>(bbDelete), static_cast<QWidget*>(Bevel5)})
    w->setVisible(advanced);
}

void TfrmCreateColor::showEvent(QShowEvent* e) {
  // A press left over from an earlier showing would otherwise keep edtHexColorChange from updating
  // the pickers.
  MousePressed = false;
  if (FirstShow) {
    FirstShow = false;
    fIsEditingHex = false;
    // One hue per pixel row of the strip; the gauge range then follows that count.
    fHueColors = BuildHueColors(imgPalette->height());
    gbPalette->setRange(0, PickerGaugeMax(int(fHueColors.size())));
    imgPalette->update();
    {
      // The gauge is centred with its signals blocked, and gbPaletteChange is called once by hand.
      // This way the square is built even when setValue leaves the value unchanged and emits
      // nothing.
      const QSignalBlocker block(gbPalette);
      gbPalette->setValue(gbPalette->maximum() / 2);
    }
    gbPaletteChange(gbPalette->value());
    FillColourRows();
    // Runs after the square exists, so the gauge and the pick point move to the incoming
    // ResultColor.
    PickerSelectColor(WinColorToColor32(ResultColor));
  }
  QDialog::showEvent(e);
}

void TfrmCreateColor::gbPaletteChange(int position) {
  // Position p selects fHueColors[p + 1], so position 0 builds the square for fHueColors[1]. An
  // index past the end leaves the square as it is.
  const size_t i = size_t(position) + 1;
  if (i < fHueColors.size()) PickerBuildSquare(fHueColors[i]);
}

void TfrmCreateColor::PickerBuildSquare(TColor32 hue) {
  const int n = imgFullPalette->width();
  // The square is rebuilt only when the widget is square and larger than one pixel.
  if (n != imgFullPalette->height() || n <= 1) return;
  ::PickerBuildSquare(hue, n, imgFullPalette->Square);
  imgFullPalette->update();
}

void TfrmCreateColor::ShowSwatch(TColor32 colour) {
  QPalette pal = imgResultColor->palette();
  pal.setColor(QPalette::Window, ToQColor(colour));
  imgResultColor->setPalette(pal);
}

void TfrmCreateColor::PickAt(QPoint p, bool release) {
  const TBitmap32& sq = imgFullPalette->Square;
  if (sq.Empty()) return;
  // Points dragged outside the square are clamped to its edge pixels, so a drag past the border
  // keeps picking the edge colour.
  p.setX(std::clamp(p.x(), 0, sq.Width() - 1));
  p.setY(std::clamp(p.y(), 0, sq.Height() - 1));
  const TColor32 c = sq.Pixel(p.x(), p.y());
  ShowSwatch(c);
  ResultColor = Color32ToWinColor(c);
  // While the colour comes from the hex field itself, the field is not rewritten, so the text
  // being typed and its cursor stay as they are.
  if (!fIsEditingHex) edtHexColor->setText(HexOfColour(c));
  fPicked = p;
  imgFullPalette->update();
  // Only a release ends the press. During a drag, MousePressed stays set and edtHexColorChange
  // ignores edits.
  if (release) MousePressed = false;
}

void TfrmCreateColor::PickerSelectColor(TColor32 colour) {
  ShowSwatch(colour);
  if (!fIsEditingHex) edtHexColor->setText(HexOfColour(colour));
  // Order matters: moving the gauge rebuilds the square for the colour's hue before the nearest
  // point is searched in it. The pick is then treated as a release.
  gbPalette->setValue(PickerGaugeForColour(colour, gbPalette->maximum()));
  const size_t i = size_t(gbPalette->value()) + 1;
  if (i >= fHueColors.size()) return;
  PickAt(PickerNearestPoint(fHueColors[i], imgFullPalette->width(), colour), true);
}

void TfrmCreateColor::edtHexColorChange(const QString& text) {
  // Typing is taken in upper case.
  if (text != text.toUpper()) {
    const int cursor = edtHexColor->cursorPosition();
    edtHexColor->setText(text.toUpper());
    edtHexColor->setCursorPosition(cursor);
  }
  if (MousePressed) return;
  const std::optional<TColor32> colour = ParseHexColour(text);
  if (!colour) return;  // not a number (yet): the field is left as typed
  // The flag keeps PickAt and PickerSelectColor from overwriting the field while the user is
  // typing in it.
  fIsEditingHex = true;
  PickerSelectColor(*colour);
  fIsEditingHex = false;
}

bool TfrmCreateColor::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edtHexColor && e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Keys with Ctrl pass through, so shortcuts still work. A key whose text holds any non-hex
    // character is swallowed whole.
    if (!t.isEmpty() && !(k->modifiers() & Qt::ControlModifier))
      for (QChar c : t)
        if (!HexKeyAllowed(c)) return true;  // dropped
  }
  // While a name is edited its keys go to the in-place editor, not the grid.
  if (watched == dgColors && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    // Returning true stops the key release from reaching the table.
    bbDeleteClick();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmCreateColor::FillColourRows() {
  // Signals are blocked so the setItem calls below do not reach the itemChanged handler that
  // writes names back into the set.
  const QSignalBlocker block(dgColors);
  const int n = cbColorsGrnd ? int(cbColorsGrnd->size()) : 0;
  dgColors->setRowCount(n);
  dgColors->setColumnWidth(0, kRowHeight);
  // The name column fills the table's width minus the swatch column and a further 24 pixels.
  dgColors->setColumnWidth(1, dgColors->width() - kRowHeight - 24);
  for (int i = 0; i < n; ++i) {
    auto* swatch = new QTableWidgetItem;
    swatch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const TNamedColor& c = (*cbColorsGrnd)[size_t(i)];
    swatch->setData(Qt::UserRole, ToQColor(WinColorToColor32(c.value)));
    dgColors->setItem(i, 0, swatch);
    dgColors->setItem(i, 1, new QTableWidgetItem(c.name));
  }
}

void TfrmCreateColor::bbAddClick() {
  if (!cbColorsGrnd) return;
  // The new entry takes the colour shown now and a name built from the current count; the whole
  // table is then rebuilt.
  cbColorsGrnd->push_back({NextColourName(int(cbColorsGrnd->size())), ResultColor});
  FillColourRows();
}

void TfrmCreateColor::bbDeleteClick() {
  if (!cbColorsGrnd) return;
  const int row = dgColors->currentRow();
  if (row < 0 || row >= int(cbColorsGrnd->size())) return;  // nothing to delete
  const QString question = QStringLiteral("Вы действительно хотите удалить цвет ") +
                           (*cbColorsGrnd)[size_t(row)].name + QStringLiteral("?");
  // The colour is deleted only on an explicit Yes; No is passed as the default answer.
  if (Ui().MessageBox(question, QStringLiteral("Удаление цвета"), mbYes | mbNo, TMsgIcon::Question, mbNo) != mbYes)
    return;
  cbColorsGrnd->erase(cbColorsGrnd->begin() + row);
  FillColourRows();
}

TPickerSquare::TPickerSquare(TfrmCreateColor* owner, QWidget* parent) : QWidget(parent), fOwner(owner) {
  setCursor(Qt::CrossCursor);
}

void TPickerSquare::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Square.Empty()) p.drawImage(0, 0, Square.ImageView());
  const QPoint c = fOwner->fPicked;
  // A negative x skips the marker, so only the image is drawn.
  if (c.x() < 0) return;
  p.setBrush(Qt::NoBrush);
  p.setPen(Qt::white);
  // A white outer frame and a black inner frame around the picked point keep the marker visible on
  // both light and dark shades.
  p.drawRect(QRect(QPoint(c.x() - 4, c.y() - 4), QPoint(c.x() + 4, c.y() + 4)));
  p.setPen(Qt::black);
  p.drawRect(QRect(QPoint(c.x() - 3, c.y() - 3), QPoint(c.x() + 3, c.y() + 3)));
}

// A press only marks the start of a drag; the colour is taken on moves with the left button held
// and on release.
void TPickerSquare::mousePressEvent(QMouseEvent*) { fOwner->MousePressed = true; }

void TPickerSquare::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) fOwner->PickAt(e->position().toPoint(), false);
}

// A release picks with any button and ends the press.
void TPickerSquare::mouseReleaseEvent(QMouseEvent* e) { fOwner->PickAt(e->position().toPoint(), true); }

TPickerStrip::TPickerStrip(TfrmCreateColor* owner, QWidget* parent) : QWidget(parent), fOwner(owner) {
  setCursor(Qt::CrossCursor);
}

void TPickerStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const std::vector<TColor32>& hues = fOwner->fHueColors;
  // Row 0 and the last row are left to the frame. Hue i is drawn on pixel row i, and rows beyond
  // the list stay empty.
  for (int i = 1; i + 1 < height() && size_t(i) < hues.size(); ++i) {
    p.setPen(ToQColor(hues[size_t(i)]));
    p.drawLine(1, i, width() - 2, i);
  }
}

void TPickerStrip::mouseMoveEvent(QMouseEvent* e) {
  // The pointer's y becomes the gauge position directly; the slider clamps it to its range, and
  // its valueChanged rebuilds the square.
  if (e->buttons() & Qt::LeftButton) fOwner->gbPalette->setValue(e->position().toPoint().y());
}

void TPickerStrip::mouseReleaseEvent(QMouseEvent* e) { fOwner->gbPalette->setValue(e->position().toPoint().y()); }
