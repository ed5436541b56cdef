/*
 * Each node's image and state indexes are stored as item data under two custom roles, and its icon
 * is taken from the image list currently set, so SetImages refreshes every node. Drags start only
 * from non-root nodes. Drops are accepted from the tree itself or from sources AcceptsSource
 * approves, and are handed to the owner's callbacks with the view's own move suppressed.
 * CopyTreeNodes rebuilds another tree from clones of this one's nodes.
 */
#include "widgets/person_tree_view.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>

#include "widgets/image_list.h"

TPersonTreeView::TPersonTreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(20);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setMouseTracking(true);  // hot tracking of the node under the mouse
}

void TPersonTreeView::SetImages(const TImageList* images, int tag) {
  fImages = images;
  fTag = tag;
  // The icon size follows the list's picture size; with a null list the icon size stays as it was
  // and the icons are cleared.
  if (fImages) setIconSize(fImages->Size());
  RefreshIcons();
}

void TPersonTreeView::RefreshIcons() {
  for (QTreeWidgetItem* node : AllNodes()) {
    const int i = ImageIndex(node);
    node->setIcon(0, fImages ? fImages->Icon(i) : QIcon());
  }
}

int TPersonTreeView::ImageIndex(const QTreeWidgetItem* node) {
  if (!node) return -1;
  const QVariant v = node->data(0, kImageIndexRole);
  // A node without the role, such as one just created, reports -1.
  return v.isValid() ? v.toInt() : -1;
}

void TPersonTreeView::SetImageIndex(QTreeWidgetItem* node, int index) {
  if (!node) return;
  node->setData(0, kImageIndexRole, index);
  // Icon() returns a null icon for -1 or any index outside the list, so such nodes show no icon.
  node->setIcon(0, fImages ? fImages->Icon(index) : QIcon());
}

int TPersonTreeView::StateIndex(const QTreeWidgetItem* node) {
  if (!node) return -1;
  const QVariant v = node->data(0, kStateIndexRole);
  return v.isValid() ? v.toInt() : -1;
}

void TPersonTreeView::SetStateIndex(QTreeWidgetItem* node, int state) {
  if (node) node->setData(0, kStateIndexRole, state);
}

QTreeWidgetItem* TPersonTreeView::Selected() const {
  const QList<QTreeWidgetItem*> sel = selectedItems();
  return sel.isEmpty() ? nullptr : sel.first();
}

void TPersonTreeView::Select(QTreeWidgetItem* node) {
  if (!node) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  setCurrentItem(node);
  node->setSelected(true);
  scrollToItem(node);
}

// Walks two levels only, the roots and their direct children; deeper nodes are not listed.
QList<QTreeWidgetItem*> TPersonTreeView::AllNodes() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = topLevelItem(i);
    out << root;
    for (int j = 0; j < root->childCount(); ++j) out << root->child(j);
  }
  return out;
}

bool TPersonTreeView::tv1_FilesStartDrag() const {
  // Root nodes stay where they are.
  const QTreeWidgetItem* node = Selected();
  return node && !IsRoot(node);
}

void TPersonTreeView::startDrag(Qt::DropActions supported) {
  if (tv1_FilesStartDrag()) QTreeWidget::startDrag(supported);
}

bool TPersonTreeView::Accepts(QObject* source) const {
  if (source == this) return true;
  return source && AcceptsSource && AcceptsSource(source);
}

void TPersonTreeView::dragEnterEvent(QDragEnterEvent* e) {
  if (Accepts(e->source()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TPersonTreeView::dragMoveEvent(QDragMoveEvent* e) {
  if (Accepts(e->source())) {
    // Drags within the tree are shown as moves, drags from other widgets as copies.
    e->setDropAction(e->source() == this ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void TPersonTreeView::dropEvent(QDropEvent* e) {
  QObject* source = e->source();
  if (!Accepts(source)) {
    e->ignore();
    return;
  }
  // itemAt gives null where no node lies, such as below the last node.
  QTreeWidgetItem* target = itemAt(e->position().toPoint());
  // The owner rebuilds the nodes itself; the view must not move them as well.
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  if (source == this) {
    if (OnInternalDrop) OnInternalDrop(target);
  } else if (OnExternalDrop) {
    OnExternalDrop(source, target);
  }
}

void CopyTreeNodes(const TPersonTreeView& src, TPersonTreeView& dst) {
  // Signals are blocked during the rebuild and then put back to their previous state, so clear()
  // and the additions send nothing to dst's owner.
  const bool blocked = dst.blockSignals(true);
  dst.clear();
  for (int i = 0; i < src.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* root = src.topLevelItem(i);
    QTreeWidgetItem* copy = root->clone();  // deep: children with their data
    dst.addTopLevelItem(copy);
    // Expansion is set after the item has been added, since setExpanded needs the item to be in a
    // tree to take effect.
    copy->setExpanded(root->isExpanded());
  }
  // Icons come from dst's own image list, so the copy may show different pictures than src.
  dst.RefreshIcons();
  dst.blockSignals(blocked);
}
