/*
 * Fills the main window's frame and template controls from a TFrameCatalogue. Bitmaps become
 * pixmaps, the image lists take the icon vectors, and each combo box and the framing list get one
 * item per frame, with its icon, its display name, and its bare file name and catalogue index in
 * item data roles. The combo boxes paint their items through TFrameComboDelegate.
 * FillCatalogueControls runs all of this for the controls it is given. The remaining helpers
 * supply the add command's progress label, file dialog and hourglass.
 */
#include "mainwindow/catalogue_widgets.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QSignalBlocker>

#include "core/settings/appconsts.h"
#include "widgets/path_label.h"

QPixmap BitmapToPixmap(const TBitmap32& bitmap) {
  // An empty bitmap gives a null pixmap, so the item gets a null icon and the delegate draws none.
  if (bitmap.Empty()) return QPixmap();
  return QPixmap::fromImage(bitmap.ToQImage());
}

void FillImageList(TImageList& list, QSize size, const std::vector<TBitmap32>& pictures) {
  list.SetSize(size);
  // Pictures are appended in order after SetSize empties the list, so image i is catalogue entry
  // i.
  for (const TBitmap32& b : pictures) list.Add(BitmapToPixmap(b));
}

namespace {

// The gap in pixels between the icon and the text and above the first line. It is counted on both
// sides of the text in sizeHint.
constexpr int kTextGap = 5;

}  // namespace

void TFrameComboDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QRect r = option.rect;
  const QPalette& pal = option.palette;
  painter->save();
  // The whole row is painted with Base first and only the text part is highlighted, so the icon
  // keeps a plain ground when selected.
  painter->fillRect(r, pal.color(QPalette::Base));
  QRect t = r;
  t.setLeft(r.left() + FrameIconSize);
  // An item with focus is drawn as selected too.
  const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
  painter->fillRect(t, pal.color(selected ? QPalette::Highlight : QPalette::Base));
  const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
  if (!icon.isNull()) painter->drawPixmap(r.topLeft(), icon.pixmap(QSize(FrameIconSize, FrameIconSize)));
  painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(option.font);
  const QFontMetrics fm(option.font);
  const QString name = index.data(Qt::DisplayRole).toString();
  const QString file = index.data(kFrameFileNameRole).toString();
  // Text positions are given for the top of each line.
  painter->drawText(QPoint(t.left() + kTextGap, t.top() + kTextGap + fm.ascent()), name);
  // The file name's line starts 8 pixels plus one line height below the top. With height 16 and
  // ascent 13, the name's baseline is at top + 18 and the file's at top + 37.
  painter->drawText(QPoint(t.left() + kTextGap, t.top() + 8 + fm.height() + fm.ascent()), file);
  painter->restore();
}

QSize TFrameComboDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QFontMetrics fm(option.font);
  const int text = std::max(fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                            fm.horizontalAdvance(index.data(kFrameFileNameRole).toString()));
  // The width is the icon, a gap on each side and the wider of the two texts. The height is always
  // the icon plus 2, whatever the font.
  return QSize(FrameIconSize + 2 * kTextGap + text, FrameIconSize + 2);
}

void FillFrameCombo(QComboBox* combo, const TFrameCatalogue& catalogue, int current) {
  if (!combo) return;
  // Signals are blocked so that clearing and refilling fire no index-change handlers. The delegate
  // is installed only once and is parented to the combo box.
  const QSignalBlocker block(combo);
  if (!qobject_cast<TFrameComboDelegate*>(combo->itemDelegate()))
    combo->setItemDelegate(new TFrameComboDelegate(combo));
  combo->setIconSize(QSize(FrameIconSize, FrameIconSize));
  combo->clear();
  const QStringList& names = catalogue.FrameDisplayNames();
  // Items are appended in catalogue order after clear(), so item i is frame i; kFrameIndexRole
  // keeps that index with the item as well.
  for (int i = 0; i < catalogue.FrameCount(); ++i) {
    combo->addItem(QIcon(BitmapToPixmap(catalogue.FrameIcons()[static_cast<size_t>(i)])), names[i]);
    combo->setItemData(i, catalogue.AllFrames()[i], kFrameFileNameRole);
    combo->setItemData(i, i, kFrameIndexRole);
  }
  // An index outside the items, such as -1 without frames, leaves no item selected.
  combo->setCurrentIndex(current >= 0 && current < combo->count() ? current : -1);
}

void FillFrameListView(QListWidget* list, const TFrameCatalogue& catalogue) {
  if (!list) return;
  const QSignalBlocker block(list);
  list->clear();
  list->setIconSize(QSize(FrameIconSize, FrameIconSize));
  list->setDragEnabled(true);
  // Items can only be dragged out of the list; nothing can be dropped onto it.
  list->setDragDropMode(QAbstractItemView::DragOnly);
  const QStringList& names = catalogue.FrameDisplayNames();
  for (int i = 0; i < catalogue.FrameCount(); ++i) {
    auto* item = new QListWidgetItem(QIcon(BitmapToPixmap(catalogue.FrameIcons()[static_cast<size_t>(i)])),
                                     names[i]);
    item->setData(kFrameFileNameRole, catalogue.AllFrames()[i]);
    item->setData(kFrameIndexRole, i);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    list->addItem(item);
  }
}

void FillCatalogueControls(const TFrameCatalogue& catalogue, const TCatalogueControls& c) {
  if (c.ilMaketIcons)
    FillImageList(*c.ilMaketIcons, QSize(MaketIconWidth + 2, MaketIconHeight + 2), catalogue.MaketIcons());
  if (c.ilFrameIcons) FillImageList(*c.ilFrameIcons, QSize(FrameIconSize, FrameIconSize), catalogue.FrameIcons());
  FillFrameCombo(c.cbFrames0, catalogue, catalogue.DefFrameIndex0);
  // Each combo box selects its own default-frame index.
  FillFrameCombo(c.cbFrames1, catalogue, catalogue.DefFrameIndex1);
  FillFrameCombo(c.cbFramesOneForAll, catalogue, catalogue.DefFrameIndexO2A);
  FillFrameListView(c.LV3Frames, catalogue);
}

TCatalogueStatus PathLabelStatus(TPathLabel* label) {
  // A null label gives an empty function, which LoadShablons takes as no progress. The lambda
  // keeps the raw pointer, so the label must outlive the function.
  if (!label) return {};
  return [label](const QString& text) {
    label->SetPath(text);
    // repaint draws at once, so each path shows even while a long load keeps the event loop from
    // running.
    label->repaint();
  };
}

QStringList ChooseCatalogueFiles(QWidget* parent) {
  // File names on this system are case-sensitive; designer files made on
  // other systems often carry upper-case extensions.
  const QString filter = QStringLiteral(
      "файлы Рамок и Макетов (*.alf *.alm *.ALF *.ALM);;"
      "файлы Рамок (*.alf *.ALF);;"
      "файлы Макетов (*.alm *.ALM)");
  return QFileDialog::getOpenFileNames(parent, QStringLiteral("Выберите рамку или макет"), QString(), filter);
}

TAddFilesHooks WindowAddFilesHooks(QWidget* parent) {
  TAddFilesHooks hooks;
  // Only ChooseFiles and SetBusy are set here; the other hooks stay empty.
  hooks.ChooseFiles = [parent] { return ChooseCatalogueFiles(parent); };
  // Qt stacks override cursors, so each SetBusy(true) must be followed by a SetBusy(false) to
  // bring the normal cursor back.
  hooks.SetBusy = [](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  return hooks;
}
