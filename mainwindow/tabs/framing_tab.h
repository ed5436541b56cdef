#pragma once
// Tab "Рамки и Подписи": each portrait fitted into its frame. On the left the
// project's persons; in the middle the framing view shows the selected
// person's whole photo with the frame laid over it, the caption over the
// frame and a rubber band to move and resize either; on the right the frame
// list and the caption and frame settings (framing/caption_panel.h).
//
// The frame's place over the photo is the person's crop: whatever lies under
// the frame's opening is what the vignette shows. The crop is kept in photo
// pixels; the view may hold the photo at a reduced resolution (as finely as
// its scale needs), so layers are placed in the view's pixels and converted.
// Every change goes into the person, sets the project's change flag and
// queues a redraw event for the page.

#include <QCheckBox>
#include <QListWidget>
#include <QObject>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <functional>

#include "mainwindow/tabs/framing/framing_scene.h"
#include "widgets/image_view32.h"
#include "widgets/person_tree_view.h"

struct TMainContext;
class TalbPerson;
class TalbProject;
class TCaptionPanel;
class QScrollArea;
class QDropEvent;

class TFramingTab : public QObject {
  Q_OBJECT
 public:
  TFramingTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet3

  // ---- What the window and the other tabs call ----
  // Empties the framing view (no project, or a new one).
  void ClearView();
  // The view's zoom and hand-scroll mode (keys and wheel of the window).
  void btn3_ZoomIncClick();
  void btn3_ZoomDecClick();
  void btn3_OptimalScaleClick();
  void SetFramingScrollMode(bool on);
  bool Framing_ScrollMode = false;

  // ---- The person tree ----
  // Loads the selected person into the view (also the wizard's refresh).
  void tv3_FilesClick();
  // Every change of the selection loads the person selected.
  void tv3_FilesChange();
  // Before the selection leaves `node`: its state icon follows its crop.
  void tv3_FilesChanging(QTreeWidgetItem* node);
  void tv3_FilesDragDrop(QTreeWidgetItem* target);
  void sb3MoveUpClick();
  void sb3MoveDownClick();
  void sb3DeletePhotoClick();
  // Both rotate buttons: sb3RotateCW turns the chosen photo clockwise,
  // sb3RotateCCW counter-clockwise.
  void sb3RotateCCWClick(const QToolButton* sender);
  // A key released on the tree: Delete deletes the chosen photo.
  void tv3_FilesKeyUp(int key);
  // The tree takes only its own drags.
  bool tv3_FilesDragOver(const QObject* source) const { return source == tv3_Files; }
  void EnableFramingButtons();

  // ---- The frame ----
  void LV3FramesDblClick();
  // A frame of the list dropped onto the view is chosen as by a double click.
  void LV3FramesEndDrag();
  void CB3UseDefFrameClick();
  void btn3_FrameResetClick();
  void btn3_DetectFaceClick();
  void btn3_EditorClick();

  // ---- Layers, band and shading ----
  // The layer the band surrounds (null: none). Selecting the selected layer
  // again only clears the selection.
  TPositionedLayer* Selection() const { return fSelection; }
  void SetSelection(TPositionedLayer* layer);
  // The band's resize handlers: `o` where the layer was when the drag began,
  // `n` the proposed place (view pixels), which they may change.
  void FrameBandResizing(const QRectF& o, QRectF& n, TRBDragState state, Qt::KeyboardModifiers shift);
  void CaptionBandResizing(const QRectF& o, QRectF& n, TRBDragState state, Qt::KeyboardModifiers shift);
  void PaintFrameShading(TPaintContext& ctx);
  // Under the frame layer: black where the frame lies past the photo, as the
  // vignette has it.
  void PaintPastPhoto(TPaintContext& ctx);

  // ---- For the caption panel ----
  // Renders the selected person's caption into the caption layer and places it.
  void DrawCaptionLayer();
  // Places the caption layer (and the band on it) at the person's caption centre.
  void PlaceCaptionLayer();
  // The selected person (project open, a person's node selected) and its index.
  TalbPerson* SelectedPerson() const;
  int SelectedPersonIndex() const;
  // The photo the view shows, as decoded (maybe reduced), and how.
  const TBitmap32& ViewPhotoBitmap() const { return ImageVinSize->Bitmap; }
  const TFramingPhoto& ViewPhoto() const { return fPhoto; }
  // The frame file the person shows: its level's default frame or its own.
  QString ShownFrameName(const TalbPerson& p) const;
  // The view's scale in photo pixels (screen pixels per photo pixel).
  double PhotoScale() const;
  // The frame layer's place in photo pixels (empty without a frame layer).
  QRectF FrameRectInPhoto() const;

  // The photo editor's entry point (tests put a stand-in for the window here).
  std::function<bool(QWidget* owner, TalbProject& project, int personIndex, const TBitmap32& shownPhoto,
                     TBitmap32* shownResult)>
      EditPhoto;

  TBitmapLayer* FrameLayer() const { return fFrameLayer; }
  TBitmapLayer* CaptionLayer() const { return fCaptionLayer; }
  TRubberbandLayer* RBLayer() const { return fBand; }
  // The shown frame's mask as a grey picture (the shading reads it).
  TBitmap32 CurrentMaskBMP;

  // ---- Controls ----
  QSplitter* spl3_Main = nullptr;
  QWidget* pnl3_Left = nullptr;
  TPersonTreeView* tv3_Files = nullptr;
  QToolButton* sb3RotateCW = nullptr;
  QToolButton* sb3RotateCCW = nullptr;
  QToolButton* sb3DeletePhoto = nullptr;
  QToolButton* sb3MoveUp = nullptr;
  QToolButton* sb3MoveDown = nullptr;
  TImgView32* ImageVinSize = nullptr;
  QToolButton* btn3_ZoomDec = nullptr;
  QToolButton* btn3_ZoomInc = nullptr;
  QToolButton* btn3_OptimalScale = nullptr;
  QPushButton* btn3_FrameReset = nullptr;
  QPushButton* btn3_DetectFace = nullptr;
  QPushButton* btn3_Editor = nullptr;
  QScrollArea* pnl3_Right = nullptr;
  QCheckBox* CB3UseDefFrame = nullptr;
  QListWidget* LV3Frames = nullptr;
  TCaptionPanel* CaptionPanel = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildPage();
  QWidget* BuildRightPanel();
  // The view's mouse presses: on the band (BandMouseDown: Alt lets go of
  // the layer) or on a layer (LayerMouseDown: the frame or caption layer
  // pressed is selected).
  void ViewMouseDown(const TLayerMouseEvent& e);
  void BandMouseDown(const TLayerMouseEvent& e);
  void LayerMouseDown(const TLayerMouseEvent& e);
  // A drag over the view is taken only from the frame list.
  void ImageVinSizeDragOver(QDropEvent& e);
  // Shows only the photo: frame and caption layers hidden, no band.
  void HideFrameLayers();
  // Whether the view shows p's photo at `photoScale` or finer.
  bool PhotoShownAt(const TalbPerson& p, double photoScale) const;
  // Shows a decoded photo of p (`loaded` false: none, the view empties); the
  // layers keep their places on the photo when it is p's photo shown more
  // finely. False when there is no photo.
  bool ShowPhoto(const TalbPerson& p, TFramingPhoto&& next, bool loaded);
  // The view's photo at `photoScale` or finer (PhotoShownAt, else decoded
  // and shown). False when the photo cannot be had.
  bool EnsurePhotoResolution(TalbPerson& p, double photoScale);
  // The caption layer with a rendered caption (`made` false: no caption layer).
  void ShowCaptionLayer(TBitmap32&& caption, bool made);
  // The caption preview's quality: fine, or quick while the slider is dragged.
  int CaptionQuality() const;
  // The frame width in millimetres of p's level.
  double LevelFrameWidthMm(const TalbPerson& p) const;
  // The view's scale for a scale in photo pixels (decoding more finely when needed).
  void SetPhotoScale(double photoScale);
  // The size the fitting scales fit the photo and the frame into.
  QSizeF ViewSize() const;
  QRectF PhotoToView(const QRectF& r) const;
  QRectF ViewToPhoto(const QRectF& r) const;
  // Where the frame lies on p's photo (photo pixels) before the user framed
  // it: the crop every page render draws p with (PersonDefaultCrop, for the
  // frame shown at the level's frame size); the frame picture's size
  // (frameW x frameH) centred when the photo's size cannot be had.
  QRectF DefaultCropRect(TalbPerson& p, QSize photo, int frameW, int frameH) const;
  // A changed person: change flag and a redraw event.
  void PersonChanged(int index, int state);

  TMainContext& fCtx;
  TFramingPhoto fPhoto;
  TBitmapLayer* fFrameLayer = nullptr;
  TPaintLayer* fPastPhotoLayer = nullptr;  // right under the frame layer
  TBitmapLayer* fCaptionLayer = nullptr;
  TRubberbandLayer* fBand = nullptr;
  TPositionedLayer* fSelection = nullptr;
};
