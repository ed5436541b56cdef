#pragma once
// The tree of the project's portraits: two root nodes ("Педагоги",
// "Ученики") with one child per person. Every node carries an image index
// (the person's index in the project, -1 for a root) and a state index; its
// icon is the entry of that index in the image list the tree currently shows.
// Nodes are dragged within the tree; what a drop does is left to the owner
// (it moves the person in the project and rebuilds the nodes).

#include <QTreeWidget>
#include <functional>

class TImageList;

class TPersonTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TPersonTreeView(QWidget* parent = nullptr);

  static constexpr int kImageIndexRole = Qt::UserRole + 1;
  static constexpr int kStateIndexRole = Qt::UserRole + 2;

  // 0: small icons, 1: large icons (kept in the settings).
  int Tag() const { return fTag; }
  void SetImages(const TImageList* images, int tag);
  const TImageList* Images() const { return fImages; }
  // Sets every node's icon from the image list again.
  void RefreshIcons();

  static int ImageIndex(const QTreeWidgetItem* node);
  void SetImageIndex(QTreeWidgetItem* node, int index);
  static int StateIndex(const QTreeWidgetItem* node);
  static void SetStateIndex(QTreeWidgetItem* node, int state);
  static bool IsRoot(const QTreeWidgetItem* node) { return node && !node->parent(); }

  // The selected node (single selection), or null.
  QTreeWidgetItem* Selected() const;
  void Select(QTreeWidgetItem* node);
  // Every node, roots and children, in display order.
  QList<QTreeWidgetItem*> AllNodes() const;
  // Whether a drag may start from the selected node: a person's yes, a
  // root's no.
  bool tv1_FilesStartDrag() const;

  // A node was dropped on `target` (null: below the last node) from this tree.
  std::function<void(QTreeWidgetItem* target)> OnInternalDrop;
  // Drags from other widgets are accepted when this says so (the file list of
  // the project tab adds photos by dropping them here).
  std::function<bool(QObject* source)> AcceptsSource;
  std::function<void(QObject* source, QTreeWidgetItem* target)> OnExternalDrop;

 protected:
  void startDrag(Qt::DropActions supported) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  bool Accepts(QObject* source) const;
  const TImageList* fImages = nullptr;
  int fTag = 0;
};

// Makes `dst` hold the same nodes as `src` (captions, indexes, expansion).
void CopyTreeNodes(const TPersonTreeView& src, TPersonTreeView& dst);
