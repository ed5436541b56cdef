/*
 * Builds the welcome panel and fills its grid of recent projects, each cell drawn by a delegate
 * from two image lists indexed by list row. FillLastProjectsView reads each file's stored preview
 * size first. Small previews are decoded at once; large ones get a placeholder item and go, in a
 * shared TPreviewRun, to a worker thread. That thread posts each result back to the panel's
 * thread, where ApplyPreview fills or removes the item. EndPreviews cancels the current run and
 * joins finished workers, and the destructor joins all of them. The list items and both image
 * lists must stay in step row for row.
 */
#include "mainwindow/welcome_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <system_error>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/pixel/resample.h"
#include "widgets/app_art.h"

namespace {

// Height of the strip under each thumbnail that holds the path.
constexpr int kCaptionHeight = 22;
// How long the background decoding waits at a time for the user's drawing
// to end before the next preview, so that an end asked meanwhile is seen.
constexpr int kForegroundWaitMs = 50;
// With 270 x 196 thumbnails a cell is 290 x 232: 20 spare pixels across, and the caption plus 14
// pixels down.
constexpr int kCellWidth = TWelcomePanel::kThumbWidth + 20;
constexpr int kCellHeight = TWelcomePanel::kThumbHeight + kCaptionHeight + 14;

// Draws the thumbnails: the large one while an item is selected, focused or
// under the mouse, the normal one otherwise, and the path shortened in its
// middle under the picture.
class TThumbDelegate : public QStyledItemDelegate {
 public:
  TThumbDelegate(TWelcomePanel* panel) : QStyledItemDelegate(panel), fPanel(panel) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(kCellWidth, kCellHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    lvLastProjectsCustomDrawItem(p, option, index);
  }

  void lvLastProjectsCustomDrawItem(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect bounds = option.rect;
    p->fillRect(bounds, option.palette.base());
    const bool hot = option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const int i = index.row();
    // Row i indexes both image lists, which relies on them matching the list's rows.
    const QPixmap image = hot ? fPanel->ilLastProjectsLarge.Get(i) : fPanel->ilLastProjects.Get(i);
    const QSize size = fPanel->ilLastProjects.Size();
    const QRect area(bounds.left(), bounds.top(), bounds.width(), bounds.height() - kCaptionHeight);
    // Centred above the caption using the image list's size, so a null placeholder still gets a
    // rectangle.
    const QRect imgRect(area.left() + (area.width() - size.width()) / 2,
                        area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    if (!image.isNull()) {
      // A soft frame around the thumbnail so that white pages stand out.
      p->setRenderHint(QPainter::Antialiasing);
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0, 0, 0, 22));
      // The shadow extends 3 pixels right and 4 down, but only 1 pixel left and none up, so it
      // reads as cast down and to the right.
      p->drawRoundedRect(QRectF(imgRect).adjusted(-1, 0, 3, 4), 6, 6);
      p->drawPixmap(imgRect.topLeft(), image);
      if (hot) {
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        p->drawRoundedRect(QRectF(imgRect).adjusted(1, 1, -1, -1), 6, 6);
      }
    }
    const QRect textRect(bounds.left() + 20, bounds.bottom() - kCaptionHeight, bounds.width() - 40, kCaptionHeight);
    const QString path = index.data(Qt::DisplayRole).toString();
    p->setPen(option.palette.color(hot ? QPalette::Highlight : QPalette::Text));
    p->drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
                option.fontMetrics.elidedText(path, Qt::ElideMiddle, textRect.width()));
  }

 private:
  TWelcomePanel* fPanel;
};

}  // namespace

TLastProjectsView::TLastProjectsView(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWrapping(true);
  setFlow(QListView::LeftToRight);
  setUniformItemSizes(true);
  // The grid pitch is 4 pixels larger than a cell (294 x 236); pnlWelcomeResize takes these 4
  // pixels back off.
  setGridSize(QSize(kCellWidth + 4, kCellHeight + 4));
  setSpacing(0);
  setFrameShape(QFrame::NoFrame);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  // The margins that centre the rows show the list's own ground.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  setPalette(pal);
}

// The previews decoded in the background for one fill, in list order.
struct TWelcomePanel::TPreviewRun {
  std::vector<QString> Files;
  std::function<bool(const QString&, TBitmap32&)> Read;
  // Written on the panel's thread, read by the worker between steps.
  std::atomic<bool> Cancelled{false};
  // On the panel's thread only: the items waiting for their pictures, and
  // how many of the pictures have come.
  std::vector<QListWidgetItem*> Items;
  // Counts every result, whether filled or removed; reaching Items.size() ends the run.
  size_t Applied = 0;
};

TWelcomePanel::TWelcomePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlWelcome"));
  // Defaults wrap the project file's readers; callers may replace them before filling.
  ReadPreview = [](const QString& f, TBitmap32& dst) { return ReadProjectPreview(f, dst); };
  ReadPreviewSize = [](const QString& f, QSize& stored) { return ReadProjectPreviewSize(f, stored); };

  pnlWelcomeButtons = new QWidget(this);
  pnlWelcomeButtons->setObjectName(QStringLiteral("pnlWelcomeButtons"));
  pnlWelcomeButtons->setAutoFillBackground(true);
  {
    QPalette pal = pnlWelcomeButtons->palette();
    pal.setColor(QPalette::Window, QColor(0xF2, 0xF5, 0xF9));
    pnlWelcomeButtons->setPalette(pal);
  }
  btnOpenPrj = new QCommandLinkButton(QStringLiteral("Открыть проект"), pnlWelcomeButtons);
  btnNewPrj = new QCommandLinkButton(QStringLiteral("Создать новый  проект"), pnlWelcomeButtons);
  btnHelp = new QCommandLinkButton(QStringLiteral("Справка"), pnlWelcomeButtons);
  btnOpenPrj->setIcon(AppIcon(TAppIcon::OpenProject));
  btnNewPrj->setIcon(AppIcon(TAppIcon::NewProject));
  btnHelp->setIcon(AppIcon(TAppIcon::Help));
  for (QCommandLinkButton* b : {btnOpenPrj, btnNewPrj, btnHelp}) {
    b->setIconSize(QSize(32, 32));
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  lblLastProjects = new QLabel(QStringLiteral("Список последних проектов:"), pnlWelcomeButtons);
  {
    QFont f = lblLastProjects->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(true);
    lblLastProjects->setFont(f);
    QPalette pal = lblLastProjects->palette();
    pal.setColor(QPalette::WindowText, QColor(0x22, 0x3E, 0x66));
    lblLastProjects->setPalette(pal);
  }
  auto* strip = new QVBoxLayout(pnlWelcomeButtons);
  strip->setContentsMargins(20, 14, 20, 10);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(btnOpenPrj);
  row->addWidget(btnNewPrj);
  row->addWidget(btnHelp);
  row->addStretch(1);
  strip->addLayout(row);
  strip->addSpacing(8);
  strip->addWidget(lblLastProjects);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  lvLastProjects = new TLastProjectsView(this);
  lvLastProjects->setItemDelegate(new TThumbDelegate(this));

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(pnlWelcomeButtons);
  v->addWidget(line);
  v->addWidget(lvLastProjects, 1);

  // Opening a project refills this list; the refill must not happen inside
  // the list's own double-click handling, so it runs once that has returned.
  connect(lvLastProjects, &QListWidget::itemDoubleClicked, this,
          [this] { QTimer::singleShot(0, this, [this] { lvLastProjectsDblClick(); }); });
}

// Each mask is placed flush with its corner using that mask's own size.
void MakeRoundCorners(TBitmap32& dst) {
  if (dst.Empty()) return;
  const TBitmap32& lt = CornerMask(TCorner::LeftTop);
  const TBitmap32& lb = CornerMask(TCorner::LeftBottom);
  const TBitmap32& rt = CornerMask(TCorner::RightTop);
  const TBitmap32& rb = CornerMask(TCorner::RightBottom);
  dst.Draw(0, 0, lt);
  dst.Draw(0, dst.Height() - lb.Height(), lb);
  dst.Draw(dst.Width() - rt.Width(), 0, rt);
  dst.Draw(dst.Width() - rb.Width(), dst.Height() - rb.Height(), rb);
}

QRect FitPictureRect(const QSize& picture, const QRect& box) {
  const int bw = box.width(), bh = box.height();
  const int l = box.left(), t = box.top(), r = box.left() + bw, b = box.top() + bh;  // exclusive edges
  // A null rectangle for an empty picture or box; callers treat it as nothing to draw.
  if (picture.isEmpty() || bw <= 0 || bh <= 0) return {};
  // E.g. a 100 x 100 picture in a 200 x 100 box at the origin: 2 >= 1, so w = 100, left = 50,
  // right = 150, giving (50, 0, 100, 100). A 400 x 100 picture there instead takes the height
  // rule: h = 50, giving (0, 25, 200, 50).
  if (double(bw) / bh >= double(picture.width()) / picture.height()) {
    const int w = Trunc(double(picture.width()) / picture.height() * bh);
    const int left = (l + r - w) / 2, right = (l + r + w) / 2;
    return QRect(left, t, right - left, b - t);
  }
  const int h = Trunc(double(picture.height()) / picture.width() * bw);
  const int top = (t + b - h) / 2, bottom = (t + b + h) / 2;
  return QRect(l, top, r - l, bottom - top);
}

TBitmap32 MakeProjectThumbnail(const TBitmap32& preview, bool large) {
  TBitmap32 t(TWelcomePanel::kThumbWidth, TWelcomePanel::kThumbHeight);
  t.Clear(0xFFFFFFFF);
  // The normal thumbnail fits the preview into a 258 x 184 box, leaving a white border; the large
  // one uses all 270 x 196.
  const QRect box = large ? t.BoundsRect() : t.BoundsRect().adjusted(6, 6, -6, -6);
  const QRect target = FitPictureRect(QSize(preview.Width(), preview.Height()), box);
  // An empty target skips the draw, leaving a plain white thumbnail.
  if (!target.isEmpty()) StretchDraw(t, target, preview, preview.BoundsRect(), TResamplerKind::rkLinear);
  return t;
}

// The worker captures this and posts to it, so every thread must be joined before the panel goes
// away.
TWelcomePanel::~TWelcomePanel() { EndPreviews(true); }

namespace {

// The normal and the large thumbnail of a preview (null when there is none).
std::pair<QImage, QImage> ProjectThumbnails(TBitmap32& preview) {
  // Alters the preview itself: resampler set and corners rounded before both thumbnails are made.
  if (preview.Empty()) return {};
  preview.Resampler = TResamplerKind::rkLinear;
  MakeRoundCorners(preview);
  return {MakeProjectThumbnail(preview, false).ToQImage(), MakeProjectThumbnail(preview, true).ToQImage()};
}

}  // namespace

void TWelcomePanel::FillLastProjectsView(const QStringList& files) {
  // Cancels the previous run first, so its still-queued results fail the fRun check and never
  // touch the new items.
  EndPreviews(false);
  lvLastProjects->clear();
  ilLastProjects.SetSize(QSize(kThumbWidth, kThumbHeight));
  ilLastProjectsLarge.SetSize(QSize(kThumbWidth, kThumbHeight));
  auto run = std::make_shared<TPreviewRun>();
  run->Read = ReadPreview;
  for (const QString& file : files) {
    std::pair<QImage, QImage> thumbs;
    bool later = false;
    try {
      QSize stored;
      // A file whose preview size cannot be read is not listed. With ReadPreviewSize empty this
      // check is skipped and nothing is deferred.
      if (ReadPreviewSize && !ReadPreviewSize(file, stored)) continue;
      // E.g. a 1600 x 900 preview is deferred; 1200 x 1200 is decoded here.
      later = ReadPreviewSize && ReadPreview &&
              (stored.width() > kPromptPreviewSide || stored.height() > kPromptPreviewSide);
      TBitmap32 p;
      if (!later && ReadPreview && ReadPreview(file, p)) thumbs = ProjectThumbnails(p);
    } catch (...) {
      continue;  // an unreadable file simply gets no thumbnail
    }
    // An immediate preview that gave nothing drops the file. A deferred one is listed with null
    // pixmaps, which the delegate leaves undrawn until its picture arrives.
    if (!later && thumbs.first.isNull()) continue;
    ilLastProjects.Add(QPixmap::fromImage(thumbs.first));
    ilLastProjectsLarge.Add(QPixmap::fromImage(thumbs.second));
    auto* item = new QListWidgetItem(file, lvLastProjects);
    item->setToolTip(file);
    item->setSizeHint(QSize(kCellWidth, kCellHeight));
    if (later) {
      run->Files.push_back(file);
      run->Items.push_back(item);
    }
  }
  // No deferred previews: fRun stays empty, so PreviewsPending is false.
  if (run->Files.empty()) return;
  fRun = run;
  if (StartPreviews(run)) return;
  // No thread to be had: the previews are decoded here after all.
  for (size_t i = 0; i < run->Files.size() && fRun == run; ++i) {
    std::pair<QImage, QImage> thumbs;
    try {
      TBitmap32 p;
      // Exceptions leave the thumbnails null, which makes ApplyPreview remove the item.
      if (run->Read(run->Files[i], p)) thumbs = ProjectThumbnails(p);
    } catch (...) {
    }
    ApplyPreview(run, i, thumbs.first, thumbs.second);
  }
}

bool TWelcomePanel::StartPreviews(std::shared_ptr<TPreviewRun> run) {
  // Shared with the thread so EndPreviews can tell a finished worker from a running one without
  // blocking.
  auto done = std::make_shared<std::atomic<bool>>(false);
  TWorker worker;
  worker.Done = done;
  try {
    worker.Thread = std::thread([this, run, done]() mutable {
      // Nobody waits on these pictures: the user's work comes first.
      const TParallelBackgroundScope background;
      for (size_t i = 0; i < run->Files.size() && !run->Cancelled.load(); ++i) {
        // Waits in bounded slices until foreground work ends, re-reading Cancelled between slices.
        while (!run->Cancelled.load() && !WaitWhileForegroundWork(kForegroundWaitMs)) {
        }
        std::pair<QImage, QImage> thumbs;
        try {
          TBitmap32 p;
          if (!run->Cancelled.load() && run->Read(run->Files[i], p)) thumbs = ProjectThumbnails(p);
        } catch (...) {
          thumbs = {};  // an unreadable preview: its project leaves the list
        }
        // A result decoded after cancellation is thrown away.
        if (run->Cancelled.load()) break;
        // A weak reference, so queued calls don't keep an ended run alive; r == fRun drops results
        // of a run that was replaced or ended.
        std::weak_ptr<TPreviewRun> posted = run;
        QMetaObject::invokeMethod(
            this,
            [this, posted, i, thumbs] {
              if (auto r = posted.lock(); r && r == fRun) ApplyPreview(r, i, thumbs.first, thumbs.second);
            },
            Qt::QueuedConnection);
      }
      // The thread drops its reference before marking itself done.
      run.reset();
      done->store(true);
    });
  } catch (const std::system_error&) {
    return false;
  }
  fWorkers.push_back(std::move(worker));
  return true;
}

void TWelcomePanel::ApplyPreview(const std::shared_ptr<TPreviewRun>& run, size_t index, const QImage& normal,
                                 const QImage& large) {
  // Looked up by item pointer because earlier removals shift rows: with A, B, C in rows 0 to 2,
  // removing B moves C to row 1.
  const int row = lvLastProjects->row(run->Items[index]);
  if (row >= 0 && normal.isNull()) {
    delete lvLastProjects->takeItem(row);
    ilLastProjects.Delete(row);
    ilLastProjectsLarge.Delete(row);
    // The item count changed, so the side margins are recomputed (3 once the list is empty).
    pnlWelcomeResize();
  } else if (row >= 0) {
    ilLastProjects.Replace(row, QPixmap::fromImage(normal));
    ilLastProjectsLarge.Replace(row, QPixmap::fromImage(large));
    lvLastProjects->viewport()->update();
  }
  // The last result ends the run, so PreviewsPending turns false.
  if (++run->Applied == run->Items.size()) EndPreviews(false);
}

void TWelcomePanel::EndPreviews(bool joinAll) {
  // Setting the flag before dropping the reference lets the worker stop at its next check.
  if (fRun) fRun->Cancelled.store(true);
  fRun.reset();
  for (auto it = fWorkers.begin(); it != fWorkers.end();) {
    // Without joinAll only finished threads are joined, so the UI never blocks; running ones stay
    // for a later call.
    if (joinAll || it->Done->load()) {
      if (it->Thread.joinable()) it->Thread.join();
      it = fWorkers.erase(it);
    } else {
      ++it;
    }
  }
}

void TWelcomePanel::pnlWelcomeResize() {
  int m = 3;
  if (lvLastProjects->count() > 0) {
    const int w = lvLastProjects->gridSize().width() - 4;
    const int client = width();
    // Half the width left over after whole columns: a 1000-pixel panel with a 294-pixel pitch
    // leaves 1000 % 294 = 118, so the margin is 59.
    m = std::max(0, (client % (w + 4)) / 2);
  }
  lvLastProjects->SetSideMargins(m);
}

// Runs from a zero-delay timer after the double click; does nothing without a selection or a
// handler.
void TWelcomePanel::lvLastProjectsDblClick() {
  const QList<QListWidgetItem*> sel = lvLastProjects->selectedItems();
  if (sel.isEmpty() || !OnOpenProject) return;
  OnOpenProject(sel.first()->text());
}

void TWelcomePanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  pnlWelcomeResize();
}
