/*
 * Runs the layout tab's layer list. Row 0 stands for the background and row k ≥ 1 for project
 * layer k−1. Graphic layers come first, then text layers, then photo layers, whose person index is
 * the layer index minus FileListIndent. Rows are drawn by TLayerRowDelegate. Entry changes made in
 * code block the list's signals, so only a selection made by the user runs lb5FilesClick.
 * lb5FilesClick selects the canvas layer, refills the font panel and mirrors a chosen photo onto
 * the framing tab's person tree. The buttons and the Delete key add, delete and reorder layers in
 * the project, then rebuild the edit view and choose an entry again.
 */
#include "mainwindow/tabs/layout/layer_list.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/image/image_error.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout/layout_icons.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "mainwindow/tabs/tab_page.h"
#include "widgets/app_art.h"

namespace {
constexpr int kRowHeight = 35;
}

// ---- Rows ----

QSize TLayerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Every row is kProwHeight tall and only the width comes from the default hint, which matches
  // setUniformItemSizes in the panel.
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

void TLayerRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  lb5FilesDrawItem(p, option, index);
}

void TLayerRowDelegate::lb5FilesDrawItem(QPainter* p, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  const TalbProject* prj = CurrentProject;
  if (!prj) return;
  const int k = index.row();
  const QRect r = option.rect;
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  const bool selected = option.state & QStyle::State_Selected;
  p->save();
  const QPalette& pal = option.palette;
  p->fillRect(r.adjusted(0, 0, 0, -1), selected ? QColor(0xC0, 0xC0, 0xC0) : pal.color(QPalette::Base));
  // The groups are separated by a darker line.
  const bool groupEnd = k == 0 || k == G || k == G + T;
  p->setPen(groupEnd ? QColor(0x80, 0x80, 0x80) : pal.color(QPalette::Mid));
  p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  // The background row has no icon box. For other rows the small icon of layer k−1 is drawn when
  // it exists, and the frame is drawn in either case.
  if (k >= 1) {
    const QRect iconBox(r.left() + 1, r.top() + 1, IconSmallSize, IconSmallSize);
    if (const TBitmap32* icon = prj->GetIconSmall(k - 1); icon && !icon->Empty())
      p->drawImage(iconBox, icon->ToQImage());
    p->setPen(pal.color(QPalette::Mid));
    p->setBrush(Qt::NoBrush);
    p->drawRect(iconBox.adjusted(0, 0, -1, -1));
  }
  QFont f = option.font;
  f.setBold(selected);
  p->setFont(f);
  p->setPen(pal.color(QPalette::Text));
  const QRect textBox(r.left() + IconSmallSize + 8, r.top(), r.width() - IconSmallSize - 8, r.height() - 1);
  // Row 0 is always labelled "Фон", whatever text its item holds.
  const QString text = k == 0 ? QStringLiteral("Фон") : index.data(Qt::DisplayRole).toString();
  p->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
              p->fontMetrics().elidedText(text, Qt::ElideRight, textBox.width()));
  p->restore();
}

// ---- Panel ----

TLayerListPanel::TLayerListPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent)
    : QObject(parent), fCtx(ctx), fTab(tab) {
  Panel = new QWidget(parent);
  auto* v = new QVBoxLayout(Panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(MakeCaptionPanel(QStringLiteral("Слои"), Panel));
  lb5Files = new QListWidget(Panel);
  lb5Files->setObjectName(QStringLiteral("lb5Files"));
  lb5Files->setToolTip(QStringLiteral("Список слоев (фото, графические, текстовые)"));
  lb5Files->setItemDelegate(new TLayerRowDelegate(lb5Files));
  lb5Files->setUniformItemSizes(true);
  v->addWidget(lb5Files, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 2);
  auto button = [this](const QIcon& icon, const QString& hint) {
    auto* b = new QToolButton(Panel);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    return b;
  };
  SBNewGrLayer = button(LayoutIcon(TLayoutIcon::NewGraphLayer), QStringLiteral("Добавить новый графический слой"));
  SBAddTextLayer = button(LayoutIcon(TLayoutIcon::NewTextLayer), QStringLiteral("Добавить новый текстовый слой"));
  SBDelLayer = button(LayoutIcon(TLayoutIcon::DeleteLayer), QStringLiteral("Удалить графический слой"));
  sb5MoveUp = button(AppIcon(TAppIcon::MoveUp), QStringLiteral("Переместить фотографию выше"));
  sb5MoveDown = button(AppIcon(TAppIcon::MoveDown), QStringLiteral("Переместить фотографию ниже"));
  for (QToolButton* b : {SBNewGrLayer, SBAddTextLayer, SBDelLayer}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(sb5MoveUp);
  buttons->addWidget(sb5MoveDown);
  v->addLayout(buttons);
  sb5MoveUp->setEnabled(false);
  sb5MoveDown->setEnabled(false);

  IMainShell& shell = fCtx.Shell;
  auto run = [&shell](std::function<void()> f) { return [&shell, f] { shell.RunCommand(f); }; };
  connect(lb5Files, &QListWidget::currentRowChanged, this, run([this] { lb5FilesClick(); }));
  connect(SBNewGrLayer, &QToolButton::clicked, this, run([this] { SBNewGrLayerClick(); }));
  connect(SBAddTextLayer, &QToolButton::clicked, this, run([this] { SBAddTextLayerClick(); }));
  connect(SBDelLayer, &QToolButton::clicked, this, run([this] { SBDelLayerClick(); }));
  connect(sb5MoveUp, &QToolButton::clicked, this, run([this] { sb5MoveUpClick(sb5MoveUp); }));
  connect(sb5MoveDown, &QToolButton::clicked, this, run([this] { sb5MoveUpClick(sb5MoveDown); }));
  // The filter is parented to the panel, so it is deleted with the panel. It returns false, so the
  // list still handles every key itself.
  struct TKeyUp : QObject {
    TLayerListPanel* panel;
    explicit TKeyUp(TLayerListPanel* p) : QObject(p), panel(p) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A held key repeats its release; only the last one counts.
        if (!k->isAutoRepeat()) {
          const int key = k->key();
          // The handler runs through the shell like every other command, reading the panel pointer
          // when it runs.
          panel->fCtx.Shell.RunCommand([this, key] { panel->lb5FilesKeyUp(key); });
        }
      }
      return false;
    }
  };
  lb5Files->installEventFilter(new TKeyUp(this));
}

// ---- Entries ----

void TLayerListPanel::InsertEntry(int row, const QString& text) {
  const QSignalBlocker block(lb5Files);
  // The row is clamped into 0..Count(): with 4 entries, row 9 appends at 4 and row −2 inserts at
  // 0. The blocker keeps the insertion from running lb5FilesClick.
  lb5Files->insertItem(std::clamp(row, 0, Count()), text);
}

void TLayerListPanel::RemoveEntry(int row) {
  if (row < 0 || row >= Count()) return;
  const QSignalBlocker block(lb5Files);
  // takeItem only detaches the item from the list; delete frees it.
  delete lb5Files->takeItem(row);
}

void TLayerListPanel::SetEntryText(int row, const QString& text) {
  if (QListWidgetItem* item = lb5Files->item(row)) item->setText(text);
}

QString TLayerListPanel::EntryText(int row) const {
  const QListWidgetItem* item = lb5Files->item(row);
  return item ? item->text() : QString();
}

// Only the texts are exchanged, so the current row keeps its index. Missing or equal rows change
// nothing.
void TLayerListPanel::SwapEntries(int a, int b) {
  QListWidgetItem* ia = lb5Files->item(a);
  QListWidgetItem* ib = lb5Files->item(b);
  if (!ia || !ib || a == b) return;
  const QString t = ia->text();
  ia->setText(ib->text());
  ib->setText(t);
}

void TLayerListPanel::ClearEntries() {
  const QSignalBlocker block(lb5Files);
  lb5Files->clear();
}

void TLayerListPanel::SelectEntry(int row) {
  const QSignalBlocker block(lb5Files);
  // Signals are blocked, so lb5FilesClick does not run here; callers that need it call it
  // themselves. The viewport update repaints the rows, whose highlight and bold text depend on the
  // selection.
  lb5Files->setCurrentRow(row);
  lb5Files->viewport()->update();
}

// ---- Choosing an entry ----

void TLayerListPanel::lb5FilesClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  TBusyCursor busy;
  TLayoutCanvas& canvas = *fTab.Canvas;
  const int k = lb5Files->currentRow();
  // Rows 1..PageLayerCount select canvas layer k−1. The background row, no row, or a row past the
  // canvas layers clears the selection.
  if (k >= 1 && k <= canvas.PageLayerCount()) {
    canvas.SetGraphSelection(canvas.PageLayer(k - 1));
  } else {
    canvas.SetGraphSelection(nullptr);
  }
  fTab.FillFontPanel();
  // A photo is chosen on the framing tab's tree too.
  if (prj->isPhotoLayer(k - 1) && fCtx.Trees.tv3_Files) {
    if (QTreeWidgetItem* node = fCtx.Trees.NodeOfPerson(fCtx.Trees.tv3_Files, k - 1 - prj->FileListIndent())) {
      const QSignalBlocker block(fCtx.Trees.tv3_Files);
      fCtx.Trees.tv3_Files->Select(node);
    }
  }
}

// ---- New layers ----

void TLayerListPanel::SBNewGrLayerClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  const QString file = Ui().GetOpenFileName(QStringLiteral("Открыть"), QString(), ImageOpenFilter());
  if (file.isEmpty()) return;
  bool added = false;
  try {
    added = prj->AddGraph(file);
  } catch (const EImageError&) {
    // A file the loader cannot read adds nothing, as a file without a picture.
    added = false;
  }
  if (!added) {
    Ui().MessageBox(MsgGraphNotAdded, MsgError, mbOK, TMsgIcon::Error, mbOK);
    return;
  }
  fTab.MakeEditView(true, false);
  // The new graphic layer is the last graphic layer, index G−1, which is row G.
  ChooseNewLayer(prj->GraphList().Count() - 1);
}

void TLayerListPanel::SBAddTextLayerClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  prj->AddText();
  fTab.MakeEditView(true, false);
  // The new text layer is the last text layer, index G+T−1, after all graphic layers.
  ChooseNewLayer(prj->GraphList().Count() + prj->TextList().Count() - 1);
}

void TLayerListPanel::ChooseNewLayer(int layer) {
  // The rebuilt list keeps the row that was chosen, which now may stand for
  // another kind of layer than the panels show: the new layer is chosen and
  // the panels filled for it.
  if (layer >= 0 && layer + 1 < Count()) SelectEntry(layer + 1);
  lb5FilesClick();
}

// ---- Deleting ----

void TLayerListPanel::ChooseEntryAfterDelete() {
  // When the rebuilt list has no current row, the last row is chosen. The panels are refilled in
  // either case.
  if (lb5Files->currentRow() < 0 && Count() > 0) SelectEntry(Count() - 1);
  lb5FilesClick();
}

void TLayerListPanel::SBDelLayerClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  const int k = lb5Files->currentRow();
  // Nothing is deleted when no row is current (−1) or when the background row is current.
  if (k < 1) return;
  const int layer = k - 1;
  auto ask = [](const QString& text) {
    // Only Yes goes on; No and Cancel both leave the layer in place.
    return Ui().MessageBox(text, CaptionDelete, mbYes | mbNo | mbCancel, TMsgIcon::Question, mbYes) == mbYes;
  };
  if (prj->isPhotoLayer(layer)) {
    if (!ask(MsgDeletePhotoLayer)) return;
    const int i = layer - prj->FileListIndent();
    prj->DeletePhoto(i);
    // Person indices shift after a deletion, so the preview is cleared and the current photo index
    // is reset to none.
    if (fCtx.Project) fCtx.Project->ClearPreview();
    fCtx.CurPhotoIndex = -1;
    // Both person trees are built again from the person list, so that every
    // node's index is its person's.
    fCtx.Trees.FillFileAndIconList();
    fTab.MakeEditView(true, false);
    fCtx.PhotoLayerDeleted = true;
    fCtx.Shell.RefreshPrjInfo();
    ChooseEntryAfterDelete();
  } else if (prj->isGraphLayer(layer)) {
    if (!ask(MsgDeleteGraphLayer)) return;
    prj->DeleteGraph(layer);
    fTab.MakeEditView(true, false);
    ChooseEntryAfterDelete();
  } else if (prj->isTextLayer(layer)) {
    if (!ask(MsgDeleteTextLayer)) return;
    // The compositor removes the layer before the next entry is chosen.
    prj->DeleteText(layer - prj->GraphList().Count());
    fTab.MakeEditView(true, false);
    ChooseEntryAfterDelete();
  }
}

void TLayerListPanel::lb5FilesKeyUp(int key) {
  if (key == Qt::Key_Delete) SBDelLayerClick();
}

// ---- Order ----

void TLayerListPanel::sb5MoveUpClick(const QToolButton* sender) {
  TalbProject* prj = CurrentProject;
  if (!prj || !sender) return;
  // d is +1 for the down button and −1 otherwise. For example, row 3 moving down exchanges layers
  // 2 and 3.
  const int d = sender == sb5MoveDown ? 1 : -1;
  const int k = lb5Files->currentRow();
  const int i = k - 1;
  // The current row must be a graphic, text or photo layer; the background row and no row do
  // nothing.
  if (i < 0 || (!prj->isGraphLayer(i) && !prj->isTextLayer(i) && !prj->isPhotoLayer(i))) return;
  const bool photo = prj->isPhotoLayer(i);
  // When the project refuses the exchange, nothing else is touched.
  if (!prj->ExchangeLayers(i, i + d, photo)) return;
  // For photos, the canvas layers and list texts are swapped in place and the current row stays at
  // k. For other layers, the selection moves to row k+d, following the moved layer.
  if (photo) {
    const int p = i - prj->FileListIndent();
    // The trees are built again from the list: node i is person i.
    fCtx.Trees.FillFileAndIconList();
    fTab.Canvas->SwapPageLayers(i, i + d);
    SwapEntries(k, k + d);
    // Both persons whose places were exchanged are queued for a full redraw.
    prj->ChangesList().AddEvent(p, ggPhoto, csAll);
    prj->ChangesList().AddEvent(p + d, ggPhoto, csAll);
  } else {
    SelectEntry(k + d);
  }
  fTab.MakeEditView(true, false);
  fTab.FillFontPanel();
}
