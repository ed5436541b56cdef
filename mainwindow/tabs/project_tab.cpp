/*
 * Builds the project tab's page in three columns and keeps it in step with CurrentProject. The
 * left column holds the name, the file label and the default-font controls above the photo
 * preview; the middle holds the person tree and its buttons; the right holds a folder tree over a
 * thumbnail grid of photo files. Most user actions go through fCtx.Shell.RunCommand into one
 * handler method each. Refresh and ShowProjectLabels copy project state into the controls with
 * signals blocked, and ApplyProjectFont and EProjectNameChange copy it back. TThumbnailDelegate
 * asks TThumbnailLoader for each photo while painting, and the loader's OnReady callback repaints
 * the grid.
 */
#include "mainwindow/tabs/project_tab.h"

#include <QColorDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/tab_page.h"
#include "widgets/app_art.h"
#include "widgets/font_list.h"

namespace {

// Draws each photo of the browser's list with its thumbnail once the loader
// has made it, and with the plain file icon until then.
class TThumbnailDelegate : public QStyledItemDelegate {
 public:
  // Only a reference to the loader is kept, so the loader has to outlive this delegate.
  TThumbnailDelegate(TThumbnailLoader& loader, QObject* parent) : QStyledItemDelegate(parent), fLoader(loader) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
    // Folders, and items from any model other than a QFileSystemModel, keep the default look.
    if (!model || model->isDir(index)) return;
    // Every photo keeps the room of a thumbnail, so the grid does not jump
    // when the thumbnails arrive.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(fLoader.Side(), fLoader.Side());
    // A null image means there is no thumbnail for this path yet, so the file icon or the blank
    // square is shown instead.
    const QImage thumbnail = fLoader.Thumbnail(model->filePath(index));
    if (!thumbnail.isNull()) {
      option->icon = QIcon(QPixmap::fromImage(thumbnail));
    } else if (option->icon.isNull()) {
      // The blank pixmap is made only once and then reused. It is mutable because initStyleOption
      // is const.
      if (fBlank.isNull()) {
        fBlank = QPixmap(option->decorationSize);
        fBlank.fill(Qt::transparent);
      }
      option->icon = QIcon(fBlank);
    }
  }

 private:
  TThumbnailLoader& fLoader;
  mutable QPixmap fBlank;
};

}  // namespace

// The tab is a QObject child of the window, so it is deleted with the window; the whole page is
// built at once.
TProjectTab::TProjectTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx), fWindow(window) {
  BuildPage();
}

void TProjectTab::BuildPage() {
  IMainShell& shell = fCtx.Shell;
  Page = SplitPage(QStringLiteral("TabSheet1"), spl1_Main);

  // Left column: project properties above the photo preview.
  spl1_Left = new QSplitter(Qt::Vertical, spl1_Main);
  QVBoxLayout* infoCol = nullptr;
  // infoCol starts as null and is used right after, so Column has to hand back the column's layout
  // through it.
  pnl1_Info = Column(spl1_Left, infoCol);
  pnl1_Info->setObjectName(QStringLiteral("pnl1_Info"));
  infoCol->addWidget(MakeCaptionPanel(QStringLiteral("Свойства проекта"), pnl1_Info));
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(8);
  EProjectName = new QLineEdit(pnl1_Info);
  lblFileName = new TPathLabel(pnl1_Info);
  Label4 = new QLabel(pnl1_Info);
  form->addRow(QStringLiteral("Название:"), EProjectName);
  form->addRow(QStringLiteral("Имя файла:"), lblFileName);
  // A row with an empty label puts the file count under the field column, aligned with the other
  // values.
  form->addRow(QString(), Label4);

  gbPrjFont = new QGroupBox(QStringLiteral(" Шрифт по умолчанию "), pnl1_Info);
  auto* fontGrid = new QGridLayout(gbPrjFont);
  fcbPrjFName = new QComboBox(gbPrjFont);
  SEPrjFSize = new QSpinBox(gbPrjFont);
  // QSpinBox clamps setValue to this range. A stored size of 0.4 rounds to 0 in Refresh and is
  // shown as 1.
  SEPrjFSize->setRange(1, 200);
  SEPrjFSize->setSuffix(QStringLiteral(" мм"));
  CCBPrjFC = new QToolButton(gbPrjFont);
  CCBPrjFC->setToolTip(QStringLiteral("Цвет"));
  CCBPrjFC->setFixedSize(28, 24);
  // Each style button is checkable and is drawn in the style it stands for, so its state reads at
  // a glance.
  auto styleButton = [this](const QString& text, const QString& tip, bool bold, bool italic, bool underline) {
    auto* b = new QToolButton(gbPrjFont);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setFixedSize(28, 24);
    QFont f = b->font();
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    b->setFont(f);
    return b;
  };
  SBPrjFBold = styleButton(QStringLiteral("Ж"), QStringLiteral("Жирный"), true, false, false);
  SBPrjFItalic = styleButton(QStringLiteral("К"), QStringLiteral("Курсив"), false, true, false);
  SBPrjFUL = styleButton(QStringLiteral("Ч"), QStringLiteral("Подчёркнутый"), false, false, true);
  SBPrjFAntiAlias = styleButton(QStringLiteral("A"), QStringLiteral("Сглаживание"), false, false, false);
  // The anti-aliasing button is hidden and never put in the grid. Refresh still sets it and
  // ApplyProjectFont still reads it, so the project's flag is kept as it was loaded.
  SBPrjFAntiAlias->hide();
  // Row 0 holds the font name across six columns. Row 1 holds size, colour, bold, italic and
  // underline, and the stretching column 5 keeps those buttons packed to the left.
  fontGrid->addWidget(fcbPrjFName, 0, 0, 1, 6);
  fontGrid->addWidget(SEPrjFSize, 1, 0);
  fontGrid->addWidget(CCBPrjFC, 1, 1);
  fontGrid->addWidget(SBPrjFBold, 1, 2);
  fontGrid->addWidget(SBPrjFItalic, 1, 3);
  fontGrid->addWidget(SBPrjFUL, 1, 4);
  fontGrid->setColumnStretch(5, 1);

  auto* infoBody = new QVBoxLayout;
  infoBody->addLayout(form);
  infoBody->addSpacing(6);
  infoBody->addWidget(gbPrjFont);
  infoBody->addStretch(1);
  infoCol->addWidget(Padded(infoBody, pnl1_Info, 10), 1);

  QVBoxLayout* previewCol = nullptr;
  QWidget* previewPanel = Column(spl1_Left, previewCol);
  previewCol->addWidget(MakeCaptionPanel(QStringLiteral("Просмотр"), previewPanel));
  imgAddPhoto = new TImgView32(previewPanel);
  imgAddPhoto->setObjectName(QStringLiteral("imgAddPhoto"));
  // Fitted to the box, small pictures (an EXIF thumbnail) enlarged.
  imgAddPhoto->ScaleMode = TImgView32::TScaleMode::Fit;
  previewCol->addWidget(imgAddPhoto, 1);
  // The properties panel keeps its height, and the preview takes any extra height.
  spl1_Left->setStretchFactor(0, 0);
  spl1_Left->setStretchFactor(1, 1);

  // Middle column: the person tree.
  QVBoxLayout* treeCol = nullptr;
  pnl1_ProjectFiles = Column(spl1_Main, treeCol);
  pnl1_ProjectFiles->setObjectName(QStringLiteral("pnl1_ProjectFiles"));
  treeCol->addWidget(MakeCaptionPanel(QStringLiteral("Фотографии проекта"), pnl1_ProjectFiles));
  tv1_Files = new TPersonTreeView(pnl1_ProjectFiles);
  tv1_Files->setObjectName(QStringLiteral("tv1_Files"));
  treeCol->addWidget(tv1_Files, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 2);
  const QString hintCCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпротив часовой стрелки");
  const QString hintCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпо часовой стрелке");
  // Both rotate buttons share SB2RotateClick; passing the button lets the handler tell the
  // direction.
  sb2RotateCCW = MakeListButton(fCtx, int(TAppIcon::RotateCCW), hintCCW, [this] { SB2RotateClick(sb2RotateCCW); }, pnl1_ProjectFiles);
  sb2DeletePhoto = MakeListButton(fCtx, int(TAppIcon::DeletePhoto), QStringLiteral("Удалить фотографию из проекта"),
                                  [this] { sb2DeletePhotoClick(); }, pnl1_ProjectFiles);
  sb2MoveUp = MakeListButton(fCtx, int(TAppIcon::MoveUp), QStringLiteral("Переместить фотографию выше"),
                             [this] { sb2MoveUpClick(); }, pnl1_ProjectFiles);
  sb2MoveDown = MakeListButton(fCtx, int(TAppIcon::MoveDown), QStringLiteral("Переместить фотографию ниже"),
                               [this] { sb2MoveDownClick(); }, pnl1_ProjectFiles);
  sb2RotateCW = MakeListButton(fCtx, int(TAppIcon::RotateCW), hintCW, [this] { SB2RotateClick(sb2RotateCW); }, pnl1_ProjectFiles);
  // The buttons appear from left to right in this order, with the stretch after them.
  for (QToolButton* b : {sb2RotateCCW, sb2DeletePhoto, sb2MoveUp, sb2MoveDown, sb2RotateCW}) buttons->addWidget(b);
  buttons->addStretch(1);
  treeCol->addLayout(buttons);

  // Right column: the file browser.
  QVBoxLayout* filesCol = nullptr;
  pnl1_Files = Column(spl1_Main, filesCol);
  pnl1_Files->setObjectName(QStringLiteral("pnl1_Files"));
  {
    // The caption strip "Мой компьютер" with its refresh button.
    auto* strip = new QWidget(pnl1_Files);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    stripRow->addWidget(MakeCaptionPanel(QStringLiteral("Мой компьютер"), strip), 1);
    Button1 = new QToolButton(strip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("Обновить"));
    Button1->setIcon(AppIcon(TAppIcon::Refresh));
    Button1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Button1->setAutoRaise(true);
    stripRow->addWidget(Button1);
    filesCol->addWidget(strip);
  }
  spl1_Files = new QSplitter(Qt::Vertical, pnl1_Files);
  tvFolders = new QTreeView(spl1_Files);
  tvFolders->setObjectName(QStringLiteral("tvFolders"));
  tvFolders->setHeaderHidden(true);
  lvFiles = new QListView(spl1_Files);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  // Extended selection lets several photos be added at once. DragOnly lets them be dragged onto
  // the person tree but not dropped into the list.
  lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFiles->setSelectionRectVisible(true);
  lvFiles->setDragEnabled(true);
  lvFiles->setDragDropMode(QAbstractItemView::DragOnly);
  lvFiles->setUniformItemSizes(true);
  // Thumbnails in a grid, as a photographer browses a folder of portraits.
  lvFiles->setViewMode(QListView::IconMode);
  // Static movement stops items from being rearranged in the grid, and Adjust lays the grid out
  // again on every resize.
  lvFiles->setMovement(QListView::Static);
  lvFiles->setResizeMode(QListView::Adjust);
  lvFiles->setWordWrap(true);
  lvFiles->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
  // The grid cell adds room around the 96-pixel icon for spacing and the wrapped file name. Here
  // it is 124 by 136 pixels.
  lvFiles->setGridSize(QSize(kThumbnailSide + 28, kThumbnailSide + 40));
  // The 500 thumbnails used last (under 20 MB) stay at hand.
  Thumbnails = std::make_unique<TThumbnailLoader>(kThumbnailSide, 500);
  // The whole viewport is repainted, and the delegate then finds the new thumbnail when it paints.
  Thumbnails->OnReady = [this](const QString&) { lvFiles->viewport()->update(); };
  // The delegate is parented to the list, so it is deleted with it.
  lvFiles->setItemDelegate(new TThumbnailDelegate(*Thumbnails, lvFiles));
  spl1_Files->addWidget(tvFolders);
  spl1_Files->addWidget(lvFiles);
  spl1_Files->setStretchFactor(0, 1);
  spl1_Files->setStretchFactor(1, 2);
  filesCol->addWidget(spl1_Files, 1);
  {
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(4, 4, 4, 4);
    const QString hint = QStringLiteral("Добавить выбранную фотографию в проект");
    sbAddPhotoTeacher = new QPushButton(QStringLiteral("Добавить фото ПЕДАГОГА"), pnl1_Files);
    sbAddPhotoTeacher->setObjectName(QStringLiteral("sbAddPhotoTeacher"));
    sbAddPhotoStudent = new QPushButton(QStringLiteral("Добавить фото УЧЕНИКА"), pnl1_Files);
    sbAddPhotoStudent->setObjectName(QStringLiteral("sbAddPhotoStudent"));
    // Both add buttons share one handler; sbAddPhotoTeacherClick turns the sender into level 0 for
    // the teacher button and 1 for the other.
    for (QPushButton* b : {sbAddPhotoTeacher, sbAddPhotoStudent}) {
      b->setToolTip(hint);
      b->setIcon(AppIcon(TAppIcon::AddAddition));
      addRow->addWidget(b, 1);
    }
    filesCol->addLayout(addRow);
  }
  tmLoadPreview = new QTimer(this);
  tmLoadPreview->setObjectName(QStringLiteral("tmLoadPreview"));
  // The timer repeats, but tmLoadPreviewTimer stops it first, so each start in ShowFilePreview
  // gives one full load about 500 ms later.
  tmLoadPreview->setInterval(500);
  tmLoadPreview->setSingleShot(false);

  spl1_Main->setStretchFactor(0, 2);
  spl1_Main->setStretchFactor(1, 2);
  spl1_Main->setStretchFactor(2, 3);
  // Initial widths of 330, 300 and 480 pixels. Later resizing is shared out 2:2:3.
  spl1_Main->setSizes({330, 300, 480});

  // The default text style.
  auto apply = [this, &shell] {
    // Refresh sets these controls while ControlsUpdating is held. Skipping the apply then keeps a
    // programmatic refresh from writing back into the project.
    if (!fCtx.ControlsUpdating) shell.RunCommand([this] { ApplyProjectFont(); });
  };
  // activated fires only on a user's choice, while valueChanged also fires on setValue. This is
  // why Refresh blocks the signals as well.
  connect(fcbPrjFName, &QComboBox::activated, this, apply);
  connect(SEPrjFSize, &QSpinBox::valueChanged, this, apply);
  for (QToolButton* b : {SBPrjFBold, SBPrjFItalic, SBPrjFUL, SBPrjFAntiAlias}) connect(b, &QToolButton::clicked, this, apply);
  connect(CCBPrjFC, &QToolButton::clicked, this, [this, &shell] { shell.RunCommand([this] { CCBPrjFCClick(); }); });
  // textEdited fires only for typing, not for setText, so ShowProjectLabels filling the field does
  // not rename the project.
  connect(EProjectName, &QLineEdit::textEdited, this, [this, &shell] { shell.RunCommand([this] { EProjectNameChange(); }); });

  // The person tree.
  tv1_Files->OnInternalDrop = [this, &shell](QTreeWidgetItem* t) { shell.RunCommand([this, t] { tv1_FilesDragDrop(t); }); };
  // A change of selection counts as a click: buttons are enabled anew and the person's photo is
  // previewed.
  connect(tv1_Files, &QTreeWidget::itemSelectionChanged, this, [this, &shell] { shell.RunCommand([this] { tv1_FilesChange(); }); });
  // Browser files dropped on the tree are added once the drag has ended.
  tv1_Files->AcceptsSource = [this](QObject* source) { return tv1_FilesDragOver(source); };
  // The target pointer is only stored here and checked against the tree's nodes when the deferred
  // call runs.
  tv1_Files->OnExternalDrop = [this, &shell](QObject*, QTreeWidgetItem* target) {
    QTimer::singleShot(0, this, [this, &shell, target] {
      // The node may be gone by now: only a node still in the tree counts.
      QTreeWidgetItem* node = tv1_Files->AllNodes().contains(target) ? target : nullptr;
      shell.RunCommand([this, node] { lvFilesEndDrag(node); });
    });
  };

  // Adding photos and the browser's preview.
  for (QPushButton* b : {sbAddPhotoTeacher, sbAddPhotoStudent})
    connect(b, &QPushButton::clicked, this, [this, &shell, b] { shell.RunCommand([this, b] { sbAddPhotoTeacherClick(b); }); });
  connect(Button1, &QToolButton::clicked, this, [this, &shell] { shell.RunCommand([this] { Button1Click(); }); });
  connect(tmLoadPreview, &QTimer::timeout, this, [this, &shell] { shell.RunCommand([this] { tmLoadPreviewTimer(); }); });
  // A click and a change of current item can both arrive for one file. ShowFilePreview skips a
  // file equal to lastPreviewFName, so the file is loaded only once.
  connect(lvFiles, &QListView::clicked, this, [this, &shell](const QModelIndex& i) {
    shell.RunCommand([this, i] { lvFilesItemClick(i); });
  });
  connect(lvFiles, &QListView::doubleClicked, this, [this, &shell](const QModelIndex& i) {
    shell.RunCommand([this, i] { lvFilesDblClick(i); });
  });

  // This call needs Thumbnails and the list's delegate to exist already, because SetBrowserFolder
  // cancels the loader.
  ActivateFileBrowser(QDir::homePath());
}

void TProjectTab::ActivateFileBrowser(const QString& folder) {
  IMainShell& shell = fCtx.Shell;
  QFileSystemModel* oldFolders = FoldersModel;
  QFileSystemModel* oldFiles = FilesModel;
  // New models are made before the old ones are deleted, and the views are switched to them first,
  // so no view ever shows a deleted model.
  FoldersModel = new QFileSystemModel(this);
  FoldersModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
  FilesModel = new QFileSystemModel(this);
  FilesModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  // Whole photo extensions only, in either case.
  QStringList masks;
  // The split works only on the exact separator "; ". Each part is lowered and given a leading
  // "*", so an entry ".JPG" becomes the mask "*.jpg".
  for (const QString& ext : PhotoExtensions().split(QStringLiteral("; "), Qt::SkipEmptyParts))
    masks << QStringLiteral("*") + ext.toLower();
  FilesModel->setNameFilters(masks);
  // Files that do not match are hidden rather than greyed. Folders stay visible because AllDirs
  // lists them whatever the name filters say.
  FilesModel->setNameFilterDisables(false);
  FoldersModel->setRootPath(QDir::rootPath());
  tvFolders->setModel(FoldersModel);
  // Only the name column of the folder tree is shown.
  for (int c = 1; c < FoldersModel->columnCount(); ++c) tvFolders->hideColumn(c);
  lvFiles->setModel(FilesModel);
  delete oldFolders;
  delete oldFiles;
  SetBrowserFolder(folder);
  // setModel gave each view a new selection model, so these connections are made again on every
  // call.
  connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    const QString path = FoldersModel->filePath(i);
    // The loader is cancelled first because it would otherwise keep working for the folder being
    // left.
    Thumbnails->Cancel();  // the old folder's thumbnails are no longer wanted
    FilesModel->setRootPath(path);
    lvFiles->setRootIndex(FilesModel->index(path));
  });
  connect(lvFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this, &shell](const QModelIndex& i) { shell.RunCommand([this, i] { lvFilesItemSelectionChanged(i); }); });
}

QString TProjectTab::BrowserFolder() const { return FoldersModel->filePath(tvFolders->currentIndex()); }

void TProjectTab::SetBrowserFolder(const QString& folder) {
  // Pending thumbnails of the previous folder are dropped before the list is rooted elsewhere.
  Thumbnails->Cancel();
  const QModelIndex index = FoldersModel->index(folder);
  tvFolders->setCurrentIndex(index);
  tvFolders->scrollTo(index);
  // setRootPath makes the model load that folder; the list's root index is then taken from the
  // same model.
  FilesModel->setRootPath(folder);
  lvFiles->setRootIndex(FilesModel->index(folder));
}

void TProjectTab::FillFontList() { FillFontFamilies(fcbPrjFName); }

// ---- Filling from the project ----

void TProjectTab::ShowProjectLabels() {
  if (!CurrentProject) {
    {
      // The blocker stops every signal of the field while it is cleared, so no handler sees an
      // emptied name.
      const QSignalBlocker block(EProjectName);
      EProjectName->clear();
    }
    lblFileName->SetPath(QString());
    Label4->clear();
    return;
  }
  const TalbProject& prj = *CurrentProject;
  // setText is skipped when the text already matches. This leaves the cursor and undo history of a
  // field being typed into alone.
  if (EProjectName->text() != prj.name()) {
    const QSignalBlocker block(EProjectName);
    EProjectName->setText(prj.name());
  }
  lblFileName->SetPath(prj.FileName());
  // The count is appended to the message text, so twelve persons show MsgFilesInProject followed
  // by "12".
  Label4->setText(MsgFilesInProject + QString::number(prj.FileList().Count()));
}

void TProjectTab::ShowProjectPanels(bool visible) {
  pnl1_Info->setVisible(visible);
  pnl1_Files->setVisible(visible);
}

void TProjectTab::Refresh() {
  if (!CurrentProject) return;
  TFlagGuard updating(fCtx.ControlsUpdating);
  const TEFont& f = CurrentProject->DefPrjEFont;
  // Both the signal blockers and the ControlsUpdating guard keep these programmatic settings from
  // reaching ApplyProjectFont.
  const QSignalBlocker b1(fcbPrjFName), b2(SEPrjFSize), b3(SBPrjFBold), b4(SBPrjFItalic), b5(SBPrjFUL),
      b6(SBPrjFAntiAlias);
  ShowFontName(fcbPrjFName, f.Name);
  SEPrjFSize->setValue(Round(f.Size));
  // The colour is held in the Windows colour format as the "winColor" property, which
  // ApplyProjectFont reads back. The icon is only a 16 by 16 swatch of it.
  CCBPrjFC->setProperty("winColor", f.Color);
  QPixmap swatch(16, 16);
  swatch.fill(QColor::fromRgb(WinColorToColor32(f.Color)));
  CCBPrjFC->setIcon(QIcon(swatch));
  SBPrjFBold->setChecked(f.Bold);
  SBPrjFItalic->setChecked(f.Italic);
  SBPrjFUL->setChecked(f.UnderLine);
  SBPrjFAntiAlias->setChecked(f.AntiAliasing);
}

void TProjectTab::ShowPreview(const TBitmap32& picture) {
  imgAddPhoto->Bitmap = picture;
  // After each change of Bitmap, Changed() is called so the view shows the new picture.
  imgAddPhoto->Changed();
}

void TProjectTab::ClearPreview() {
  imgAddPhoto->Bitmap.Delete();
  imgAddPhoto->Changed();
}

// ---- The project's name and default text style ----

void TProjectTab::EProjectNameChange() {
  if (CurrentProject) CurrentProject->SetName(EProjectName->text());
}

void TProjectTab::CCBPrjFCClick() {
  if (!CurrentProject) return;
  const QColor start = QColor::fromRgb(WinColorToColor32(CurrentProject->DefPrjEFont.Color));
  const QColor c = QColorDialog::getColor(start, fWindow, QStringLiteral("Цвет шрифта"));
  // A cancelled dialog returns an invalid colour, and then nothing changes.
  if (!c.isValid()) return;
  CCBPrjFC->setProperty("winColor", Color32ToWinColor(c.rgb()));
  ApplyProjectFont();
  fCtx.Shell.RefreshPrjInfo();
}

void TProjectTab::ApplyProjectFont() {
  if (!CurrentProject) return;
  // Work starts from a copy of the current font. A combo with no item chosen or a button with no
  // "winColor" yet keeps the old name or colour.
  TEFont f = CurrentProject->DefPrjEFont;
  if (fcbPrjFName->currentIndex() >= 0) f.Name = fcbPrjFName->currentText();
  f.Size = SEPrjFSize->value();
  if (CCBPrjFC->property("winColor").isValid()) f.Color = CCBPrjFC->property("winColor").toInt();
  f.Bold = SBPrjFBold->isChecked();
  f.Italic = SBPrjFItalic->isChecked();
  f.UnderLine = SBPrjFUL->isChecked();
  f.AntiAliasing = SBPrjFAntiAlias->isChecked();
  // An unchanged font neither writes to the project nor marks it changed. Choosing again the
  // family already set ends here.
  if (f == CurrentProject->DefPrjEFont) return;
  CurrentProject->DefPrjEFont = f;
  CurrentProject->SetChanged(true);
}

// ---- The person tree ----

void TProjectTab::EnableFileListButtons() {
  // Without a project, every button of the list is disabled.
  const QTreeWidgetItem* node = CurrentProject ? tv1_Files->Selected() : nullptr;
  const bool person = node && !TPersonTreeView::IsRoot(node);
  const QTreeWidgetItem* parent = person ? node->parent() : nullptr;
  const int pos = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) : -1;
  sb2MoveUp->setEnabled(person && pos > 0);
  // With five children, the last one has pos 4, so 4 + 1 < 5 fails and Move down is disabled. The
  // first child has pos 0, so Move up is disabled.
  sb2MoveDown->setEnabled(person && pos + 1 < parent->childCount());
  sb2DeletePhoto->setEnabled(person);
  sb2RotateCW->setEnabled(person);
  sb2RotateCCW->setEnabled(person);
}

void TProjectTab::tv1_FilesClick() {
  EnableFileListButtons();
  if (!CurrentProject) return;
  // A null person, as for a group node or no selection, leaves the preview as it was.
  TalbPerson* p = CurrentProject->FileList().Get(TPersonTrees::PersonIndex(tv1_Files->Selected()));
  if (!p) return;
  TBitmap32 photo;
  // If the bitmap cannot be had, the old preview stays.
  if (p->GetBitmap(photo)) ShowPreview(photo);
}

void TProjectTab::tv1_FilesDragDrop(QTreeWidgetItem* target) {
  fCtx.Trees.DropSelected(tv1_Files, target, true);
  // A drop moves nodes, so the buttons are worked out again from the new position.
  EnableFileListButtons();
}

void TProjectTab::sb2MoveUpClick() {
  fCtx.Trees.MovePerson(tv1_Files, true);
  EnableFileListButtons();
}

void TProjectTab::sb2MoveDownClick() {
  fCtx.Trees.MovePerson(tv1_Files, false);
  EnableFileListButtons();
}

void TProjectTab::sb2DeletePhotoClick() {
  // Only after a real deletion is the new selection previewed and the buttons updated.
  if (fCtx.Trees.DeleteSelectedPhoto(tv1_Files)) tv1_FilesClick();
}

void TProjectTab::tv1_FilesChange() { tv1_FilesClick(); }

void TProjectTab::tv1_FilesKeyUp(int key) {
  if (key == Qt::Key_Delete) sb2DeletePhotoClick();
}

// Drags from the browser's list and from the tree itself are the only ones taken.
bool TProjectTab::tv1_FilesDragOver(const QObject* source) const { return source == lvFiles || source == tv1_Files; }

void TProjectTab::SB2RotateClick(const QToolButton* sender) {
  if (!sender) return;
  // An empty bitmap back means nothing was rotated, and the preview is left as it is.
  const TBitmap32 photo = fCtx.Trees.RotatePhoto(tv1_Files, sender == sb2RotateCW);
  if (!photo.Empty()) ShowPreview(photo);
}
