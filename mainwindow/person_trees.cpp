/*
 * Keeps the project tab's tree (tv1) and the framing tab's tree (tv3), plus a small and a large
 * icon list, in step with the current project's person list, where the icon index equals the
 * person index. The trees are always rebuilt whole: tv1 is filled from the list under two roots,
 * then copied into tv3. Icons come one by one from the background filler and patch only their own
 * nodes. Reordering, deleting and rotating go through the project first, then rebuild from the
 * list. One context menu serves both trees and acts on whichever tree belongs to the active tab.
 */
#include "mainwindow/person_trees.h"

#include <QMenu>
#include <QPainter>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/project_tab.h"

namespace {
// Root 0 holds teachers and root 1 holds pupils, matching the Level() test in
// RebuildTreesFromProject.
const QString kTeachersRoot = QStringLiteral("Педагоги");
const QString kPupilsRoot = QStringLiteral("Ученики");
constexpr int kPersonRole = Qt::UserRole + 3;  // the person object a node stands for

// Reads back the person address stored in RebuildTreesFromProject. Roots carry none, so they give
// null, as does a null node.
const TalbPerson* PersonOfNode(const QTreeWidgetItem* node) {
  return node ? static_cast<const TalbPerson*>(node->data(0, kPersonRole).value<const void*>()) : nullptr;
}
}  // namespace

// Each icon side is 2 pixels larger than the person icon, for the 1-pixel white margin PersonIcon
// draws. The filler's getter fetches the list at each call, so it follows whichever project is
// current.
TPersonTrees::TPersonTrees(TMainContext& ctx)
    : ilSmallIconsPhoto(QSize(IconSmallSize + 2, IconSmallSize + 2)),
      ilLargeIconsPhoto(QSize(IconLargeSize + 2, IconLargeSize + 2)),
      fCtx(ctx),
      fIconFiller([]() -> TalbPersonList* { return CurrentProject ? &CurrentProject->FileList() : nullptr; }, this) {
  fIconFiller.OnIconsApplied = [this](int i) { ShowPersonIcons(i); };
}

void TPersonTrees::StartIcons() { fIconFiller.Start(); }

void TPersonTrees::CancelIcons() { fIconFiller.Cancel(); }

void TPersonTrees::ShowPersonIcons(int i) {
  // Only indexes both lists already hold are patched; entries are appended by PutPersonIcons
  // during a rebuild.
  if (!CurrentProject || !ilSmallIconsPhoto.Valid(i) || !ilLargeIconsPhoto.Valid(i)) return;
  const TalbPerson* p = CurrentProject->FileList().Get(i);
  if (!p) return;
  PutPersonIcons(i, *p);
  // Only the person's own nodes change: the icons come one by one.
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files}) {
    if (!tv) continue;
    if (QTreeWidgetItem* node = NodeOfPerson(tv, i)) {
      const TImageList* images = tv->Images();
      // A tree without an image list gets an empty icon.
      node->setIcon(0, images ? images->Icon(i) : QIcon());
    }
  }
}

// Builds both icon sizes for person i and puts them at index i of each list. They are appended
// when i equals Count and replaced otherwise, so callers going in list order keep indexes aligned.
void TPersonTrees::PutPersonIcons(int i, const TalbPerson& p) {
  const struct {
    TImageList& list;
    const TBitmap32& own;
    const TBitmap32& blank;
    TBlankIcon& shared;
    int side;
  } lists[] = {
      {ilSmallIconsPhoto, p.IconSmall(), TalbPerson::BlankIconSmall(), fBlankSmall, IconSmallSize + 2},
      {ilLargeIconsPhoto, p.IconLarge(), TalbPerson::BlankIconLarge(), fBlankLarge, IconLargeSize + 2},
  };
  for (const auto& l : lists) {
    QPixmap image;
    QIcon icon;
    // The test compares addresses: a person whose icon is the shared blank bitmap reuses one
    // pixmap and QIcon, built lazily on first need, for every such person.
    if (&l.own == &l.blank) {
      if (l.shared.Image.isNull()) {
        l.shared.Image = PersonIcon(l.blank, l.side);
        l.shared.Icon = QIcon(l.shared.Image);
      }
      image = l.shared.Image;
      icon = l.shared.Icon;
    } else {
      image = PersonIcon(l.own, l.side);
    }
    // With 3 icons held, i = 3 appends and i = 1 replaces the second icon.
    if (i == l.list.Count())
      l.list.Add(image, icon);
    else
      l.list.Replace(i, image, icon);
  }
}

// Builds the menu shared by both trees, owned by the main window. Each action runs through the
// shell's RunCommand so an exception ends as an error message.
void TPersonTrees::Register(TPersonTreeView* tv1, TPersonTreeView* tv3) {
  tv1_Files = tv1;
  tv3_Files = tv3;
  QWidget* owner = fCtx.Shell.Window();
  pm_LVFiles = new QMenu(owner);
  MI_ViewAsList = pm_LVFiles->addAction(QStringLiteral("Маленькие иконки"));
  MI_ViewAsList->setObjectName(QStringLiteral("MI_ViewAsList"));
  MI_ViewAsList->setCheckable(true);
  MI_ViewAsIcon = pm_LVFiles->addAction(QStringLiteral("Большие иконки"));
  MI_ViewAsIcon->setObjectName(QStringLiteral("MI_ViewAsIcon"));
  MI_ViewAsIcon->setCheckable(true);
  pm_LVFiles->addSeparator();
  mi_SaveSrcToFile = pm_LVFiles->addAction(QStringLiteral("Сохранить в файл"));
  mi_SaveSrcToFile->setObjectName(QStringLiteral("mi_SaveSrcToFile"));
  IMainShell& shell = fCtx.Shell;
  connect(MI_ViewAsList, &QAction::triggered, this, [this, &shell] { shell.RunCommand([this] { MI_ViewAsListClick(); }); });
  connect(MI_ViewAsIcon, &QAction::triggered, this, [this, &shell] { shell.RunCommand([this] { MI_ViewAsIconClick(); }); });
  connect(mi_SaveSrcToFile, &QAction::triggered, this,
          [this, &shell] { shell.RunCommand([this] { mi_SaveSrcToFileClick(); }); });
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files}) {
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv, &QWidget::customContextMenuRequested, this, [this, tv, &shell](const QPoint& pos) {
      // The check marks are set from the active tree before the menu appears at the click point,
      // mapped from viewport coordinates.
      shell.RunCommand([this] { pm_LVFilesPopup(); });
      pm_LVFiles->popup(tv->viewport()->mapToGlobal(pos));
    });
  }
  MI_ViewAsList->setChecked(true);
}

// Gives a white side x side square with the icon at (1,1); an empty bitmap leaves the square plain
// white.
QPixmap TPersonTrees::PersonIcon(const TBitmap32& icon, int side) {
  QPixmap pm(side, side);
  pm.fill(Qt::white);
  if (!icon.Empty()) {
    QPainter p(&pm);
    p.drawImage(QPoint(1, 1), icon.ToQImage());
  }
  return pm;
}

// Roots and a null node give -1, which finds no person in the list.
int TPersonTrees::PersonIndex(const QTreeWidgetItem* node) {
  return node && !TPersonTreeView::IsRoot(node) ? TPersonTreeView::ImageIndex(node) : -1;
}

// Only the project and framing tabs have a tree; on other tabs the menu commands do nothing.
TPersonTreeView* TPersonTrees::ActiveTree() const {
  const int tab = fCtx.Shell.ActiveTab();
  if (tab == tabFraming) return tv3_Files;
  if (tab == tabProject) return tv1_Files;
  return nullptr;
}

void TPersonTrees::ApplyTreeTag(TPersonTreeView* tv, int tag) {
  // A nonzero tag selects the large icon list, zero the small one.
  tv->SetImages(tag ? &ilLargeIconsPhoto : &ilSmallIconsPhoto, tag ? 1 : 0);
}

// Empties both icon lists and both trees with signals blocked, so no selection handler runs on a
// half-built tree. It then makes the two bold, undraggable roots in tv1 and copies them into tv3.
void TPersonTrees::ResetPersonTrees() {
  ilSmallIconsPhoto.Clear();
  ilLargeIconsPhoto.Clear();
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files}) {
    const QSignalBlocker block(tv);
    tv->clear();
  }
  const QSignalBlocker block(tv1_Files);
  for (const QString& caption : {kTeachersRoot, kPupilsRoot}) {
    auto* root = new QTreeWidgetItem(tv1_Files, {caption});
    // Image index -1 marks a node as a root; person nodes carry their list index instead.
    root->setData(0, TPersonTreeView::kImageIndexRole, -1);
    root->setData(0, TPersonTreeView::kStateIndexRole, -1);
    QFont f = root->font(0);
    f.setBold(true);
    root->setFont(0, f);
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
  }
  CopyTreeNodes(*tv1_Files, *tv3_Files);
}

void TPersonTrees::RebuildTreesFromProject(TPersonTreeView* tv, const void* keep) {
  // Expansion of the roots survives the rebuild.
  bool expanded[2] = {true, true};
  // A root counts as expanded when it is expanded or has no children, so persons added to an empty
  // group show up. A root that does not exist yet defaults to expanded.
  for (int r = 0; r < 2 && r < tv1_Files->topLevelItemCount(); ++r)
    expanded[r] = tv1_Files->topLevelItem(r)->isExpanded() || tv1_Files->topLevelItem(r)->childCount() == 0;
  ResetPersonTrees();
  // Icons in list order, from every person's own icons.
  const int count = CurrentProject ? CurrentProject->FileList().Count() : 0;
  // The icon lists were just cleared, so each PutPersonIcons call here appends at index i.
  for (int i = 0; i < count; ++i) PutPersonIcons(i, *CurrentProject->FileList().Get(i));
  {
    const QSignalBlocker block(tv1_Files);
    for (int i = 0; i < count; ++i) {
      const TalbPerson* p = CurrentProject->FileList().Get(i);
      // Level 0 goes under the teachers root, and every other level goes under the pupils root.
      QTreeWidgetItem* root = tv1_Files->topLevelItem(p->Level() == 0 ? 0 : 1);
      auto* node = new QTreeWidgetItem(root, {p->Caption()});
      node->setData(0, kPersonRole, QVariant::fromValue<const void*>(p));
      // State index 2 marks a person whose crop is defined, 1 one without.
      node->setData(0, TPersonTreeView::kStateIndexRole, p->CropDefined() ? 2 : 1);
      tv1_Files->SetImageIndex(node, i);
    }
    for (int r = 0; r < 2; ++r) tv1_Files->topLevelItem(r)->setExpanded(expanded[r]);
    tv1_Files->RefreshIcons();
  }
  CopyTreeNodes(*tv1_Files, *tv3_Files);
  // Reselects by person address, since indexes may have shifted. If no node holds `keep`, nothing
  // is selected.
  if (tv && keep) {
    const QSignalBlocker block(tv);
    for (QTreeWidgetItem* node : tv->AllNodes())
      if (PersonOfNode(node) == keep) {
        tv->Select(node);
        break;
      }
  }
}

// Returns the first non-root node with that index, or null.
QTreeWidgetItem* TPersonTrees::NodeOfPerson(TPersonTreeView* tv, int personIndex) const {
  for (QTreeWidgetItem* node : tv->AllNodes())
    if (!TPersonTreeView::IsRoot(node) && TPersonTreeView::ImageIndex(node) == personIndex) return node;
  return nullptr;
}

// Any valid index triggers a full rebuild that keeps the selected person of the active tree, or of
// tv1 on other tabs.
void TPersonTrees::AddPersonNode(int i) {
  if (!CurrentProject || !CurrentProject->FileList().Valid(i)) return;
  TPersonTreeView* tv = ActiveTree() ? ActiveTree() : tv1_Files;
  RebuildTreesFromProject(tv, PersonOfNode(tv->Selected()));
}

void TPersonTrees::ReloadIcons(int i, const TBitmap32& srcBMP) {
  // Only the small list is checked; the catch keeps the old icons when building the new ones
  // throws.
  if (!CurrentProject || !ilSmallIconsPhoto.Valid(i) || !CurrentProject->FileList().Valid(i)) return;
  try {
    TalbPerson* p = CurrentProject->FileList().Get(i);
    p->IconsFromBMP(srcBMP);
    PutPersonIcons(i, *p);
    tv1_Files->RefreshIcons();
    tv3_Files->RefreshIcons();
  } catch (...) {
    // The old icons stay.
  }
}

void TPersonTrees::SetTreeStateIcons() {
  if (!CurrentProject) return;
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files})
    for (QTreeWidgetItem* node : tv->AllNodes()) {
      const int i = TPersonTreeView::ImageIndex(node);
      // Roots have index -1, find no person and are skipped.
      if (const TalbPerson* p = CurrentProject->FileList().Get(i))
        TPersonTreeView::SetStateIndex(node, p->CropDefined() ? 2 : 1);
    }
}

void TPersonTrees::ExpandPersonTree(TPersonTreeView* view, bool select) {
  if (!CurrentProject || view->topLevelItemCount() == 0) return;
  for (int r = 0; r < view->topLevelItemCount() && r < 2; ++r) view->topLevelItem(r)->setExpanded(true);
  // Selecting picks the teachers root, not a person.
  if (select) view->Select(view->topLevelItem(0));
}

void TPersonTrees::ChangeFileOrder(TPersonTreeView* tv, QTreeWidgetItem* tnSrc, QTreeWidgetItem* tnDst, bool) {
  if (!CurrentProject || !tnSrc || TPersonTreeView::IsRoot(tnSrc)) return;
  TalbProject& prj = *CurrentProject;
  // Person indexes are offset by FileListIndent to give layer positions. For example, with an
  // offset of 2 and 10 persons, a teacher at index 3 dropped on a root calls MoveLayer(5, 11,
  // true).
  const int k = prj.FileListIndent();
  const int cur = TPersonTreeView::ImageIndex(tnSrc);
  TalbPerson* moved = prj.FileList().Get(cur);
  if (!moved || !tnDst) return;
  if (TPersonTreeView::IsRoot(tnDst)) {
    // On a root, a level-0 person goes to the last list position and any other level goes to
    // position 0.
    const int target = moved->Level() == 0 ? prj.FileList().Count() - 1 : 0;
    prj.MoveLayer(cur + k, target + k, true);
  } else {
    const int target = TPersonTreeView::ImageIndex(tnDst);
    // Dropping a node on itself changes nothing and skips the rebuild.
    if (target == cur) return;
    prj.MoveLayer(cur + k, target + k, false);
  }
  // Built again from the list, also when the project refused the move.
  RebuildTreesFromProject(tv, moved);
  SetTreeStateIcons();
}

void TPersonTrees::DropSelected(TPersonTreeView* tv, QTreeWidgetItem* dst, bool addLastOnFilledRoot) {
  QTreeWidgetItem* src = tv->Selected();
  if (!CurrentProject || !src || !dst || TPersonTreeView::IsRoot(src)) return;
  const TalbPerson* p = CurrentProject->FileList().Get(TPersonTreeView::ImageIndex(src));
  if (!p) return;
  // Dropping on the root of the person's own group does nothing.
  if (TPersonTreeView::IsRoot(dst) && tv->indexOfTopLevelItem(dst) == p->Level()) return;
  bool addLast = false;
  if (TPersonTreeView::IsRoot(dst)) {
    // A filled root stands for its last child. An empty root keeps the drop on the root itself,
    // which ChangeFileOrder handles as a move to the group's end position.
    if (dst->childCount() > 0) {
      dst = dst->child(dst->childCount() - 1);
      addLast = addLastOnFilledRoot;
    } else {
      addLast = true;
    }
  }
  ChangeFileOrder(tv, src, dst, addLast);
}

void TPersonTrees::MovePerson(TPersonTreeView* tv, bool up) {
  QTreeWidgetItem* node = tv->Selected();
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return;
  QTreeWidgetItem* parent = node->parent();
  // The move stays inside the node's group; the first child moved up gives -1 and nothing happens.
  const int pos = parent->indexOfChild(node) + (up ? -1 : 1);
  if (pos < 0 || pos >= parent->childCount()) return;
  ChangeFileOrder(tv, node, parent->child(pos), false);
}

bool TPersonTrees::DeleteSelectedPhoto(TPersonTreeView* tv) {
  QTreeWidgetItem* node = tv->Selected();
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return false;
  TalbProject& prj = *CurrentProject;
  const int i = TPersonTreeView::ImageIndex(node);
  if (!prj.FileList().Valid(i)) return false;
  QTreeWidgetItem* parent = node->parent();
  const int pos = parent->indexOfChild(node);
  // The neighbour is chosen before deleting: the next sibling, else the previous one, else none.
  // It is held by person address because indexes shift after the deletion.
  QTreeWidgetItem* neighbour = pos + 1 < parent->childCount() ? parent->child(pos + 1)
                               : pos > 0                      ? parent->child(pos - 1)
                                                              : nullptr;
  const void* next = neighbour ? PersonOfNode(neighbour) : nullptr;

  prj.DeletePhoto(i);  // keeps the one-for-all index valid
  // The order matters: the preview and the framing tab's current index are cleared before the
  // rebuild, and labels are refreshed last from the shortened list.
  if (fCtx.Project) fCtx.Project->ClearPreview();
  fCtx.CurPhotoIndex = -1;
  prj.SetGlobalChanges();
  RebuildTreesFromProject(tv, next);
  fCtx.Shell.RefreshPrjInfo();
  return true;
}

TBitmap32 TPersonTrees::RotatePhoto(TPersonTreeView* tv, bool clockwise) {
  QTreeWidgetItem* node = tv->Selected();
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return {};
  const int i = TPersonTreeView::ImageIndex(node);
  TalbPerson* p = CurrentProject->FileList().Get(i);
  if (!p) return {};
  // Clockwise adds 1 to the stored angle and the other direction adds 3.
  p->SetAngleOfSrcFile(p->AngleOfSrcFile() + (clockwise ? 1 : 3));
  // The icons come from the person's own photo, turned as it is now stored,
  // whatever the view of the tab happens to show.
  TBitmap32 photo;
  // Icons are reloaded only when the photo could be read. The returned bitmap is the turned photo,
  // or empty when nothing was selected.
  if (p->GetBitmap(photo)) ReloadIcons(i, photo);
  // The vignette is built anew from the turned photo.
  CurrentProject->ChangesList().AddEvent(i, ggPhoto, csAll);
  CurrentProject->SetChanged(true);
  tv->viewport()->update();
  return photo;
}

void TPersonTrees::pm_LVFilesPopup() {
  TPersonTreeView* tv = ActiveTree();
  if (!tv) return;
  // Syncs the check marks with the active tree's tag just before the menu shows.
  MI_ViewAsList->setChecked(tv->Tag() == 0);
  MI_ViewAsIcon->setChecked(tv->Tag() != 0);
}

void TPersonTrees::MI_ViewAsListClick() {
  if (TPersonTreeView* tv = ActiveTree()) ApplyTreeTag(tv, 0);
}

void TPersonTrees::MI_ViewAsIconClick() {
  if (TPersonTreeView* tv = ActiveTree()) ApplyTreeTag(tv, 1);
}

void TPersonTrees::mi_SaveSrcToFileClick() {
  TPersonTreeView* tv = ActiveTree();
  const QTreeWidgetItem* node = (tv && CurrentProject) ? tv->Selected() : nullptr;
  TalbPerson* p = CurrentProject ? CurrentProject->FileList().Get(PersonIndex(node)) : nullptr;
  if (!p) return;
  // A name typed without an extension gets the one of the chosen type, so the
  // picture is written in the format the user picked.
  const QString file = GetSaveFileNameWithExt(
      QStringLiteral("Сохранение Образа проекта"), ProjectsDir,
      QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp"), QString());
  if (file.isEmpty()) return;
  TBitmap32 photo;
  // An error is shown whether the photo could not be obtained or the file could not be written.
  if (!p->GetBitmap(photo) || !SaveImageFile(file, photo, 300))
    ShowError(FormatMsg(QStringLiteral("Невозможно сохранить файл \"%s\"."), file), MsgError);
}
