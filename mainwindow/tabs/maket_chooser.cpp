/*
 * Reads template files into owned objects, lists each one with a framed thumbnail and its name,
 * and draws a page preview of the current one filled with sample portraits. AddMakets fills
 * fMakets and the list together. Each list item stores its index into fMakets under Qt::UserRole,
 * and Maket turns a row back into a template through that index. The preview is redrawn by
 * lvMaketsChange when the current row changes and, through eventFilter, when the preview view is
 * resized. PaperAspect and PagePreviewSize give the page size that fits the view.
 */
#include "mainwindow/tabs/maket_chooser.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>
#include <exception>

#include "core/base/numeric.h"
#include "core/base/textcodec.h"
#include "mainwindow/catalogue_portraits.h"
#include "mainwindow/catalogue_widgets.h"

namespace {

constexpr int kThumbSize = MaketIconWidth + 2;  // 102 x 102
constexpr int kTeacherSamples = 3;
constexpr int kPupilSamples = 4;

}  // namespace

// Example: r = 0.7 in a 304 x 404 area gives W = 300, H = 400; 300 / 400 = 0.75 is at least 0.7,
// so the height limits the page: Trunc(400 * 0.7) = 280, giving 280 x 400. In a 204 x 404 area,
// 200 / 400 = 0.5 is less than 0.7, so the width limits it: 200 x Trunc(285.7) = 200 x 285. The
// test !(r > 0) also turns away a NaN aspect.
QSize PagePreviewSize(double r, int w, int h) {
  const int W = w - 4, H = h - 4;
  if (W <= 0 || H <= 0 || !(r > 0)) return QSize();
  if (double(W) / H >= r) return QSize(Trunc(H * r), H);
  return QSize(W, Trunc(W / r));
}

double PaperAspect(int paperIndex, TPaperOrientation orientation) {
  if (paperIndex < 0 || paperIndex >= PaperCount) paperIndex = DefaultProjectPaper;
  const TPaperSize& paper = PaperSizes[size_t(paperIndex)];
  const double r = double(paper.Width) / paper.Height;
  // A landscape sheet swaps width and height, so its aspect is the inverse of the portrait one.
  return orientation == TPaperOrientation::poLandScape ? 1.0 / r : r;
}

TFormMakets::TFormMakets(QWidget* owner, const FrameCountsArr& counts) : QDialog(owner), fCounts(counts) {
  setObjectName(QStringLiteral("FormMakets"));
  setWindowTitle(QStringLiteral("Выбор макета"));
  setModal(true);
  resize(860, 560);

  lvMakets = new QListWidget(this);
  lvMakets->setObjectName(QStringLiteral("lvMakets"));
  lvMakets->setViewMode(QListView::IconMode);
  lvMakets->setIconSize(QSize(kThumbSize, kThumbSize));
  // Each grid cell is 36 pixels wider and 44 taller than the thumbnail, leaving room for the
  // wrapped name under it.
  lvMakets->setGridSize(QSize(kThumbSize + 36, kThumbSize + 44));
  lvMakets->setMovement(QListView::Static);
  lvMakets->setResizeMode(QListView::Adjust);
  lvMakets->setWordWrap(true);
  lvMakets->setSelectionMode(QAbstractItemView::SingleSelection);
  // Wide enough for two grid columns plus 24 pixels.
  lvMakets->setMinimumWidth(2 * (kThumbSize + 36) + 24);
  lvMakets->setToolTip(
      DisplayText(QStringLiteral("Шаблон расположения виньеток на листе\r\n(Двойной щелчок мыши выбирает текущий шаблон)")));

  IPreMaket = new TImgView32(this);
  IPreMaket->setObjectName(QStringLiteral("IPreMaket"));
  IPreMaket->ScaleMode = TImgView32::TScaleMode::Shrink;
  IPreMaket->Ground = palette().color(QPalette::Window);
  IPreMaket->setMinimumSize(300, 240);

  btnOk = new QPushButton(QStringLiteral("Использовать данный макет"), this);
  btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvMakets, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  // The current row, not the selection, drives the preview.
  connect(lvMakets, &QListWidget::currentRowChanged, this, [this] { lvMaketsChange(); });

  auto* body = new QHBoxLayout;
  body->addWidget(lvMakets, 0);
  body->addWidget(IPreMaket, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(body, 1);
  v->addLayout(buttons);

  // The sample portraits are made once here and reused by every preview.
  for (int i = 0; i < kTeacherSamples; ++i) blTeacher.push_back(SamplePortrait(TSampleRole::Teacher, i));
  for (int i = 0; i < kPupilSamples; ++i) blStudent.push_back(SamplePortrait(TSampleRole::Pupil, i));

  // The preview follows the size of its view.
  IPreMaket->installEventFilter(this);
}

TFormMakets::~TFormMakets() = default;

int TFormMakets::AddMakets(const QStringList& files) {
  for (const QString& file : files) {
    auto maket = std::make_unique<TAlboMaket>();
    try {
      // A file that reads as false or throws leaves nothing behind: neither fMakets nor the list
      // gets an entry.
      if (!maket->ReadFromFile(file)) continue;
    } catch (const std::exception&) {
      continue;  // out of memory on a damaged file: left out like any unreadable one
    }
    // The thumbnail is one pixel wider than the small icon on each side; the icon is drawn at (1,
    // 1) on a white square, and the alpha is then forced opaque.
    TBitmap32 thumb(kThumbSize, kThumbSize);
    thumb.Clear(0xFFFFFFFFu);
    thumb.Draw(1, 1, maket->Icon_Small);
    thumb.SetAlpha(255);
    auto* item = new QListWidgetItem(QIcon(BitmapToPixmap(thumb)), maket->Name);
    // The stored index is the position the template takes in fMakets on the push_back below, so
    // the two steps must stay in this order.
    item->setData(Qt::UserRole, static_cast<int>(fMakets.size()));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    fMakets.push_back(std::move(maket));
    // The blocker lasts for this one addItem, so adding items emits no currentRowChanged and draws
    // no preview.
    const QSignalBlocker quiet(lvMakets);
    lvMakets->addItem(item);
  }
  // The count includes items listed by earlier calls.
  return lvMakets->count();
}

TAlboMaket* TFormMakets::Maket(int item) const {
  const QListWidgetItem* it = lvMakets->item(item);
  if (!it) return nullptr;
  const int i = it->data(Qt::UserRole).toInt();
  // A row outside the list, or a stored index outside fMakets, gives null.
  return i >= 0 && i < static_cast<int>(fMakets.size()) ? fMakets[size_t(i)].get() : nullptr;
}

TAlboMaket* TFormMakets::SelectedMaket() const {
  const QList<QListWidgetItem*> selected = lvMakets->selectedItems();
  // Takes the selected item, which may differ from the current row that the preview shows.
  return selected.isEmpty() ? nullptr : Maket(lvMakets->row(selected.first()));
}

void TFormMakets::lvMaketsChange() {
  // With no current row (-1) Maket gives null, and nothing is drawn.
  TAlboMaket* maket = Maket(lvMakets->currentRow());
  if (!maket) return;
  const QSize size =
      PagePreviewSize(PaperAspect(maket->PaperSize, maket->PaperOrientation), IPreMaket->width(), IPreMaket->height());
  // Empty when the view is 4 pixels or less on either axis.
  if (size.isEmpty()) return;
  try {
    TBitmap32 page(size.width(), size.height());
    page.Clear(0xFFFFFFFFu);  // a white sheet under the template's background
    // The template itself is resized to the preview's pixel size before it draws into the page.
    maket->SetSize(size.width(), size.height());
    maket->MakeIconWithPeople(maket->FrameSizes, fCounts, page, blTeacher, blStudent, false, true);
    // The shown bitmap is replaced only after the drawing has finished, so an exception while
    // drawing leaves the earlier page in place.
    IPreMaket->Bitmap = std::move(page);
  } catch (const std::exception&) {
    // The previous preview stays.
  }
  // Called whether or not the drawing succeeded.
  IPreMaket->Changed();
}

bool TFormMakets::eventFilter(QObject* watched, QEvent* e) {
  // A resize of the preview redraws it at its new size; every event still goes on to the base
  // filter.
  if (watched == IPreMaket && e->type() == QEvent::Resize) lvMaketsChange();
  return QDialog::eventFilter(watched, e);
}
