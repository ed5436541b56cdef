#include "mainwindow/tabs/framing_tab.h"

#include <QHBoxLayout>

#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/tab_page.h"
#include "mainwindow/widgets/app_art.h"

TFramingTab::TFramingTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx) { BuildPage(); }

void TFramingTab::BuildPage() {
  IMainShell& shell = fCtx.Shell;
  Page = SplitPage(QStringLiteral("TabSheet3"), spl3_Main);

  QVBoxLayout* leftCol = nullptr;
  pnl3_Left = Column(spl3_Main, leftCol);
  pnl3_Left->setObjectName(QStringLiteral("pnl3_Left"));
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Фотографии проекта"), pnl3_Left));
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 2);
  const QString hintCCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпротив часовой стрелки");
  const QString hintCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпо часовой стрелке");
  sb3RotateCW = MakeListButton(fCtx, int(TAppIcon::RotateCW), hintCW, [this] { RotatePhoto(true); }, pnl3_Left);
  sb3RotateCCW = MakeListButton(fCtx, int(TAppIcon::RotateCCW), hintCCW, [this] { RotatePhoto(false); }, pnl3_Left);
  sb3DeletePhoto = MakeListButton(fCtx, int(TAppIcon::DeletePhoto), QStringLiteral("Удалить фотографию из проекта"),
                                  [this] { sb3DeletePhotoClick(); }, pnl3_Left);
  sb3MoveUp = MakeListButton(fCtx, int(TAppIcon::MoveUp), QStringLiteral("Переместить фотографию выше"),
                             [this] { sb3MoveUpClick(); }, pnl3_Left);
  sb3MoveDown = MakeListButton(fCtx, int(TAppIcon::MoveDown), QStringLiteral("Переместить фотографию ниже"),
                               [this] { sb3MoveDownClick(); }, pnl3_Left);
  for (QToolButton* b : {sb3RotateCW, sb3RotateCCW, sb3DeletePhoto, sb3MoveUp, sb3MoveDown}) buttons->addWidget(b);
  buttons->addStretch(1);
  leftCol->addLayout(buttons);
  tv3_Files = new TPersonTreeView(pnl3_Left);
  tv3_Files->setObjectName(QStringLiteral("tv3_Files"));
  leftCol->addWidget(tv3_Files, 1);

  QVBoxLayout* midCol = nullptr;
  QWidget* mid = Column(spl3_Main, midCol);
  midCol->addWidget(MakeCaptionPanel(QStringLiteral("Кадрирование"), mid));
  ImageVinSize = ShrinkingView(QStringLiteral("ImageVinSize"), QColor(0xE4, 0xE8, 0xED), mid);
  midCol->addWidget(ImageVinSize, 1);

  QVBoxLayout* rightCol = nullptr;
  QWidget* right = Column(spl3_Main, rightCol);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Рамки"), right));
  LV3Frames = new QListWidget(right);
  LV3Frames->setObjectName(QStringLiteral("LV3Frames"));
  LV3Frames->setViewMode(QListView::IconMode);
  LV3Frames->setIconSize(QSize(FrameIconSize, FrameIconSize));
  LV3Frames->setResizeMode(QListView::Adjust);
  LV3Frames->setMovement(QListView::Static);
  LV3Frames->setWordWrap(true);
  rightCol->addWidget(LV3Frames, 2);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Подпись"), right));
  MemoScribe = new QPlainTextEdit(right);
  MemoScribe->setObjectName(QStringLiteral("MemoScribe"));
  MemoScribe->setReadOnly(true);  // the caption is edited by the caption panel
  rightCol->addWidget(MemoScribe, 1);

  spl3_Main->setStretchFactor(0, 0);
  spl3_Main->setStretchFactor(1, 1);
  spl3_Main->setStretchFactor(2, 0);
  spl3_Main->setSizes({280, 700, 260});

  tv3_Files->OnInternalDrop = [this, &shell](QTreeWidgetItem* t) { shell.RunCommand([this, t] { tv3_FilesDragDrop(t); }); };
  connect(tv3_Files, &QTreeWidget::itemSelectionChanged, this, [this, &shell] { shell.RunCommand([this] { tv3_FilesClick(); }); });
}

void TFramingTab::ClearView() {
  ImageVinSize->Bitmap.Delete();
  ImageVinSize->ClearLayers();
  ImageVinSize->Changed();
  MemoScribe->clear();
  fCtx.CurPhotoIndex = -1;
}

void TFramingTab::EnableFramingButtons() {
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
  // enabled here with the framing handlers.
}

void TFramingTab::tv3_FilesClick() {
  EnableFramingButtons();
  const int i = TPersonTrees::PersonIndex(CurrentProject ? tv3_Files->Selected() : nullptr);
  TalbPerson* p = CurrentProject ? CurrentProject->FileList().Get(i) : nullptr;
  fCtx.CurPhotoIndex = p ? i : -1;
  // Until the framing view is wired it shows the person's photo.
  ImageVinSize->ClearLayers();
  ImageVinSize->Bitmap.Delete();
  if (p) {
    TBitmap32 photo;
    if (p->GetBitmap(photo)) ImageVinSize->Bitmap = std::move(photo);
  }
  ImageVinSize->setVisible(true);
  ImageVinSize->Changed();
  const QSignalBlocker block(MemoScribe);
  if (p)
    MemoScribe->setPlainText(p->Scribe.join(u'\n'));
  else
    MemoScribe->clear();
}

void TFramingTab::tv3_FilesDragDrop(QTreeWidgetItem* target) {
  fCtx.Trees.DropSelected(tv3_Files, target, false);
  tv3_FilesClick();
}

void TFramingTab::sb3MoveUpClick() {
  fCtx.Trees.MovePerson(tv3_Files, true);
  tv3_FilesClick();
}

void TFramingTab::sb3MoveDownClick() {
  fCtx.Trees.MovePerson(tv3_Files, false);
  tv3_FilesClick();
}

void TFramingTab::sb3DeletePhotoClick() {
  if (fCtx.Trees.DeleteSelectedPhoto(tv3_Files)) tv3_FilesClick();
}

void TFramingTab::RotatePhoto(bool clockwise) {
  fCtx.Trees.RotatePhoto(tv3_Files, clockwise);
  tv3_FilesClick();
}

void TFramingTab::btn3_ZoomIncClick() {
  // The framing view's zoom comes with the framing view.
}

void TFramingTab::btn3_ZoomDecClick() {}

void TFramingTab::SetFramingScrollMode(bool on) { Framing_ScrollMode = on; }
