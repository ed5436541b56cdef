// The two person trees (tab 0 and tab 2): built from the project's person list,
// which is the master. After every change that reorders or removes persons the
// nodes are built again from that list, so that node i is always person i and
// the trees, the list, the page and the saved file agree.
#include <QPainter>

#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"

namespace {
// The two root captions. ResetPersonTrees creates the roots in this order, so top-level item 0
// holds persons whose Level() is 0 and item 1 holds all others. The Level() tests in the rebuild
// and in the drop handlers rely on this order.
const QString kTeachersRoot = QStringLiteral("Педагоги");
const QString kPupilsRoot = QStringLiteral("Ученики");
// Holds the person's address as a const void*, which PersonOfNode reads back. A selection is found
// again after a rebuild by comparing this address, because list indices may have shifted.
constexpr int kPersonRole = Qt::UserRole + 3;  // the person object a node stands for

// A crop counts as set when any of the four corner coordinates is nonzero. For example,
// FrameLeftTop (0,0) and FrameRightBottom (0,5) give true, and all zeros give false. The result
// chooses state icon 2 (set) or 1 (not set).
bool CropSet(const TalbPerson& p) {
  return p.FrameLeftTop.x() != 0 || p.FrameLeftTop.y() != 0 || p.FrameRightBottom.x() != 0 ||
         p.FrameRightBottom.y() != 0;
}

// Gives nullptr for a null node. It also gives nullptr for a root, which carries no kPersonRole,
// because an empty QVariant converts to a null pointer.
const TalbPerson* PersonOfNode(const QTreeWidgetItem* node) {
  return node ? static_cast<const TalbPerson*>(node->data(0, kPersonRole).value<const void*>()) : nullptr;
}
}  // namespace

// Only the framing and project tabs own a person tree. Every other tab gives nullptr, so callers
// must check for it.
TPersonTreeView* TFormMain::ActiveTree() const {
  if (ActiveTab() == tabFraming) return tv3_Files;
  if (ActiveTab() == tabProject) return tv1_Files;
  return nullptr;
}

// Callers pass the icon size + 2, which leaves a one-pixel white margin around an icon drawn at
// (1,1). An empty icon still yields a white square, so each person still adds one list entry and
// icon i stays person i.
QPixmap TFormMain::PersonIcon(const TBitmap32& icon, int side) const {
  // The round icon drawn at (1, 1) on a white square.
  QPixmap pm(side, side);
  pm.fill(Qt::white);
  if (!icon.Empty()) {
    QPainter p(&pm);
    p.drawImage(QPoint(1, 1), icon.ToQImage());
  }
  return pm;
}

// A nonzero tag selects the large icon list and mode 1; zero selects the small list and mode 0.
// The two menu items pass exactly 1 and 0.
void TFormMain::ApplyTreeTag(TPersonTreeView* tv, int tag) {
  tv->SetImages(tag ? &ilLargeIconsPhoto : &ilSmallIconsPhoto, tag ? 1 : 0);
}

// Both trees are cleared with their signals blocked, so no selection or click handler runs on a
// half-built tree. The roots get image and state index -1, which means no icon, and they cannot be
// dragged. They are built in tv1_Files and then copied, so both trees have the same shape.
void TFormMain::ResetPersonTrees() {
  ilSmallIconsPhoto.Clear();
  ilLargeIconsPhoto.Clear();
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files}) {
    const QSignalBlocker block(tv);
    tv->clear();
  }
  const QSignalBlocker block(tv1_Files);
  for (const QString& caption : {kTeachersRoot, kPupilsRoot}) {
    auto* root = new QTreeWidgetItem(tv1_Files, {caption});
    root->setData(0, TPersonTreeView::kImageIndexRole, -1);
    root->setData(0, TPersonTreeView::kStateIndexRole, -1);
    QFont f = root->font(0);
    f.setBold(true);
    root->setFont(0, f);
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
  }
  CopyTreeNodes(*tv1_Files, *tv3_Files);
}

// The rebuild runs in this order: save root expansion, reset, add one icon per person in list
// order, add one node per person in list order, copy tv1_Files into tv3_Files, and finally
// reselect `keep` by address in `tv`. Node i gets image index i, so a node's image index is its
// person's list index.
void TFormMain::RebuildTreesFromProject(TPersonTreeView* tv, const void* keep) {
  // Expansion of the roots survives the rebuild.
  bool expanded[2] = {true, true};
  for (int r = 0; r < 2 && r < tv1_Files->topLevelItemCount(); ++r)
    expanded[r] = tv1_Files->topLevelItem(r)->isExpanded() || tv1_Files->topLevelItem(r)->childCount() == 0;
  ResetPersonTrees();
  // Icons in list order, from every person's own icons.
  const int count = CurrentProject ? CurrentProject->FileList().Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TalbPerson* p = CurrentProject->FileList().Get(i);
    ilSmallIconsPhoto.Add(PersonIcon(p->IconSmall, IconSmallSize + 2));
    ilLargeIconsPhoto.Add(PersonIcon(p->IconLarge, IconLargeSize + 2));
  }
  {
    const QSignalBlocker block(tv1_Files);
    for (int i = 0; i < count; ++i) {
      const TalbPerson* p = CurrentProject->FileList().Get(i);
      QTreeWidgetItem* root = tv1_Files->topLevelItem(p->Level() == 0 ? 0 : 1);
      auto* node = new QTreeWidgetItem(root, {p->Caption()});
      node->setData(0, kPersonRole, QVariant::fromValue<const void*>(p));
      node->setData(0, TPersonTreeView::kStateIndexRole, CropSet(*p) ? 2 : 1);
      tv1_Files->SetImageIndex(node, i);
    }
    for (int r = 0; r < 2; ++r) tv1_Files->topLevelItem(r)->setExpanded(expanded[r]);
    tv1_Files->RefreshIcons();
  }
  // tv3_Files is always copied from the finished tv1_Files, so its expansion and icons follow the
  // project tree.
  CopyTreeNodes(*tv1_Files, *tv3_Files);
  if (tv && keep) {
    // The selection is restored with signals blocked, so no click handler fires. Callers that need
    // the views updated call the click handler themselves afterwards.
    const QSignalBlocker block(tv);
    for (QTreeWidgetItem* node : tv->AllNodes())
      if (PersonOfNode(node) == keep) {
        tv->Select(node);
        break;
      }
  }
}

// Roots carry image index -1 and are skipped. Because node i stands for person i after a rebuild,
// the match is the person's node. The result is nullptr when no node carries that index.
QTreeWidgetItem* TFormMain::NodeOfPerson(TPersonTreeView* tv, int personIndex) const {
  for (QTreeWidgetItem* node : tv->AllNodes())
    if (!TPersonTreeView::IsRoot(node) && TPersonTreeView::ImageIndex(node) == personIndex) return node;
  return nullptr;
}

void TFormMain::FillFileAndIconList() { RebuildTreesFromProject(nullptr, nullptr); }

// No single node is inserted. The whole tree is rebuilt from the list, and the person selected
// before the rebuild is selected again by address. An invalid index or a missing project does
// nothing.
void TFormMain::AddPersonNode(int i) {
  if (!CurrentProject || !CurrentProject->FileList().Valid(i)) return;
  // The new person's node goes where the list put it; the others follow.
  TPersonTreeView* tv = ActiveTree() ? ActiveTree() : tv1_Files;
  RebuildTreesFromProject(tv, PersonOfNode(tv->Selected()));
}

// Icon slot i and person i must both exist. If any step throws, the update ends there, and entries
// already replaced stay replaced.
void TFormMain::ReloadIcons(int i, const TBitmap32& srcBMP) {
  if (!CurrentProject || !ilSmallIconsPhoto.Valid(i) || !CurrentProject->FileList().Valid(i)) return;
  try {
    TalbPerson* p = CurrentProject->FileList().Get(i);
    p->IconsFromBMP(srcBMP);
    ilSmallIconsPhoto.Replace(i, PersonIcon(p->IconSmall, IconSmallSize + 2));
    ilLargeIconsPhoto.Replace(i, PersonIcon(p->IconLarge, IconLargeSize + 2));
    tv1_Files->RefreshIcons();
    tv3_Files->RefreshIcons();
  } catch (...) {
    // The old icons stay.
  }
}

// Each node's image index is passed to Get, roots included. Only nodes for which Get returns a
// person receive state icon 1 or 2.
void TFormMain::SetTreeStateIcons() {
  if (!CurrentProject) return;
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files})
    for (QTreeWidgetItem* node : tv->AllNodes()) {
      const int i = TPersonTreeView::ImageIndex(node);
      if (const TalbPerson* p = CurrentProject->FileList().Get(i))
        TPersonTreeView::SetStateIndex(node, CropSet(*p) ? 2 : 1);
    }
}

// At most the two roots are expanded. With `select`, the first root is selected, not a person.
void TFormMain::ExpandPersonTree(TPersonTreeView* view, bool select) {
  if (!CurrentProject || view->topLevelItemCount() == 0) return;
  for (int r = 0; r < view->topLevelItemCount() && r < 2; ++r) view->topLevelItem(r)->setExpanded(true);
  if (select) view->Select(view->topLevelItem(0));
}

// Move up needs a person that is not first in its group, and move down one that is not last.
// Delete and rotate need only a person. For a root or no selection, `person` is false, so `&&`
// stops before parent->childCount() is read. For example, with the second of 3 pupils selected,
// pos is 1, so up is enabled (1 > 0) and down too (2 < 3).
void TFormMain::EnableFileListButtons() {
  const QTreeWidgetItem* node = CurrentProject ? tv1_Files->Selected() : nullptr;
  const bool person = node && !TPersonTreeView::IsRoot(node);
  const QTreeWidgetItem* parent = person ? node->parent() : nullptr;
  const int pos = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) : -1;
  sb2MoveUp->setEnabled(person && pos > 0);
  sb2MoveDown->setEnabled(person && pos + 1 < parent->childCount());
  sb2DeletePhoto->setEnabled(person);
  sb2RotateCW->setEnabled(person);
  sb2RotateCCW->setEnabled(person);
}

// Uses the same rules as EnableFileListButtons, applied to the framing tree's buttons.
void TFormMain::EnableFramingButtons() {
  const QTreeWidgetItem* node = CurrentProject ? tv3_Files->Selected() : nullptr;
  const bool person = node && !TPersonTreeView::IsRoot(node);
  const QTreeWidgetItem* parent = person ? node->parent() : nullptr;
  const int pos = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) : -1;
  sb3MoveUp->setEnabled(person && pos > 0);
  sb3MoveDown->setEnabled(person && pos + 1 < parent->childCount());
  sb3DeletePhoto->setEnabled(person);
  sb3RotateCW->setEnabled(person);
  sb3RotateCCW->setEnabled(person);
  // The framing tools (frame reset, clone, face, scale, editor, zoom) are
  // enabled here with the framing code.
}

void TFormMain::tv1_FilesClick() {
  // The buttons are updated before the project check, so they follow the selection even when no
  // project is open.
  EnableFileListButtons();
  if (!CurrentProject) return;
  const QTreeWidgetItem* node = tv1_Files->Selected();
  // A root maps to index -1 and gets no person. If GetBitmap fails, the previous photo stays on
  // view.
  TalbPerson* p = CurrentProject->FileList().Get(TPersonTreeView::IsRoot(node) ? -1 : TPersonTreeView::ImageIndex(node));
  if (!p) return;
  TBitmap32 photo;
  if (p->GetBitmap(photo)) {
    imgAddPhoto->Bitmap = std::move(photo);
    imgAddPhoto->Changed();
  }
}

// CurPhotoIndex becomes the selected person's index, or -1 for a root, no selection or no project.
// The view is emptied first, so a root shows nothing.
void TFormMain::tv3_FilesClick() {
  EnableFramingButtons();
  const QTreeWidgetItem* node = CurrentProject ? tv3_Files->Selected() : nullptr;
  const int i = (node && !TPersonTreeView::IsRoot(node)) ? TPersonTreeView::ImageIndex(node) : -1;
  TalbPerson* p = CurrentProject ? CurrentProject->FileList().Get(i) : nullptr;
  CurPhotoIndex = p ? i : -1;
  // The framing code shows the crop and the frame here; until it is wired the
  // view shows the person's photo.
  ImageVinSize->ClearLayers();
  ImageVinSize->Bitmap.Delete();
  if (p) {
    TBitmap32 photo;
    if (p->GetBitmap(photo)) ImageVinSize->Bitmap = std::move(photo);
  }
  ImageVinSize->setVisible(true);
  ImageVinSize->Changed();
  if (p) {
    // The memo is filled with its signals blocked, so loading the person's lines is not taken as
    // an edit.
    const QSignalBlocker block(MemoScribe);
    MemoScribe->setPlainText(p->Scribe.join(u'\n'));
  } else {
    MemoScribe->clear();
  }
}

// Project layer indices are list indices shifted by FileListIndent. For example, with k = 2 a move
// from list 1 to list 3 calls MoveLayer(3, 5, false). The drop handlers pass a root here only when
// that group is empty. A Level 0 person dropped there goes to the last list place, and any other
// person to place 0. Dropping a person on itself returns without a rebuild.
void TFormMain::ChangeFileOrder(TPersonTreeView* tv, QTreeWidgetItem* tnSrc, QTreeWidgetItem* tnDst, bool) {
  if (!CurrentProject || !tnSrc || TPersonTreeView::IsRoot(tnSrc)) return;
  TalbProject& prj = *CurrentProject;
  const int k = prj.FileListIndent();
  const int cur = TPersonTreeView::ImageIndex(tnSrc);
  TalbPerson* moved = prj.FileList().Get(cur);
  if (!moved || !tnDst) return;
  if (TPersonTreeView::IsRoot(tnDst)) {
    const int target = moved->Level() == 0 ? prj.FileList().Count() - 1 : 0;
    prj.MoveLayer(cur + k, target + k, true);
  } else {
    const int target = TPersonTreeView::ImageIndex(tnDst);
    if (target == cur) return;
    prj.MoveLayer(cur + k, target + k, false);
  }
  // Built again from the list, also when the project refused the move.
  RebuildTreesFromProject(tv, moved);
  SetTreeStateIcons();
}

void TFormMain::tv1_FilesDragDrop(QTreeWidgetItem* dst) {
  QTreeWidgetItem* src = tv1_Files->Selected();
  if (!CurrentProject || !src || !dst || TPersonTreeView::IsRoot(src)) return;
  const TalbPerson* p = CurrentProject->FileList().Get(TPersonTreeView::ImageIndex(src));
  if (!p) return;
  // Dropping on the root of the person's own group does nothing.
  if (TPersonTreeView::IsRoot(dst) && tv1_Files->indexOfTopLevelItem(dst) == p->Level()) return;
  bool addLast = true;
  if (!TPersonTreeView::IsRoot(dst))
    addLast = false;
  else if (dst->childCount() > 0)
    dst = dst->child(dst->childCount() - 1);
  ChangeFileOrder(tv1_Files, src, dst, addLast);
  EnableFileListButtons();
}

void TFormMain::tv3_FilesDragDrop(QTreeWidgetItem* dst) {
  QTreeWidgetItem* src = tv3_Files->Selected();
  if (!CurrentProject || !src || !dst || TPersonTreeView::IsRoot(src)) return;
  const TalbPerson* p = CurrentProject->FileList().Get(TPersonTreeView::ImageIndex(src));
  if (!p) return;
  if (TPersonTreeView::IsRoot(dst) && tv3_Files->indexOfTopLevelItem(dst) == p->Level()) return;
  // Here addLast is true only for an empty root. After the move, tv3_FilesClick shows the person
  // selected by the rebuild.
  bool addLast = false;
  if (TPersonTreeView::IsRoot(dst)) {
    if (dst->childCount() > 0)
      dst = dst->child(dst->childCount() - 1);
    else
      addLast = true;
  }
  ChangeFileOrder(tv3_Files, src, dst, addLast);
  tv3_FilesClick();
}

// The person swaps places with its neighbour in the same group. A step that would leave the group
// does nothing; for example, the first node moved up gives pos -1.
void TFormMain::MovePerson(TPersonTreeView* tv, bool up) {
  QTreeWidgetItem* node = tv->Selected();
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return;
  QTreeWidgetItem* parent = node->parent();
  const int pos = parent->indexOfChild(node) + (up ? -1 : 1);
  if (pos < 0 || pos >= parent->childCount()) return;
  ChangeFileOrder(tv, node, parent->child(pos), false);
}

void TFormMain::sb2MoveUpClick() {
  // The buttons are evaluated again because the selected person now has a new position.
  MovePerson(tv1_Files, true);
  EnableFileListButtons();
}

void TFormMain::sb2MoveDownClick() {
  MovePerson(tv1_Files, false);
  EnableFileListButtons();
}

void TFormMain::sb3MoveUpClick() {
  MovePerson(tv3_Files, true);
  tv3_FilesClick();
}

void TFormMain::sb3MoveDownClick() {
  MovePerson(tv3_Files, false);
  tv3_FilesClick();
}

void TFormMain::DeleteSelectedPhoto(TPersonTreeView* tv) {
  QTreeWidgetItem* node = tv->Selected();
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return;
  TalbProject& prj = *CurrentProject;
  const int i = TPersonTreeView::ImageIndex(node);
  if (!prj.FileList().Valid(i)) return;
  QTreeWidgetItem* parent = node->parent();
  const int pos = parent->indexOfChild(node);
  // The person to select next is chosen before the delete: the next sibling, else the previous
  // one, else none. It is kept as an address because indices shift.
  QTreeWidgetItem* neighbour = pos + 1 < parent->childCount() ? parent->child(pos + 1)
                               : pos > 0                      ? parent->child(pos - 1)
                                                              : nullptr;
  const void* next = neighbour ? PersonOfNode(neighbour) : nullptr;

  prj.DeletePhoto(i);
  // The one-for-all pupil keeps its index valid: the persons behind the
  // deleted one move up, and a deleted one-for-all pupil leaves none.
  if (prj.O2A_Index == i)
    prj.O2A_Index = -1;
  else if (prj.O2A_Index > i)
    --prj.O2A_Index;
  if (prj.O2A_Index >= prj.FileList().Count()) prj.O2A_Index = -1;

  // The tab 0 photo and CurPhotoIndex are cleared first. The rebuild and the tree's click handler
  // then show the new selection.
  imgAddPhoto->Bitmap.Delete();
  imgAddPhoto->Changed();
  CurPhotoIndex = -1;
  prj.SetGlobalChanges();
  RebuildTreesFromProject(tv, next);
  RefreshPrjInfo();
  if (tv == tv1_Files)
    tv1_FilesClick();
  else
    tv3_FilesClick();
}

void TFormMain::sb2DeletePhotoClick() { DeleteSelectedPhoto(tv1_Files); }
void TFormMain::sb3DeletePhotoClick() { DeleteSelectedPhoto(tv3_Files); }

void TFormMain::RotatePhoto(TPersonTreeView* tv, bool clockwise) {
  QTreeWidgetItem* node = tv->Selected();
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return;
  const int i = TPersonTreeView::ImageIndex(node);
  TalbPerson* p = CurrentProject->FileList().Get(i);
  if (!p) return;
  // Counter-clockwise adds 3 rather than subtracting 1, so this step never lowers the value.
  p->SetAngleOfSrcFile(p->AngleOfSrcFile() + (clockwise ? 1 : 3));
  // The icons come from the person's own photo, turned as it is now stored,
  // whatever the view of the tab happens to show.
  TBitmap32 photo;
  if (p->GetBitmap(photo)) {
    ReloadIcons(i, photo);
    if (tv == tv1_Files) {
      imgAddPhoto->Bitmap = std::move(photo);
      imgAddPhoto->Changed();
    }
  }
  if (tv == tv3_Files) tv3_FilesClick();
  // The vignette is built anew from the turned photo.
  CurrentProject->ChangesList().AddEvent(i, ggPhoto, csAll);
  CurrentProject->SetChanged(true);
  tv->viewport()->update();
}

void TFormMain::pm_LVFilesPopup() {
  TPersonTreeView* tv = ActiveTree();
  if (!tv) return;
  // The checks show the active tree's current Tag, 0 for the list view and nonzero for the icon
  // view.
  MI_ViewAsList->setChecked(tv->Tag() == 0);
  MI_ViewAsIcon->setChecked(tv->Tag() != 0);
}

void TFormMain::MI_ViewAsListClick() {
  if (TPersonTreeView* tv = ActiveTree()) ApplyTreeTag(tv, 0);
}

void TFormMain::MI_ViewAsIconClick() {
  if (TPersonTreeView* tv = ActiveTree()) ApplyTreeTag(tv, 1);
}

void TFormMain::mi_SaveSrcToFileClick() {
  TPersonTreeView* tv = ActiveTree();
  const QTreeWidgetItem* node = (tv && CurrentProject) ? tv->Selected() : nullptr;
  TalbPerson* p =
      node && !TPersonTreeView::IsRoot(node) ? CurrentProject->FileList().Get(TPersonTreeView::ImageIndex(node)) : nullptr;
  if (!p) return;
  const QString file = Ui().GetSaveFileName(
      QStringLiteral("Сохранение Образа проекта"), ProjectsDir,
      QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp"), QString());
  if (file.isEmpty()) return;
  TBitmap32 photo;
  // The person's photo is saved as GetBitmap returns it, with 300 passed to SaveImageFile. A
  // cancelled dialog or a failed GetBitmap saves nothing.
  if (p->GetBitmap(photo)) SaveImageFile(file, photo, 300);
}
