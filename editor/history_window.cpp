/*
 * Shows the editor's history as a list in a stay-on-top tool window. Fill replaces the lines and
 * stores the current step. A delegate paints each row by comparing its row with CurrentLine: the
 * current step is bold in the highlight colours, and later rows are grey. A click on a row is
 * passed on as LineClicked with its row number; the list itself neither selects nor takes the
 * focus. The close box only hides the window and emits ClosedByUser, and the position is loaded on
 * the first show and saved on destruction.
 */
#include "editor/history_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/settings/appconsts.h"
#include "widgets/title_fit.h"

namespace {

const QString kSection = QStringLiteral("FormEditor_History");

// Selected: bold in the highlight colours; undone steps grey; the rest plain.
class THistoryDelegate : public QStyledItemDelegate {
 public:
  explicit THistoryDelegate(TFormEditor_History* owner) : QStyledItemDelegate(owner), fOwner(owner) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QPalette& pal = option.palette;
    // Which row is marked comes from the owner's CurrentLine, not from the list's own selection,
    // which is switched off.
    const bool selected = index.row() == fOwner->CurrentLine();
    p->save();
    p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    QFont f = option.font;
    f.setBold(selected);
    p->setFont(f);
    QColor text = pal.color(QPalette::Text);
    if (selected)
      text = pal.color(QPalette::HighlightedText);
    else if (index.row() > fOwner->CurrentLine())
      text = pal.color(QPalette::Disabled, QPalette::Text);
    p->setPen(text);
    p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                index.data().toString());
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // A row is the font's height plus one, but at least 13 pixels.
    s.setHeight(std::max(13, QFontMetrics(option.font).height() + 1));
    return s;
  }

 private:
  TFormEditor_History* fOwner;
};

}  // namespace

TFormEditor_History::TFormEditor_History(QWidget* parentForm)
    : QWidget(parentForm, Qt::Tool | Qt::WindowStaysOnTopHint), ParentForm(parentForm) {
  setObjectName(QStringLiteral("FormEditor_History"));
  resize(161, 249);
  SetWindowTitleFitting(*this, QStringLiteral("История действий"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lbHistory = new QListWidget(this);
  lbHistory->setObjectName(QStringLiteral("lbHistory"));
  lbHistory->setItemDelegate(new THistoryDelegate(this));
  lbHistory->setSelectionMode(QAbstractItemView::NoSelection);
  lbHistory->setFocusPolicy(Qt::NoFocus);
  lay->addWidget(lbHistory);
  auto* panel = new QWidget(this);
  panel->setFixedHeight(8);
  lay->addWidget(panel);
  connect(lbHistory, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    emit LineClicked(lbHistory->row(item));
  });
}

TFormEditor_History::~TFormEditor_History() {
  // fPlaced is set only by a show, so a window that was never shown writes nothing.
  if (fPlaced) SaveFormPos(kSection, TFormPos{x(), y(), width(), height()}, true, false);
}

void TFormEditor_History::Fill(const QStringList& lines, int current) {
  lbHistory->clear();
  lbHistory->addItems(lines);
  fCurrent = current;
  // A current outside the rows, such as -1, scrolls nowhere; the viewport update repaints the rows
  // against the new fCurrent.
  if (current >= 0 && current < lbHistory->count()) lbHistory->scrollToItem(lbHistory->item(current));
  lbHistory->viewport()->update();
}

void TFormEditor_History::showEvent(QShowEvent* e) {
  if (!fPlaced) {
    // The first show takes the place the window had last time; the first
    // time ever, the editor's top-right corner.
    TFormPos pos{x(), y(), width(), height()};
    if (ParentForm) {
      const QRect g = ParentForm->frameGeometry();
      // With an editor frame from x 0 to 999 and this window 161 wide, the left edge lands at 999
      // - 161 - 24 = 814, and the top 80 pixels below the frame's top.
      pos.Left = g.right() - width() - 24;
      pos.Top = g.top() + 80;
    }
    LoadFormPos(kSection, pos, true, false);
    move(pos.Left, pos.Top);
    fPlaced = true;
  }
  QWidget::showEvent(e);
}

void TFormEditor_History::closeEvent(QCloseEvent* e) {
  // The close is refused and the window only hidden, so the list lives on; ClosedByUser lets the
  // owner react.
  e->ignore();
  hide();
  emit ClosedByUser();
}
