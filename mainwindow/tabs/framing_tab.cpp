/*
 * Builds and runs the framing tab, where the user picks a project person from a tree, sees that
 * person's photo in a scalable view with the chosen frame laid over it, drags or resizes the frame
 * and caption, and chooses another frame. tv3_FilesClick is the central path: it finds the
 * selected person, decodes the photo only as finely as the target scale needs, places the frame
 * layer from the stored or default crop, and rebuilds the caption layer and the selection band.
 * Band drags write back into the person's crop or text centre and mark the project changed. Most
 * other handlers change the person or the tree and then call tv3_FilesClick again to redraw. The
 * layer pointers fFrameLayer, fPastPhotoLayer, fCaptionLayer and fBand point into ImageVinSize's
 * layer list, and fPhoto's Kx/Ky factors convert between full-photo and view-bitmap coordinates.
 */
#include "mainwindow/duration_status.h"
#include "mainwindow/tabs/framing_tab.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/base/numeric.h"
#include "core/document/default_crop.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "editor/photo_editor.h"
#include "mainwindow/catalogue_widgets.h"
#include "mainwindow/detect_face_dialog.h"
#include "mainwindow/dialog_ui_services.h"
#include "mainwindow/frame_refit.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/page_frames.h"
#include "mainwindow/tabs/framing/caption_panel.h"
#include "mainwindow/tabs/framing/framing_geometry.h"
#include "mainwindow/tabs/tab_page.h"
#include "widgets/app_art.h"
#include "widgets/form_track.h"

namespace {

// A magnifier with a plus, a minus, or a frame inside (fit to the view).
QIcon ZoomIcon(int kind) {
  // Draws a 22x22 icon: kind 0 gives a square with a cross and corner ticks, a negative kind a
  // magnifier with a minus, and a positive kind adds the vertical bar that makes the minus a plus.
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 60, 90);
  if (kind == 0) {
    p.setPen(QPen(ink, 2));
    p.drawRect(3, 3, 16, 16);
    p.setPen(QPen(ink, 1.5));
    p.drawLine(7, 11, 15, 11);
    p.drawLine(11, 7, 11, 15);
    p.drawLine(7, 7, 9, 7);
    p.drawLine(13, 15, 15, 15);
    return QIcon(pm);
  }
  p.setPen(QPen(ink, 2));
  p.drawEllipse(QRectF(2.5, 2.5, 12, 12));
  p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(13, 13), QPointF(19.5, 19.5));
  p.setPen(QPen(ink, 1.8));
  p.drawLine(QPointF(5.5, 8.5), QPointF(11.5, 8.5));
  if (kind > 0) p.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 11.5));
  return QIcon(pm);
}

// Wraps a ZoomIcon in a flat, auto-raised tool button with the given tooltip, owned by parent.
QToolButton* ZoomButton(int kind, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(ZoomIcon(kind));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  b->setToolTip(hint);
  return b;
}

// The band's frame: white and black dashes on a clear ground.
const std::vector<TColor32> kBandStipple = {0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0xFF000000};
constexpr TColor32 kBandHandleFrame = 0xFF7F7F7F;
constexpr int kBandCursor = 112;  // the move cursor

}  // namespace

// EditPhoto starts as EditPersonPhoto; btn3_EditorClick calls through it. The whole page is built
// here, so every widget member exists once construction ends.
TFramingTab::TFramingTab(TMainContext& ctx, QWidget* window)
    : QObject(window), EditPhoto(EditPersonPhoto), fCtx(ctx) {
  BuildPage();
}

// Lays out three splitter columns: the person tree with its list buttons, the framing view with
// zoom and frame tools, and the right panel with frame and caption settings. It then wires the
// signals so that each handler runs through shell.RunCommand.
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
  // Both rotate buttons call the same handler with their own pointer as sender; sb3RotateCCWClick
  // compares it with sb3RotateCW to choose the direction.
  sb3RotateCW = MakeListButton(fCtx, int(TAppIcon::RotateCW), hintCW, [this] { sb3RotateCCWClick(sb3RotateCW); }, pnl3_Left);
  sb3RotateCCW = MakeListButton(fCtx, int(TAppIcon::RotateCCW), hintCCW, [this] { sb3RotateCCWClick(sb3RotateCCW); }, pnl3_Left);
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

  // The framing view with its tools.
  QVBoxLayout* midCol = nullptr;
  QWidget* mid = Column(spl3_Main, midCol);
  QLabel* midCaption = MakeCaptionPanel(QStringLiteral("Кадрирование"), mid);
  midCaption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  midCol->addWidget(midCaption);
  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(4, 2, 4, 2);
  btn3_ZoomDec = ZoomButton(-1, QStringLiteral("Уменьшить"), mid);
  btn3_ZoomDec->setObjectName(QStringLiteral("btn3_ZoomDec"));
  btn3_ZoomInc = ZoomButton(1, QStringLiteral("Увеличить"), mid);
  btn3_ZoomInc->setObjectName(QStringLiteral("btn3_ZoomInc"));
  btn3_OptimalScale = ZoomButton(0, QStringLiteral("Уместить на экран"), mid);
  btn3_OptimalScale->setObjectName(QStringLiteral("btn3_OptimalScale"));
  btn3_FrameReset = new QPushButton(QStringLiteral("Сброс рамки"), mid);
  btn3_FrameReset->setObjectName(QStringLiteral("btn3_FrameReset"));
  btn3_DetectFace = new QPushButton(QStringLiteral("Переопределить лицо"), mid);
  btn3_DetectFace->setObjectName(QStringLiteral("btn3_DetectFace"));
  btn3_Editor = new QPushButton(QStringLiteral("Редактировать фотографию"), mid);
  btn3_Editor->setObjectName(QStringLiteral("btn3_Editor"));
  for (QToolButton* b : {btn3_ZoomDec, btn3_ZoomInc, btn3_OptimalScale}) tools->addWidget(b);
  tools->addSpacing(12);
  for (QPushButton* b : {btn3_FrameReset, btn3_DetectFace, btn3_Editor}) tools->addWidget(b);
  tools->addStretch(1);
  midCol->addLayout(tools);
  ImageVinSize = ShrinkingView(QStringLiteral("ImageVinSize"), QColor(0xE4, 0xE8, 0xED), mid);
  ImageVinSize->setAcceptDrops(true);
  // The tab filters the view's drag and drop events in eventFilter, so only frames dragged from
  // LV3Frames are accepted.
  ImageVinSize->installEventFilter(this);
  midCol->addWidget(ImageVinSize, 1);
  midCol->addStretch(0);  // holds the column's place while the view is hidden

  spl3_Main->addWidget(BuildRightPanel());
  // Only the middle column stretches when the window resizes; the side columns keep their widths,
  // which start at 260 and 340.
  spl3_Main->setStretchFactor(0, 0);
  spl3_Main->setStretchFactor(1, 1);
  spl3_Main->setStretchFactor(2, 0);
  spl3_Main->setSizes({260, 720, 340});

  // Turns a handler into a slot that hands it to shell.RunCommand instead of calling it directly.
  auto run = [&shell](std::function<void()> f) { return [&shell, f] { shell.RunCommand(f); }; };
  tv3_Files->AcceptsSource = [this](QObject* source) { return tv3_FilesDragOver(source); };
  // currentItemChanged passes the item being left, so tv3_FilesChanging can refresh that item's
  // state icon.
  tv3_Files->OnInternalDrop = [this, &shell](QTreeWidgetItem* t) { shell.RunCommand([this, t] { tv3_FilesDragDrop(t); }); };
  connect(tv3_Files, &QTreeWidget::currentItemChanged, this,
          [this, &shell](QTreeWidgetItem*, QTreeWidgetItem* previous) {
            shell.RunCommand([this, previous] { tv3_FilesChanging(previous); });
          });
  connect(tv3_Files, &QTreeWidget::itemSelectionChanged, this, run([this] { tv3_FilesChange(); }));
  connect(btn3_ZoomDec, &QToolButton::clicked, this, run([this] { btn3_ZoomDecClick(); }));
  connect(btn3_ZoomInc, &QToolButton::clicked, this, run([this] { btn3_ZoomIncClick(); }));
  connect(btn3_OptimalScale, &QToolButton::clicked, this, run([this] { btn3_OptimalScaleClick(); }));
  connect(btn3_FrameReset, &QPushButton::clicked, this, run([this] { btn3_FrameResetClick(); }));
  connect(btn3_DetectFace, &QPushButton::clicked, this, run([this] { btn3_DetectFaceClick(); }));
  connect(btn3_Editor, &QPushButton::clicked, this, run([this] { btn3_EditorClick(); }));
  connect(LV3Frames, &QListWidget::itemDoubleClicked, this, run([this] { LV3FramesDblClick(); }));
  connect(CB3UseDefFrame, &QCheckBox::clicked, this, run([this] { CB3UseDefFrameClick(); }));
  connect(ImageVinSize, &TImgView32::mouseDown, this,
          [this, &shell](const TLayerMouseEvent& e) { shell.RunCommand([this, &e] { ViewMouseDown(e); }); });
  // With no project or selection yet, this disables every list and framing button.
  EnableFramingButtons();
}

// The right panel stays hidden until tv3_FilesClick finds a selected person. Its horizontal scroll
// bar is always off, so the contents fit the panel's width.
QWidget* TFramingTab::BuildRightPanel() {
  pnl3_Right = new QScrollArea(spl3_Main);
  pnl3_Right->setObjectName(QStringLiteral("pnl3_Right"));
  pnl3_Right->setWidgetResizable(true);
  pnl3_Right->setFrameShape(QFrame::NoFrame);
  pnl3_Right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(MakeCaptionPanel(QStringLiteral("Рамка"), inner));
  CB3UseDefFrame = new QCheckBox(QStringLiteral("Рамка по умолчанию"), inner);
  CB3UseDefFrame->setObjectName(QStringLiteral("CB3UseDefFrame"));
  auto* box = new QVBoxLayout;
  box->setContentsMargins(6, 4, 6, 4);
  box->addWidget(CB3UseDefFrame);
  LV3Frames = new QListWidget(inner);
  LV3Frames->setObjectName(QStringLiteral("LV3Frames"));
  LV3Frames->setViewMode(QListView::IconMode);
  LV3Frames->setIconSize(QSize(FrameIconSize, FrameIconSize));
  LV3Frames->setResizeMode(QListView::Adjust);
  LV3Frames->setMovement(QListView::Static);
  LV3Frames->setWordWrap(true);
  LV3Frames->setMinimumHeight(170);
  LV3Frames->setToolTip(DisplayText(QStringLiteral("Вид рамки\r\n(Применить рамку - Двойной щелчок)")));
  box->addWidget(LV3Frames, 1);
  col->addLayout(box, 1);
  col->addWidget(MakeCaptionPanel(QStringLiteral("Подпись"), inner));
  CaptionPanel = new TCaptionPanel(fCtx, *this, inner);
  col->addWidget(CaptionPanel);
  pnl3_Right->setWidget(inner);
  pnl3_Right->setMinimumWidth(300);
  pnl3_Right->hide();
  return pnl3_Right;
}

// ---- Helpers ----

TalbPerson* TFramingTab::SelectedPerson() const {
  // Returns nullptr when there is no project or the selected node maps to no person in the file
  // list.
  if (!CurrentProject) return nullptr;
  return CurrentProject->FileList().Get(TPersonTrees::PersonIndex(tv3_Files->Selected()));
}

int TFramingTab::SelectedPersonIndex() const {
  // Returns -1 whenever SelectedPerson finds no person, so callers can use the pair together.
  return SelectedPerson() ? TPersonTrees::PersonIndex(tv3_Files->Selected()) : -1;
}

QString TFramingTab::ShownFrameName(const TalbPerson& p) const {
  // Without a project this falls back to the person's own FileFrame name.
  return CurrentProject ? PersonFrameName(*CurrentProject, p) : p.FileFrame;
}

void TFramingTab::PersonChanged(int index, int state) {
  // Needs CurrentProject to be set; it marks the project changed and logs a photo change event for
  // the person at index.
  CurrentProject->SetChanged(true);
  CurrentProject->ChangesList().AddEvent(index, ggPhoto, static_cast<TChangeState>(state));
}

QRectF TFramingTab::PhotoToView(const QRectF& r) const {
  // Multiplies full-photo coordinates by fPhoto's factors to get view-bitmap coordinates; with Kx
  // = 0.5, a frame left edge at 800 becomes 400.
  return QRectF(QPointF(r.left() * fPhoto.Kx, r.top() * fPhoto.Ky), QPointF(r.right() * fPhoto.Kx, r.bottom() * fPhoto.Ky));
}

QRectF TFramingTab::ViewToPhoto(const QRectF& r) const {
  // The inverse of PhotoToView; it divides by Kx and Ky, so both must be nonzero.
  return QRectF(QPointF(r.left() / fPhoto.Kx, r.top() / fPhoto.Ky), QPointF(r.right() / fPhoto.Kx, r.bottom() / fPhoto.Ky));
}

// The view's scale is relative to the possibly reduced bitmap. Multiplying by Kx gives screen
// pixels per full-photo pixel: a view scale of 1.6 on a half-size decode (Kx 0.5) is a photo scale
// of 0.8.
double TFramingTab::PhotoScale() const { return ImageVinSize->Scale() * fPhoto.Kx; }

QSizeF TFramingTab::ViewSize() const {
  // The whole view, whatever scroll bars the scale before showed.
  return QSizeF(ImageVinSize->size());
}

QRectF TFramingTab::FrameRectInPhoto() const {
  // Returns an empty rect when there is no frame layer or it is hidden; btn3_OptimalScaleClick
  // relies on that.
  if (!fFrameLayer || !fFrameLayer->Visible) return {};
  return ViewToPhoto(fFrameLayer->Location);
}

void TFramingTab::HideFrameLayers() {
  // Hides the frame, past-photo and caption layers and drops the mask. With the mask gone,
  // PaintPastPhoto and PaintFrameShading draw nothing even if called.
  SetSelection(nullptr);
  if (fFrameLayer) {
    fFrameLayer->Visible = false;
    fFrameLayer->MouseEvents = false;
    fFrameLayer->OnPaint = nullptr;
  }
  if (fPastPhotoLayer) fPastPhotoLayer->Visible = false;
  if (fCaptionLayer) {
    fCaptionLayer->Visible = false;
    fCaptionLayer->MouseEvents = false;
  }
  CurrentMaskBMP.Delete();
  ImageVinSize->update();
}

bool TFramingTab::PhotoShownAt(const TalbPerson& p, double photoScale) const {
  // True only when the view holds a bitmap and fPhoto already matches the person at the requested
  // scale, clamped to 0..1.
  return !ImageVinSize->Bitmap.Empty() && FramingPhotoCurrent(p, std::clamp(photoScale, 0.0, 1.0), fPhoto);
}

// Puts a freshly decoded photo into the view. When loading failed it clears both fPhoto and the
// view bitmap and returns false.
bool TFramingTab::ShowPhoto(const TalbPerson& p, TFramingPhoto&& next, bool loaded) {
  if (!loaded) {
    fPhoto.Clear();
    ImageVinSize->Bitmap.Delete();
    ImageVinSize->Changed();
    return false;
  }
  // The same photo shown more finely keeps its layers where they lie on it.
  const bool samePhoto = !fPhoto.Source.isEmpty() && fPhoto.Source.constData() == p.JPEGBuf.constData() &&
                         fPhoto.Angle == p.AngleOfSrcFile() && !ImageVinSize->Bitmap.Empty();
  const TFramingPhoto old = fPhoto;
  const QSize vp = ImageVinSize->ViewportSize();
  // The point of the reduced bitmap at the viewport's centre, kept so the view can be recentred on
  // it after the swap.
  const QPointF centre = ImageVinSize->ControlToBitmap(QPointF(vp.width() / 2.0, vp.height() / 2.0));
  ImageVinSize->Bitmap = std::move(next.Bitmap);
  // The bitmap now lives only in the view; fPhoto keeps the factors and the source.
  next.Bitmap = TBitmap32();
  fPhoto = std::move(next);
  if (samePhoto) {
    // fx is the growth of the decode. Going from Kx 0.25 to 0.5 gives fx = 2: the layer rects
    // double, the view scale halves and the centre point doubles, so nothing moves on screen.
    const double fx = fPhoto.Kx / old.Kx, fy = fPhoto.Ky / old.Ky;
    auto remap = [fx, fy](const QRectF& r) {
      return QRectF(QPointF(r.left() * fx, r.top() * fy), QPointF(r.right() * fx, r.bottom() * fy));
    };
    for (TPositionedLayer* l : {static_cast<TPositionedLayer*>(fFrameLayer), static_cast<TPositionedLayer*>(fCaptionLayer)})
      if (l) l->Location = remap(l->Location);
    // The band follows its child layer's new location, so it does not stay at the old coordinates.
    if (fBand && fBand->ChildLayer()) fBand->Location = fBand->ChildLayer()->Location;
    ImageVinSize->SetScale(ImageVinSize->Scale() / fx);
    ImageVinSize->ScrollToCenter(QPointF(centre.x() * fx, centre.y() * fy));
  }
  ImageVinSize->Changed();
  return true;
}

bool TFramingTab::EnsurePhotoResolution(TalbPerson& p, double photoScale) {
  // Decodes again only when the current bitmap is not fine enough for photoScale. Scales above 1
  // are clamped to a full decode.
  if (PhotoShownAt(p, photoScale)) return true;
  TFramingPhoto next;
  const bool loaded = LoadFramingPhoto(p, std::clamp(photoScale, 0.0, 1.0), next);
  return ShowPhoto(p, std::move(next), loaded);
}

void TFramingTab::SetPhotoScale(double photoScale) {
  // Rejects zero, negative and NaN scales.
  if (!(photoScale > 0)) return;
  if (TalbPerson* p = SelectedPerson(); p && !ImageVinSize->Bitmap.Empty()) EnsurePhotoResolution(*p, photoScale);
  // The view scale is set relative to fPhoto as it stands after any redecode, so Kx must reflect
  // the new bitmap.
  ImageVinSize->SetScale(photoScale / fPhoto.Kx);
}

// Computes the frame's place on the full photo. First it tries PersonDefaultCrop, using the
// frame's face placement and its print-size window, or kWholeFrameWindow when the frame is not in
// the cache. When that fails it falls back to DefaultFrameRect for the frame size on the photo.
QRectF TFramingTab::DefaultCropRect(TalbPerson& p, QSize photo, int frameW, int frameH) const {
  TFacePlacement placement = kNeutralFacePlacement;
  TCacheFrames frames(fCtx.FrameCache, &fCtx.Catalogue);
  frames.GetFacePlacement(ShownFrameName(p), placement);
  const TAlboFrame* frame = frames.GetFrame(ShownFrameName(p), TPageFrameSize::Print);
  QPoint lt, rb;
  // The crop's aspect comes from the person's millimetre size and the frame picture's width and
  // height.
  const double aspect = CropAspect(p.Width_mm(), p.Height_mm(), frameW, frameH);
  if (PersonDefaultCrop(p, aspect, placement, frame ? frame->Window : kWholeFrameWindow, lt, rb))
    return RectOfCrop(lt, rb);
  return DefaultFrameRect(photo.width(), photo.height(), frameW, frameH);
}

// ---- What the window and the other tabs call ----

void TFramingTab::ClearView() {
  // Empties the view entirely. The layer pointers are reset so none still names a layer cleared
  // from the view, and CurPhotoIndex is set to -1 to mark that no person is shown.
  SetSelection(nullptr);
  ImageVinSize->ClearLayers();
  fFrameLayer = nullptr;
  fPastPhotoLayer = nullptr;
  fCaptionLayer = nullptr;
  fBand = nullptr;
  fSelection = nullptr;
  CurrentMaskBMP.Delete();
  fPhoto.Clear();
  ImageVinSize->Bitmap.Delete();
  ImageVinSize->Changed();
  CaptionPanel->Clear();
  fCtx.CurPhotoIndex = -1;
}

void TFramingTab::EnableFramingButtons() {
  // A person node is any selected node that is not the root. Its position among its siblings
  // decides the move buttons: with three children, the first has pos 0, so up is off and down is
  // on.
  const QTreeWidgetItem* node = CurrentProject ? tv3_Files->Selected() : nullptr;
  const bool person = node && !TPersonTreeView::IsRoot(node);
  const QTreeWidgetItem* parent = person ? node->parent() : nullptr;
  const int pos = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) : -1;
  sb3MoveUp->setEnabled(person && pos > 0);
  // When person is false, the && stops before parent is used, so a null parent is never touched.
  sb3MoveDown->setEnabled(person && pos + 1 < parent->childCount());
  sb3DeletePhoto->setEnabled(person);
  sb3RotateCW->setEnabled(person);
  sb3RotateCCW->setEnabled(person);
  for (QWidget* w : {static_cast<QWidget*>(btn3_ZoomDec), static_cast<QWidget*>(btn3_ZoomInc),
                     static_cast<QWidget*>(btn3_OptimalScale), static_cast<QWidget*>(btn3_FrameReset)})
    w->setEnabled(person);
  btn3_DetectFace->setEnabled(person);
  btn3_Editor->setEnabled(person);
}

void TFramingTab::btn3_ZoomIncClick() {
  if (ImageVinSize->Bitmap.Empty()) return;
  const double s = PhotoScale();
  // At the step limits ZoomInStep returns the same scale, and nothing is redone.
  const double n = ZoomInStep(s);
  if (n != s) SetPhotoScale(n);
}

void TFramingTab::btn3_ZoomDecClick() {
  if (ImageVinSize->Bitmap.Empty()) return;
  const double s = PhotoScale();
  const double n = ZoomOutStep(s);
  if (n != s) SetPhotoScale(n);
}

void TFramingTab::btn3_OptimalScaleClick() {
  // Fits the frame, not the whole photo, into the view.
  if (!fFrameLayer || !fFrameLayer->Visible || ImageVinSize->Bitmap.Empty()) return;
  const QRectF loc = FrameRectInPhoto();
  const int w = Round(loc.width()), h = Round(loc.height());
  if (w == 0 || h == 0) return;
  const double s = FitScale(ViewSize(), QSizeF(fPhoto.FullSize), QSizeF(std::abs(w), std::abs(h)));
  // Shows the fitted frame at four fifths of the fitting scale so a margin stays around it; a fit
  // of 0.5 becomes 0.4.
  if (s > 0) SetPhotoScale(s / 1.25);
}

void TFramingTab::SetFramingScrollMode(bool on) { Framing_ScrollMode = on; }

// ---- The person tree ----

void TFramingTab::tv3_FilesClick() {
  // Redraws everything for the selected person. Other handlers call this after changing a person,
  // the tree or a frame.
  EnableFramingButtons();
  QTreeWidgetItem* node = CurrentProject ? tv3_Files->Selected() : nullptr;
  const int index = TPersonTrees::PersonIndex(node);
  TalbPerson* p = CurrentProject ? CurrentProject->FileList().Get(index) : nullptr;
  // No person selected: the photo, layers and right panel are hidden, and CurPhotoIndex becomes
  // -1.
  if (!p) {
    HideFrameLayers();
    fPhoto.Clear();
    ImageVinSize->Bitmap.Delete();
    ImageVinSize->Changed();
    ImageVinSize->hide();
    pnl3_Right->hide();
    fCtx.CurPhotoIndex = -1;
    return;
  }
  pnl3_Right->show();
  if (tv3_Files->topLevelItemCount() > 0) ImageVinSize->show();
  QElapsedTimer timer;
  timer.start();
  {
    // FramingViewLoading stays set until this block ends. While it is set, CB3UseDefFrameClick
    // below only toggles the frame list and does not reassign the frame.
    TFlagGuard loading(fCtx.FramingViewLoading);
    TBusyCursor busy;
    SetSelection(nullptr);

    // The frame the person shows, at one fifth of its size; none when it
    // cannot be had (then the photo shows alone).
    const TAlboFrame* small = nullptr;
    // The scaled frame in slot 0 is used only when the cache reports index 0 for the shown frame's
    // name. Otherwise small stays null, and the photo is shown without a frame.
    if (fCtx.FrameCache.GetFrameIndex(ShownFrameName(*p), -1) == 0) small = fCtx.FrameCache.UsingFrameScaled(0);
    TBitmap32 picture, maskBmp;
    if (small && !small->Frame.Empty()) BuildFrameLayerPicture(*small, *p, picture, maskBmp);

    // The photo's own size: from its header, or by decoding it whole.
    QSize full;
    bool have = true;
    // When the header gives no size, the photo is decoded in full once to learn it; a failed
    // decode leaves full empty and have false.
    if (!FramingPhotoSize(*p, full)) {
      have = EnsurePhotoResolution(*p, 1.0);
      full = have ? fPhoto.FullSize : QSize();
    }

    // The frame's place on the photo: the crop, or the frame's size centred.
    QRectF loc;
    // A frame place is computed only with a photo, a frame picture and a known size. A crop the
    // user defined wins over the default placement.
    if (have && !picture.Empty() && !full.isEmpty())
      loc = p->CropDefined() ? RectOfCrop(p->FrameLeftTop, p->FrameRightBottom)
                             : DefaultCropRect(*p, full, picture.Width(), picture.Height());
    // The scale that shows the photo and the frame, a little smaller; the
    // photo is decoded as finely as that needs.
    const QSizeF vp = ViewSize();
    double photoScale = 0;
    if (!loc.isEmpty()) {
      // The same fit as btn3_OptimalScaleClick, with the 1.25 margin below.
      const double s = FitScale(vp, QSizeF(full), QSizeF(std::abs(Round(loc.width())), std::abs(Round(loc.height()))));
      photoScale = s / 1.25;
    }
    // With no frame place, the current photo scale is kept in Scale mode; in any other mode the
    // whole photo is fitted.
    if (!(photoScale > 0) && !full.isEmpty())
      photoScale = ImageVinSize->ScaleMode == TScaleMode::Scale ? PhotoScale() : FitScale(vp, QSizeF(full), QSizeF(full));
    // The photo and the caption do not depend on each other: both are made at
    // once, on two cores, and shown here.
    const double need = std::clamp(photoScale > 0 ? photoScale : 1.0, 0.0, 1.0);
    const bool decode = have && !PhotoShownAt(*p, need);
    // A caption is rendered only when there is a frame place and a mask, because ShowCaptionLayer
    // is reached only in the masked branch.
    const bool captioned = have && !loc.isEmpty() && !maskBmp.Empty();
    TFramingLoad made;
    LoadPhotoAndCaption(*p, need, decode, captioned, picture.Width(), LevelFrameWidthMm(*p), CaptionQuality(), made);
    // Shows the photo decoded in LoadPhotoAndCaption only when a decode was asked for; otherwise
    // the bitmap already in the view is kept.
    if (decode) have = ShowPhoto(*p, std::move(made.Photo), made.PhotoLoaded);

    if (!have || loc.isEmpty()) {
      HideFrameLayers();
    } else {
      try {
        // The frame layer is made once and inserted at index 0. The past-photo layer is then
        // inserted at the frame layer's index, ahead of it in the list.
        if (!fFrameLayer) fFrameLayer = ImageVinSize->Layers.Insert<TBitmapLayer>(0);
        if (!fPastPhotoLayer) {
          fPastPhotoLayer = ImageVinSize->Layers.Insert<TPaintLayer>(ImageVinSize->Layers.IndexOf(fFrameLayer));
          fPastPhotoLayer->OnPaint = [this](TPaintContext& ctx) { PaintPastPhoto(ctx); };
        }
        fPastPhotoLayer->Visible = true;
        fFrameLayer->Bitmap = std::move(picture);
        fFrameLayer->Scaled = true;
        fFrameLayer->Visible = true;
        fFrameLayer->Location = PhotoToView(loc);
        fFrameLayer->Changed();
        CurrentMaskBMP = std::move(maskBmp);
        const bool masked = !CurrentMaskBMP.Empty();
        // Only a masked frame takes mouse presses, so only a masked frame can be selected and
        // dragged.
        fFrameLayer->MouseEvents = masked;
        if (masked) {
          fFrameLayer->OnPaint = [this](TPaintContext& ctx) { PaintFrameShading(ctx); };
          ShowCaptionLayer(std::move(made.Caption), made.CaptionMade);
        } else {
          // A frame without a mask is shown as it is: no shading, no caption, no band.
          fFrameLayer->OnPaint = nullptr;
          if (fCaptionLayer) fCaptionLayer->Visible = false;
        }
      } catch (const std::exception&) {
        // What was built so far is shown.
      }
      // The band is put on the frame only when a mask exists, even after a partial build.
      if (!CurrentMaskBMP.Empty()) SetSelection(fFrameLayer);
    }
    CaptionPanel->ShowCaption(p);
    fCtx.CurPhotoIndex = index;
    // Applies the scale chosen above, after ShowPhoto may have changed Kx.
    if (have && photoScale > 0) ImageVinSize->SetScale(photoScale / fPhoto.Kx);

    {
      // The check state is set without emitting clicked; CB3UseDefFrameClick is then called
      // directly to show or hide the frame list.
      const QSignalBlocker block(CB3UseDefFrame);
      CB3UseDefFrame->setChecked(p->isDefFileFrame);
    }
    CB3UseDefFrameClick();
    CaptionPanel->FillFontPanel_Tab3();
  }
  ImageVinSize->show();
  ImageVinSize->update();
  // Shows the elapsed milliseconds of the whole load in the status bar.
  fCtx.Shell.ShowStatus(DurationStatus(timer.elapsed()));
}

void TFramingTab::tv3_FilesChange() { tv3_FilesClick(); }

// Runs for the node being left. It sets that node's state icon to 2 when its person has a crop and
// to 1 otherwise, does the same for that person's node in tv1_Files, and repaints the tree.
void TFramingTab::tv3_FilesChanging(QTreeWidgetItem* node) {
  if (!CurrentProject || !node || TPersonTreeView::IsRoot(node)) return;
  const int i = TPersonTreeView::ImageIndex(node);
  const TalbPerson* p = CurrentProject->FileList().Get(i);
  if (!p) return;
  const int state = p->CropDefined() ? 2 : 1;
  TPersonTreeView::SetStateIndex(node, state);
  if (QTreeWidgetItem* other = fCtx.Trees.NodeOfPerson(fCtx.Trees.tv1_Files, i))
    TPersonTreeView::SetStateIndex(other, state);
  tv3_Files->viewport()->update();
}

void TFramingTab::tv3_FilesDragDrop(QTreeWidgetItem* target) {
  // Moves the selected nodes onto the drop target, then redraws for the new selection.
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
  // Redraws only when a photo was actually deleted.
  if (fCtx.Trees.DeleteSelectedPhoto(tv3_Files)) tv3_FilesClick();
}

void TFramingTab::tv3_FilesKeyUp(int key) {
  if (key == Qt::Key_Delete) sb3DeletePhotoClick();
}

void TFramingTab::sb3RotateCCWClick(const QToolButton* sender) {
  if (!sender) return;
  // true means clockwise, chosen by which button sent the click.
  fCtx.Trees.RotatePhoto(tv3_Files, sender == sb3RotateCW);
  tv3_FilesClick();
}

// ---- The frame ----

void TFramingTab::LV3FramesDblClick() {
  // Applies the list's current frame to the selected person and turns off the default-frame flag.
  TalbPerson* p = SelectedPerson();
  const QListWidgetItem* item = LV3Frames->currentItem();
  if (!p || !item) return;
  const TFrameCatalogue& cat = fCtx.Catalogue;
  const int chosen = item->data(kFrameIndexRole).toInt();
  // The frame index is read from the item's kFrameIndexRole data and checked against the
  // catalogue's frame count.
  if (chosen < 0 || chosen >= cat.FrameCount()) return;
  const int index = SelectedPersonIndex();
  // The frame left behind is the one the person showed.
  const int old = cat.FrameIndexOf(ShownFrameName(*p));
  p->isDefFileFrame = false;
  double tcx = p->TextCenterX, tcy = p->TextCenterY;
  // When both text centre coordinates equal -2, the chosen frame's text coordinate from the
  // catalogue is used instead.
  if (tcx == -2 && tcy == -2) {
    const double* v = cat.AllFramesTextCoord().GetVertex(chosen);
    tcx = v[0];
    tcy = v[1];
  }
  p->SetFileFrame(cat.AllFrames()[chosen], tcx, tcy);
  // The crop is refitted from the old frame to the new one only when the old frame is in the
  // catalogue.
  if (old >= 0) RefitCropToFrame(*CurrentProject, cat, index, chosen, old);
  PersonChanged(index, csAll);
  tv3_FilesClick();
}

void TFramingTab::CB3UseDefFrameClick() {
  // The frame list is shown only while the default-frame box is unchecked; this runs even during
  // loading.
  LV3Frames->setVisible(!CB3UseDefFrame->isChecked());
  if (fCtx.FramingViewLoading || !CB3UseDefFrame->isChecked()) return;
  TalbPerson* p = SelectedPerson();
  if (!p) return;
  const TFrameCatalogue& cat = fCtx.Catalogue;
  const int index = SelectedPersonIndex();
  // The frame left behind is the one shown (the box may have been unchecked
  // while the person kept its default frame).
  const int old = cat.FrameIndexOf(ShownFrameName(*p));
  // The default frame depends on the person's level: level 0 uses DefFileFrame0 and any other
  // level DefFileFrame1. An unknown name falls back to frame 0.
  int def = cat.FrameIndexOf(p->Level() == 0 ? CurrentProject->DefFileFrame0() : CurrentProject->DefFileFrame1());
  if (def < 0) def = 0;
  // When the catalogue is empty, the frame is left as it is, but the person is still flagged as
  // using the default.
  if (def < cat.FrameCount()) p->SetFileFrame(cat.AllFrames()[def], p->TextCenterX, p->TextCenterY);
  p->isDefFileFrame = true;
  if (old >= 0) RefitCropToFrame(*CurrentProject, cat, index, def, old);
  PersonChanged(index, csAll);
  tv3_FilesClick();
}

void TFramingTab::btn3_FrameResetClick() {
  TalbPerson* p = SelectedPerson();
  if (!p || !fFrameLayer || !fFrameLayer->Visible || ImageVinSize->Bitmap.Empty()) return;
  // Keeps the default-frame checkbox from reassigning the frame while the layers are rearranged.
  TFlagGuard loading(fCtx.FramingViewLoading);
  SetSelection(nullptr);
  // The frame's size as loading places it: its picture at one fifth.
  const int w = fFrameLayer->Bitmap.Width(), h = fFrameLayer->Bitmap.Height();
  if (w <= 0 || h <= 0) {
    HideFrameLayers();
    return;
  }
  const QSize full = fPhoto.FullSize;
  // The crop is not changed here; only the frame layer is moved to the default place.
  const QRectF place = DefaultCropRect(*p, full, w, h);
  fFrameLayer->SetLocation(PhotoToView(place));
  PlaceCaptionLayer();
  if (fFrameLayer->MouseEvents) SetSelection(fFrameLayer);
  // Fits the default place into the view without the 1.25 margin used on loading.
  const double s = FitScale(ViewSize(), QSizeF(full), place.size());
  if (s > 0) SetPhotoScale(s);
}

void TFramingTab::btn3_DetectFaceClick() {
  // Works on the person shown in the view (CurPhotoIndex), not on the tree selection.
  if (!CurrentProject || !CurrentProject->FileList().Valid(fCtx.CurPhotoIndex)) return;
  const int index = fCtx.CurPhotoIndex;
  TalbPerson* p = CurrentProject->FileList().Get(index);
  const TFloatRect before = p->HeadRect();
  TformDetectFace dlg(fCtx.Shell.Window());
  dlg.ImageIndex = index;
  fCtx.Shell.RunModal(&dlg);
  // The person is fetched again after the modal dialog rather than relying on the earlier pointer;
  // without a project, nothing more is done.
  p = CurrentProject ? CurrentProject->FileList().Get(index) : nullptr;
  if (!p) return;
  const TFloatRect& after = p->HeadRect();
  // An unchanged head rectangle, compared field by field, means there is nothing to redo.
  if (after.Left == before.Left && after.Top == before.Top && after.Right == before.Right &&
      after.Bottom == before.Bottom)
    return;
  // The icons are cut around the head area.
  if (!ImageVinSize->Bitmap.Empty()) fCtx.Trees.ReloadIcons(index, ImageVinSize->Bitmap);
  // A portrait not framed by hand is framed from its head: the page and the
  // view follow the new area. A crop set by hand stays as it is.
  if (!p->CropDefined()) {
    PersonChanged(index, csAll);
    tv3_FilesClick();
  }
}

void TFramingTab::btn3_EditorClick() {
  TalbPerson* p = SelectedPerson();
  // Needs a shown photo. A failed or throwing GetBitmap ends the click without opening the editor.
  if (!p || ImageVinSize->Bitmap.Empty()) return;
  const int index = SelectedPersonIndex();
  // The editor works on the photo as shown, at its own resolution (the view
  // may hold a reduced copy).
  TBitmap32 shown;
  {
    TBusyCursor busy;
    try {
      if (!p->GetBitmap(shown) || shown.Empty()) return;
    } catch (const std::exception&) {
      return;
    }
  }
  TBitmap32 edited;
  if (!EditPhoto(fCtx.Shell.Window(), *CurrentProject, index, shown, &edited)) return;
  // The person's photo, icons, crop, change flag and redraw event are the
  // hand-over's; the view and the trees show the new picture.
  fCtx.Trees.ReloadIcons(index, edited);
  // Clearing the cached photo makes tv3_FilesClick decode the edited picture instead of keeping
  // the old bitmap.
  fPhoto.Clear();
  ImageVinSize->Bitmap.Delete();
  tv3_FilesClick();
}

// ---- Layers, band and shading ----

void TFramingTab::SetSelection(TPositionedLayer* layer) {
  // A call with the layer already selected, including nullptr when nothing is selected, only
  // clears fSelection and returns.
  if (layer == fSelection) {
    fSelection = nullptr;
    return;
  }
  if (fBand) {
    fBand->SetChildLayer(nullptr);
    fBand->Visible = false;
    fBand->MouseEvents = false;
    ImageVinSize->update();
  }
  fSelection = layer;
  if (!layer) return;
  // The band is created once and reused; later selections bring it to the front so it stays above
  // the caption layer.
  if (!fBand) {
    fBand = ImageVinSize->Layers.Add<TRubberbandLayer>();
    fBand->MinWidth = fBand->MinHeight = 5;
  } else {
    fBand->BringToFront();
  }
  fBand->SetChildLayer(layer);
  fBand->Visible = true;
  fBand->MouseEvents = true;
  fBand->HandleSize = 4;
  fBand->HandleFrame = kBandHandleFrame;
  fBand->FrameStipple = kBandStipple;
  fBand->Cursor = TwCursor(kBandCursor);
  // The frame can be moved and resized from every handle. The caption only has centre and frame
  // handles, so it can only be moved.
  if (layer == fFrameLayer) {
    fBand->Handles = TRBHandle::Center | TRBHandle::Sides | TRBHandle::Corners | TRBHandle::Frame;
    fBand->OnResizing = [this](const QRectF& o, QRectF& n, TRBDragState s, Qt::KeyboardModifiers m) {
      fCtx.Shell.RunCommand([&] { FrameBandResizing(o, n, s, m); });
    };
  } else {
    fBand->Handles = TRBHandle::Center | TRBHandle::Frame;
    fBand->OnResizing = [this](const QRectF& o, QRectF& n, TRBDragState s, Qt::KeyboardModifiers m) {
      fCtx.Shell.RunCommand([&] { CaptionBandResizing(o, n, s, m); });
    };
  }
  ImageVinSize->update();
}

void TFramingTab::ViewMouseDown(const TLayerMouseEvent& e) {
  // Only left presses on a layer are handled; presses on the band go to BandMouseDown and the rest
  // to LayerMouseDown.
  if (e.Button != Qt::LeftButton || !e.Layer) return;
  if (e.Layer == fBand)
    BandMouseDown(e);
  else
    LayerMouseDown(e);
}

void TFramingTab::BandMouseDown(const TLayerMouseEvent& e) {
  // Alt lets go of the layer, so that the one under it can be pressed.
  if (e.Modifiers & Qt::AltModifier) SetSelection(nullptr);
}

void TFramingTab::LayerMouseDown(const TLayerMouseEvent& e) {
  // Only the frame and caption layers can be selected; the past-photo layer and others are
  // ignored.
  if (e.Layer == fFrameLayer || e.Layer == fCaptionLayer) SetSelection(static_cast<TPositionedLayer*>(e.Layer));
}

// Called during a band drag on the frame. The proposed rect n is converted to photo coordinates,
// constrained by FrameBandRect and written back in view coordinates, and the result is stored as
// the person's crop.
void TFramingTab::FrameBandResizing(const QRectF& o, QRectF& n, TRBDragState state, Qt::KeyboardModifiers shift) {
  TalbPerson* p = SelectedPerson();
  if (!p || fPhoto.Kx <= 0 || fPhoto.Ky <= 0) return;
  // Ctrl or Shift makes FrameBandRect treat the drag as anchored.
  const bool anchored = shift & (Qt::ControlModifier | Qt::ShiftModifier);
  const QRectF placed = FrameBandRect(ViewToPhoto(o), ViewToPhoto(n), state == TRBDragState::Move, anchored);
  n = PhotoToView(placed);
  CropOfRect(placed, p->FrameLeftTop, p->FrameRightBottom);
  // On a vignette of 4 : 5 the crop is stored as reading the project gives it
  // back, which may take its top or bottom a pixel from where the drag put
  // it: the frame shows the crop stored, as the page draws it and as the view
  // shows it when the person is chosen again.
  if (FitCropForVignette(p->FrameLeftTop, p->FrameRightBottom, CropAspect(p->Width_mm(), p->Height_mm(), 0, 0)))
    n = PhotoToView(RectOfCrop(p->FrameLeftTop, p->FrameRightBottom));
  // The caption goes with the frame.
  if (fCaptionLayer && fCaptionLayer->Visible && fFrameLayer) {
    fCaptionLayer->SetLocation(CaptionRect(n, fFrameLayer->Bitmap.Width(),
                                           QSize(fCaptionLayer->Bitmap.Width(), fCaptionLayer->Bitmap.Height()),
                                           p->TextCenterX, p->TextCenterY));
  }
  // Clearing Sized and logging the change marks the person as needing its page redone.
  p->Sized = false;
  PersonChanged(SelectedPersonIndex(), csAll);
}

void TFramingTab::CaptionBandResizing(const QRectF&, QRectF& n, TRBDragState state, Qt::KeyboardModifiers) {
  TalbPerson* p = SelectedPerson();
  // Only a move of the caption is handled. The new centre is computed relative to the frame layer
  // and stored as the person's text centre.
  if (!p || state != TRBDragState::Move || !fFrameLayer || !fCaptionLayer) return;
  double tcx = 0, tcy = 0;
  if (!CaptionCentreOfRect(fFrameLayer->Location, fFrameLayer->Bitmap.Width(),
                           QSize(fCaptionLayer->Bitmap.Width(), fCaptionLayer->Bitmap.Height()), n, tcx, tcy))
    return;
  p->TextCenterX = tcx;
  p->TextCenterY = tcy;
  PersonChanged(SelectedPersonIndex(), csAll);
}

void TFramingTab::PaintPastPhoto(TPaintContext& ctx) {
  if (!fFrameLayer || !fFrameLayer->Visible) return;
  // Draws the region outside the frame over the photo as given by BlackenPastPhoto, limited to the
  // pixels the picture covers, using the current mask.
  BlackenPastPhoto(ctx.Buffer, ctx.Exposed, fFrameLayer->ControlRect(ctx.Map), CoveredPixels(ctx.Map.PictureRect()),
                   CurrentMaskBMP);
}

void TFramingTab::PaintFrameShading(TPaintContext& ctx) {
  if (!fFrameLayer || CurrentMaskBMP.Empty()) return;
  // Shades only exposed pixels that the picture covers, outside the frame's mask.
  const QRect shown = CoveredPixels(ctx.Map.PictureRect()).intersected(ctx.Exposed);
  ShadeOutsideFrame(ctx.Buffer, shown, fFrameLayer->ControlRect(ctx.Map), CurrentMaskBMP);
}

// ---- The caption layer ----

int TFramingTab::CaptionQuality() const {
  // Rendered finely, but fast while the popup slider is dragged.
  return FormTrack && FormTrack->Tag > 0 ? 1 : 3;
}

// Level 0 uses the project's FrameWidth0 and any other level FrameWidth1; the result is 0 without
// a project.
double TFramingTab::LevelFrameWidthMm(const TalbPerson& p) const {
  if (!CurrentProject) return 0;
  return p.Level() == 0 ? CurrentProject->FrameWidth0() : CurrentProject->FrameWidth1();
}

// Renders the caption again for the selected person, for example after caption settings change,
// and shows it.
void TFramingTab::DrawCaptionLayer() {
  TalbPerson* p = SelectedPerson();
  if (!p || !fFrameLayer || !fFrameLayer->Visible) return;
  TBitmap32 caption;
  const bool made =
      RenderCaptionPreview(*p, fFrameLayer->Bitmap.Width(), LevelFrameWidthMm(*p), CaptionQuality(), caption);
  ShowCaptionLayer(std::move(caption), made);
}

void TFramingTab::ShowCaptionLayer(TBitmap32&& caption, bool made) {
  try {
    // Every failure, including a missing caption, goes to the catch, which removes the old caption
    // layer.
    if (!made || !fFrameLayer) throw std::runtime_error("no caption");
    if (!fCaptionLayer)
      fCaptionLayer = ImageVinSize->Layers.Insert<TBitmapLayer>(ImageVinSize->Layers.IndexOf(fFrameLayer) + 1);
    fCaptionLayer->Bitmap = std::move(caption);
    fCaptionLayer->Scaled = true;
    fCaptionLayer->Visible = true;
    fCaptionLayer->MouseEvents = true;
    PlaceCaptionLayer();
    fCaptionLayer->Changed();
  } catch (const std::exception&) {
    // No caption layer rather than a wrong one.
    if (fCaptionLayer) {
      // The band is released first so it does not keep the removed layer as its child.
      if (fSelection == fCaptionLayer) SetSelection(nullptr);
      ImageVinSize->Layers.Remove(fCaptionLayer);
      fCaptionLayer = nullptr;
    }
  }
}

void TFramingTab::PlaceCaptionLayer() {
  TalbPerson* p = SelectedPerson();
  if (!p || !fFrameLayer || !fCaptionLayer) return;
  // The caption's place comes from the frame layer's location, the frame picture's width, the
  // caption size and the person's text centre.
  const QRectF r = CaptionRect(fFrameLayer->Location, fFrameLayer->Bitmap.Width(),
                               QSize(fCaptionLayer->Bitmap.Width(), fCaptionLayer->Bitmap.Height()), p->TextCenterX,
                               p->TextCenterY);
  if (r.isEmpty()) return;
  // A selected caption is moved through the band, which carries its child layer along.
  if (fBand && fSelection == fCaptionLayer)
    fBand->SetLocation(r);  // the caption moves with it
  else
    fCaptionLayer->SetLocation(r);
}

// ---- Dropping a frame onto the view ----

void TFramingTab::ImageVinSizeDragOver(QDropEvent& e) {
  // Only a frame of the list is taken.
  if (e.source() == LV3Frames)
    e.acceptProposedAction();
  else
    e.ignore();
}

// A frame dropped on the view is applied like a double-click, using the list's current item.
void TFramingTab::LV3FramesEndDrag() { LV3FramesDblClick(); }

bool TFramingTab::eventFilter(QObject* watched, QEvent* e) {
  // Every drag and drop event on the view is consumed here, so the view itself never sees one.
  if (watched == ImageVinSize) {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
        ImageVinSizeDragOver(*static_cast<QDropEvent*>(e));
        return true;
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        // A drop from any other source is swallowed without being accepted.
        if (d->source() != LV3Frames) return true;
        d->acceptProposedAction();
        fCtx.Shell.RunCommand([this] { LV3FramesEndDrag(); });
        return true;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, e);
}
