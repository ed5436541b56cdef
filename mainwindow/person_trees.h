#pragma once
// The two person trees (tab "Проект" and tab "Рамки и Подписи") as one unit:
// both are built from the project's person list, which is the master. After
// every change that reorders or removes persons the nodes are built again from
// that list, so node i is always person i and the trees, the list, the page
// and the saved file agree. The tabs own the tree widgets and register them;
// this class owns the icon lists and the popup both trees share.

#include <QObject>
#include <QPixmap>

#include "core/base/bitmap32.h"
#include "core/document/person_icon_filler.h"
#include "widgets/image_list.h"
#include "widgets/person_tree_view.h"

class QAction;
class QMenu;
class QTreeWidgetItem;
class TalbPerson;
struct TMainContext;

class TPersonTrees : public QObject {
  Q_OBJECT
 public:
  explicit TPersonTrees(TMainContext& ctx);

  // The trees of the project tab and of the framing tab.
  void Register(TPersonTreeView* tv1, TPersonTreeView* tv3);
  TPersonTreeView* tv1_Files = nullptr;
  TPersonTreeView* tv3_Files = nullptr;

  TImageList ilSmallIconsPhoto;
  TImageList ilLargeIconsPhoto;

  // The popup of both trees: icon size and saving the photo to a file.
  QMenu* pm_LVFiles = nullptr;
  QAction* MI_ViewAsList = nullptr;
  QAction* MI_ViewAsIcon = nullptr;
  QAction* mi_SaveSrcToFile = nullptr;

  // The round icon drawn at (1, 1) on a white square.
  static QPixmap PersonIcon(const TBitmap32& icon, int side);
  // The person a node stands for (null for a root).
  static int PersonIndex(const QTreeWidgetItem* node);

  // Small (0) or large (1) icons in a tree.
  void ApplyTreeTag(TPersonTreeView* tv, int tag);
  // Empties both trees to their two roots.
  void ResetPersonTrees();
  // Rebuilds both trees from the project's person list, keeping the icons in
  // step, and selects the node of `keep` in `tv` (when given).
  void RebuildTreesFromProject(TPersonTreeView* tv, const void* keep);
  void FillFileAndIconList() { RebuildTreesFromProject(nullptr, nullptr); }
  // The tree of the active tab (null on other tabs).
  TPersonTreeView* ActiveTree() const;
  // A new person i joins the trees where the list put it.
  void AddPersonNode(int i);
  // Builds person i's icons from `srcBMP` and shows them in both trees.
  void ReloadIcons(int i, const TBitmap32& srcBMP);
  // Shows person i's own icons in both lists and both trees.
  void ShowPersonIcons(int i);
  // The icons a project was opened without are made in the background and
  // shown as they come; closing the project (or opening another) cancels
  // that. IconsFilling tells whether icons are still to come.
  void StartIcons();
  void CancelIcons();
  bool IconsFilling() const { return fIconFiller.Running(); }
  TPersonIconFiller& IconFiller() { return fIconFiller; }
  void SetTreeStateIcons();
  void ExpandPersonTree(TPersonTreeView* view, bool select);
  QTreeWidgetItem* NodeOfPerson(TPersonTreeView* tv, int personIndex) const;

  // Moves the person of `tnSrc` to the place of `tnDst` in the project.
  void ChangeFileOrder(TPersonTreeView* tv, QTreeWidgetItem* tnSrc, QTreeWidgetItem* tnDst, bool addLast);
  // A drop on `dst` of the node selected in `tv`; `addLastOnFilledRoot` is how
  // a drop on the root of the other group with persons in it places the person.
  void DropSelected(TPersonTreeView* tv, QTreeWidgetItem* dst, bool addLastOnFilledRoot);
  // The selected person one place up or down within its group.
  void MovePerson(TPersonTreeView* tv, bool up);
  // Deletes the selected person; false when nothing was deleted.
  bool DeleteSelectedPhoto(TPersonTreeView* tv);
  // Turns the selected person's photo by a quarter; the turned photo (empty
  // when nothing was turned or it cannot be decoded).
  TBitmap32 RotatePhoto(TPersonTreeView* tv, bool clockwise);

  // The popup's handlers.
  void pm_LVFilesPopup();
  void MI_ViewAsListClick();
  void MI_ViewAsIconClick();
  void mi_SaveSrcToFileClick();

 private:
  // Sets person i's entries of both icon lists (adds them when i is the
  // lists' end): its own icons, or the blank ones every person without icons
  // of its own shares, made once.
  void PutPersonIcons(int i, const TalbPerson& p);
  struct TBlankIcon {
    QPixmap Image;
    QIcon Icon;
  };
  TBlankIcon fBlankSmall, fBlankLarge;

  TMainContext& fCtx;
  TPersonIconFiller fIconFiller;
};
