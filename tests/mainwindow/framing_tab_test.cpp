// The framing tab driven through the window: choosing a person, moving and
// resizing the frame's band and the caption, changing and resetting the
// frame, the caption panel (Cyrillic text, shadow, glow, bend, angle), the
// frame colour, copying settings to every pupil, saving and reopening; the
// persons' fields and the redraw events each step leaves; and the faults of
// the view (frames that cannot be had, photos that cannot be decoded, fonts
// the system lacks).
#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>

#include "core/image/image_file.h"
#include "editor/core/photo_handover.h"
#include "mainwindow/detect_face_dialog.h"
#include "mainwindow/catalogue_widgets.h"
#include "mainwindow/page_frames.h"
#include "mainwindow/tabs/framing/caption_panel.h"
#include "mainwindow/tabs/framing/clone_pars_dialog.h"
#include "mainwindow/tabs/framing/frame_color_dialog.h"
#include "mainwindow/tabs/framing/framing_geometry.h"
#include "mainwindow/tabs/framing/framing_scene.h"
#include "widgets/color_combo.h"
#include "widgets/form_track.h"
#include "tests/face/portrait_data.h"
#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

void Mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, mods);
  QApplication::sendEvent(&w, &e);
}

// A press at `from`, a move to `to` and the release there.
void DragMouse(QWidget& w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
  Mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
  Mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

void Click(QWidget& w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
  Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}

QRectF Edges(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

class FramingTabTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Frames large enough to drag: pictures of 200 x 250 and 150 x 200, shown at one fifth.
    catfix::WriteFrame(CommonAdditions(), QStringLiteral("default.alf"), QStringLiteral("Простая"), 4, 200, 250);
    catfix::WriteFrame(CommonAdditions(), QStringLiteral("gold.alf"), QStringLiteral("Золотая"), 4, 150, 200);
  }

  // The window with a project of one teacher (0) and three pupils (1..3), each
  // on its level's default frame as the photo import leaves it, on the
  // framing tab; the redraw queue and the change flag cleared.
  void Open() {
    MakeForm();
    NewProject(Projects() + QStringLiteral("/class.alw"));
    AddPerson(0, QStringLiteral("Мария Ивановна"));
    AddPerson(1, QStringLiteral("Аня"));
    AddPerson(1, QStringLiteral("Борис"));
    AddPerson(1, QStringLiteral("Вера"));
    for (int i = 0; i < 4; ++i) P(i).FileFrame = QStringLiteral("default.alf");
    tab = form->FramingTab();
    view = tab->ImageVinSize;
    view->resize(800, 700);
    form->RequestTab(tabFraming);
    ASSERT_EQ(form->ActiveTab(), tabFraming);
    Settle();
  }
  void Settle() {
    CurrentProject->ChangesList().Clear();
    CurrentProject->SetChanged(false);
  }

  TalbPerson& P(int i) const { return *CurrentProject->FileList().Get(i); }
  void Select(int person) {
    QTreeWidgetItem* node = form->Trees().NodeOfPerson(tab->tv3_Files, person);
    ASSERT_NE(node, nullptr);
    tab->tv3_Files->Select(node);
    ASSERT_EQ(form->Context().CurPhotoIndex, person);
  }
  // The events queued for person i, as (state) values in queue order.
  std::vector<int> Events(int i) const {
    std::vector<int> out;
    const TChangeEventsList& q = CurrentProject->ChangesList();
    for (int k = 0; k < q.Count(); ++k)
      if (q.GetEvent(k)->Group == ggPhoto && q.GetEvent(k)->Item == i) out.push_back(q.GetEvent(k)->State);
    return out;
  }
  int EventCount() const { return CurrentProject->ChangesList().Count(); }
  // A photo point in the view's control coordinates.
  QPointF At(double x, double y) const {
    return view->BitmapToControl(QPointF(x * tab->ViewPhoto().Kx, y * tab->ViewPhoto().Ky));
  }
  // Shows the photo pixel for pixel (one screen pixel per photo pixel).
  void OneToOne() { view->SetScale(1.0 / tab->ViewPhoto().Kx); }
  void ExpectNoMessages() { EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString(); }

  TFramingTab* tab = nullptr;
  TImgView32* view = nullptr;
};

void ExpectRect(const QRectF& got, const QRectF& want, const char* what) {
  EXPECT_NEAR(got.left(), want.left(), 1e-3) << what;
  EXPECT_NEAR(got.top(), want.top(), 1e-3) << what;
  EXPECT_NEAR(got.right(), want.right(), 1e-3) << what;
  EXPECT_NEAR(got.bottom(), want.bottom(), 1e-3) << what;
}

TEST_F(FramingTabTest, ChoosingAPersonShowsItsPhotoInItsFrame) {
  Open();
  Select(2);
  // The frame at one fifth (40 x 50) over the crop the page draws the person
  // with until it is framed: without a head area, the largest rectangle of
  // the frame's aspect (4 : 5, whole multiples of 4 x 5 pixels) centred on
  // the 512 x 512 photo. The band around it, the caption above it.
  ASSERT_NE(tab->FrameLayer(), nullptr);
  EXPECT_TRUE(tab->FrameLayer()->Visible);
  EXPECT_EQ(tab->FrameLayer()->Bitmap.Width(), 40);
  ExpectRect(tab->FrameRectInPhoto(), Edges(52, 1, 460, 511), "default place");
  EXPECT_FALSE(P(2).CropDefined());
  EXPECT_EQ(tab->Selection(), tab->FrameLayer());
  ASSERT_NE(tab->RBLayer(), nullptr);
  EXPECT_TRUE(tab->RBLayer()->Visible);
  EXPECT_EQ(tab->RBLayer()->ChildLayer(), tab->FrameLayer());
  EXPECT_EQ(tab->RBLayer()->Handles, TRBHandle::Center | TRBHandle::Sides | TRBHandle::Corners | TRBHandle::Frame);
  EXPECT_EQ(tab->RBLayer()->HandleSize, 4);
  EXPECT_EQ(tab->RBLayer()->MinWidth, 5);
  ASSERT_NE(tab->CaptionLayer(), nullptr);
  EXPECT_TRUE(tab->CaptionLayer()->Visible);
  EXPECT_FALSE(tab->CaptionLayer()->Bitmap.Empty());
  EXPECT_LT(view->Layers.IndexOf(tab->FrameLayer()), view->Layers.IndexOf(tab->CaptionLayer()));
  EXPECT_LT(view->Layers.IndexOf(tab->CaptionLayer()), view->Layers.IndexOf(tab->RBLayer()));
  EXPECT_FALSE(tab->CurrentMaskBMP.Empty());
  // Photo and frame fit the view, a little smaller.
  const double fit = FitScale(QSizeF(view->size()), QSizeF(512, 512), QSizeF(40, 50));
  EXPECT_NEAR(tab->PhotoScale(), fit / 1.25, 1e-9);
  // The panels show the person; filling them wrote nothing back.
  EXPECT_TRUE(tab->pnl3_Right->isVisibleTo(tab->Page));
  EXPECT_EQ(tab->CaptionPanel->MemoScribe->toPlainText(), QStringLiteral("Борис"));
  EXPECT_TRUE(tab->CB3UseDefFrame->isChecked());
  EXPECT_FALSE(tab->LV3Frames->isVisibleTo(tab->Page));
  EXPECT_EQ(EventCount(), 0);
  EXPECT_FALSE(CurrentProject->Changed());
  EXPECT_FALSE(form->Context().FramingViewLoading);
  EXPECT_FALSE(form->Context().PanelFilling);
  EXPECT_TRUE(form->StatusText->text().startsWith(QStringLiteral("Duration: ")));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The pupils' root: nothing to show.
  tab->tv3_Files->Select(tab->tv3_Files->topLevelItem(1));
  EXPECT_EQ(form->Context().CurPhotoIndex, -1);
  EXPECT_FALSE(view->isVisibleTo(tab->Page));
  EXPECT_FALSE(tab->pnl3_Right->isVisibleTo(tab->Page));
  ExpectNoMessages();
}

TEST_F(FramingTabTest, DraggingTheBandSetsTheCrop) {
  Open();
  // A crop of 200 x 250 at (156, 131).
  P(1).FrameLeftTop = QPoint(156, 131);
  P(1).FrameRightBottom = QPoint(356, 381);
  const double vignetteW = CurrentProject->FrameWidth1(), vignetteH = CurrentProject->FrameHeight1();
  ASSERT_DOUBLE_EQ(vignetteW * 5, vignetteH * 4);
  struct Row {
    const char* name;
    QPointF grab;  // in photo pixels
    QPointF by;    // screen pixels (= photo pixels, shown one to one)
    Qt::KeyboardModifiers mods;
    QRectF place;  // the frame's new place
    QPoint lt, rb;  // the crop stored
    bool square = false;  // the pupils' vignettes are square, not 4 : 5
  };
  // On a vignette of 4 : 5 the crop is stored as reading the project file
  // gives it back (the height that belongs to its width), and the frame shows
  // the crop stored; on another the edges are only rounded.
  const Row rows[] = {
      {"right edge: grows about the centre", {356, 256}, {10, 0}, Qt::NoModifier, Edges(146, 118, 366, 394),
       {146, 118}, {366, 394}},
      {"right edge with Shift: left and top stay, 210 wide is 262 high", {356, 256}, {10, 0},
       Qt::ShiftModifier, Edges(156, 131, 366, 393), {156, 131}, {366, 393}},
      {"bottom-left corner with Ctrl", {156, 381}, {-20, 40}, Qt::ControlModifier, Edges(136, 131, 356, 406),
       {136, 131}, {356, 406}},
      {"moved by the inside", {256, 256}, {-30, 21}, Qt::NoModifier, Edges(126, 152, 326, 402), {126, 152},
       {326, 402}},
      {"right edge with Shift on a square vignette", {356, 256}, {10, 0}, Qt::ShiftModifier,
       Edges(156, 131, 366, 393.5), {156, 131}, {366, 394}, true},
  };
  for (const Row& r : rows) {
    CurrentProject->SetFrameSize1(vignetteW, r.square ? vignetteW : vignetteH);
    Select(2);
    Select(1);
    Settle();
    OneToOne();
    ExpectRect(tab->FrameRectInPhoto(), Edges(156, 131, 356, 381), r.name);
    const QPointF from = At(r.grab.x(), r.grab.y());
    DragMouse(*view, from, from + r.by, r.mods);
    ExpectRect(tab->FrameRectInPhoto(), r.place, r.name);
    EXPECT_EQ(P(1).FrameLeftTop, r.lt) << r.name;
    EXPECT_EQ(P(1).FrameRightBottom, r.rb) << r.name;
    EXPECT_FALSE(P(1).Sized) << r.name;
    EXPECT_EQ(Events(1), std::vector<int>{csAll}) << r.name;
    EXPECT_EQ(EventCount(), 1) << r.name;
    EXPECT_TRUE(CurrentProject->Changed()) << r.name;
    // The caption went with the frame.
    const QRectF caption = CaptionRect(tab->FrameLayer()->Location, tab->FrameLayer()->Bitmap.Width(),
                                       QSize(tab->CaptionLayer()->Bitmap.Width(), tab->CaptionLayer()->Bitmap.Height()),
                                       P(1).TextCenterX, P(1).TextCenterY);
    ExpectRect(tab->CaptionLayer()->Location, caption, r.name);
    // Chosen again, the frame shows the crop stored.
    Select(2);
    Select(1);
    OneToOne();
    ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(r.lt, r.rb), r.name);
    // Back to the first crop for the next row.
    P(1).FrameLeftTop = QPoint(156, 131);
    P(1).FrameRightBottom = QPoint(356, 381);
  }
  ExpectNoMessages();
}

// Where the frame is dragged past the photo, the page, the print and the
// layered export show black under the frame: the view shows it too, where
// the frame's mask keeps the vignette, and the ground where it cuts it.
TEST_F(FramingTabTest, AFrameDraggedPastThePhotoShowsBlackThereAsTheVignetteHasIt) {
  Open();
  P(1).FrameLeftTop = QPoint(156, 131);
  P(1).FrameRightBottom = QPoint(356, 381);
  P(1).TextCenterY = 0.9;  // the caption low in the frame, away from the pixels looked at
  Select(1);
  OneToOne();
  // Moved by its inside 256 pixels to the left: the crop reaches 100 pixels
  // past the photo's left edge.
  const QPointF grab = At(256, 256);
  DragMouse(*view, grab, grab + QPointF(-256, 0));
  ASSERT_EQ(P(1).FrameLeftTop, QPoint(-100, 131));
  ASSERT_EQ(P(1).FrameRightBottom, QPoint(100, 381));
  // The page's vignette of that crop, from the frame at its own size.
  const TAlboFrame frame = catfix::MakeFrame(QStringLiteral("default"), 200, 250);
  TBitmap32 vignette;
  ASSERT_TRUE(P(1).MakeVingetteInto(vignette, 300, frame.Frame, frame.MaskBMP, false, 0, 0, 0, P(1).FrameLeftTop,
                                    P(1).FrameRightBottom));
  const QImage& shown = view->Render();
  enum TKind { kBlack, kPhoto, kGround };
  const struct {
    const char* name;
    int x, y;  // a photo pixel
    TKind kind;
    bool inFrame;
  } rows[] = {
      {"past the photo, in the frame's window", -50, 256, kBlack, true},
      {"past the photo, by its edge", -3, 200, kBlack, true},
      {"past the photo, high in the window", -60, 160, kBlack, true},
      {"on the photo, in the window", 50, 256, kPhoto, true},
      {"past the photo, where the mask cuts the frame's corner", -95, 136, kGround, true},
      {"beside the photo, outside the frame", -130, 256, kGround, false},
  };
  const QRgb ground = view->Ground.rgb();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const QPointF c = At(r.x + 0.5, r.y + 0.5);
    const QPoint pixel(int(std::floor(c.x())), int(std::floor(c.y())));
    ASSERT_TRUE(shown.rect().contains(pixel));
    const QRgb got = shown.pixel(pixel);
    if (r.inFrame) {
      // The vignette pixel of that photo pixel.
      const int vx = (r.x + 100) * vignette.Width() / 200, vy = (r.y - 131) * vignette.Height() / 250;
      const TColor32 v = vignette.Pixel(vx, vy);
      const TColor32 want[] = {0xFF000000u, 0xFF000000u, 0u};  // black; opaque; transparent
      const TColor32 mask[] = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u};
      EXPECT_EQ(v & mask[r.kind], want[r.kind]);
    }
    switch (r.kind) {
      case kBlack:
        EXPECT_EQ(got, qRgb(0, 0, 0));
        break;
      case kGround:
        EXPECT_EQ(got, ground);
        break;
      case kPhoto: {
        // The photo as the view holds it, untouched.
        const QPointF b = view->ControlToBitmap(QPointF(pixel) + QPointF(0.5, 0.5));
        const TColor32 photo = view->Bitmap.Pixel(int(std::floor(b.x())), int(std::floor(b.y())));
        EXPECT_EQ(got & 0xFFFFFF, photo & 0xFFFFFF);
        EXPECT_NE(got, qRgb(0, 0, 0));
        break;
      }
    }
  }
  // Moved back onto the photo, no black is left.
  const QPointF back = At(0, 256);
  DragMouse(*view, back, back + QPointF(256, 0));
  ASSERT_EQ(P(1).FrameLeftTop, QPoint(156, 131));
  const QImage& again = view->Render();
  const QPointF c = At(-49.5, 256.5);
  EXPECT_EQ(again.pixel(int(std::floor(c.x())), int(std::floor(c.y()))), ground);
  ExpectNoMessages();
}

TEST_F(FramingTabTest, APersonNotFramedYetShowsTheCropThePageDrawsItWith) {
  Open();
  // Pupil 2 with a head area and no crop: the view's frame lies where the
  // page's vignette takes the photo from, and nothing is stored by looking.
  P(2).SetHeadRect({0.3f, 0.05f, 0.6f, 0.35f});
  Select(2);
  TCacheFrames source(form->Context().FrameCache, &form->Catalogue());
  TPageFrames frames(source, TPageFrameSize::Screen);
  const TPersonJob job = PreparePerson(*CurrentProject, 2, frames, CurrentProject->DPI());
  ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(job.CropLT, job.CropRB), "the page's crop");
  // The head (154 x 154 pixels of the photo) at three fifths of the frame's
  // face scale (0.6) of the crop's height.
  // face scale (0.6) of the crop's height, in whole multiples of 4 x 5 pixels.
  EXPECT_NEAR(tab->FrameRectInPhoto().height(), 0.3 * 512 / (0.6 * 0.6), 2.5);
  EXPECT_FALSE(P(2).CropDefined());
  EXPECT_EQ(EventCount(), 0);
  ExpectNoMessages();
}

TEST_F(FramingTabTest, LeavingAPersonMarksWhetherItsCropIsSet) {
  Open();
  Select(1);
  QTreeWidgetItem* node3 = form->Trees().NodeOfPerson(tab->tv3_Files, 1);
  QTreeWidgetItem* node1 = form->Trees().NodeOfPerson(form->ProjectTab()->tv1_Files, 1);
  EXPECT_EQ(TPersonTreeView::StateIndex(node3), 1);
  OneToOne();
  const QPointF c = At(256, 256);
  DragMouse(*view, c, c + QPointF(5, 5));
  EXPECT_TRUE(P(1).CropDefined());
  Select(2);
  node3 = form->Trees().NodeOfPerson(tab->tv3_Files, 1);
  EXPECT_EQ(TPersonTreeView::StateIndex(node3), 2);
  EXPECT_EQ(TPersonTreeView::StateIndex(node1), 2);
  // Switching back shows the crop the drag left.
  Select(1);
  ExpectRect(tab->FrameRectInPhoto(), Edges(57, 6, 465, 516), "crop kept");
  // A crop without an area is no crop: the person is framed from its head.
  P(3).FrameLeftTop = P(3).FrameRightBottom = QPoint(200, 200);
  Select(3);
  Select(2);
  EXPECT_EQ(TPersonTreeView::StateIndex(form->Trees().NodeOfPerson(tab->tv3_Files, 3)), 1);
  EXPECT_EQ(TPersonTreeView::StateIndex(form->Trees().NodeOfPerson(form->ProjectTab()->tv1_Files, 3)), 1);
}

TEST_F(FramingTabTest, CaptionMovesByItsBandAndByTheButtons) {
  Open();
  P(1).FrameLeftTop = QPoint(156, 131);
  P(1).FrameRightBottom = QPoint(356, 381);
  P(1).TextCenterX = 0;
  P(1).TextCenterY = 0.6;
  Select(1);
  OneToOne();
  // Alt on the band lets go of the frame; a press on the caption takes it.
  Click(*view, At(200, 200), Qt::AltModifier);
  EXPECT_EQ(tab->Selection(), nullptr);
  EXPECT_FALSE(tab->RBLayer()->Visible);
  const QRectF cap = tab->CaptionLayer()->Location;
  const QPointF inside = view->BitmapToControl(cap.center());
  Click(*view, inside);
  ASSERT_EQ(tab->Selection(), tab->CaptionLayer());
  EXPECT_EQ(tab->RBLayer()->Handles, TRBHandle::Center | TRBHandle::Frame);
  Settle();
  // 20 pixels right and 25 down on a 200 x 250 frame: 0.2 and 0.2 of its half sizes.
  DragMouse(*view, inside, inside + QPointF(20, 25));
  EXPECT_NEAR(P(1).TextCenterX, 0.2, 1e-6);
  EXPECT_NEAR(P(1).TextCenterY, 0.8, 1e-6);
  EXPECT_EQ(Events(1), std::vector<int>{csAll});
  // The move buttons step by the step in hundredths: 10 moves by 0.1.
  Settle();
  tab->CaptionPanel->SE3TextMovingStep->setValue(10);
  tab->CaptionPanel->SB3TextMoveRight->click();
  tab->CaptionPanel->SB3TextMoveUp->click();
  tab->CaptionPanel->SB3TextMoveUp->click();
  EXPECT_NEAR(P(1).TextCenterX, 0.3, 1e-6);
  EXPECT_NEAR(P(1).TextCenterY, 0.6, 1e-6);
  EXPECT_EQ(Events(1), std::vector<int>{csSign});
  // The caption and the band on it went along.
  const QRectF placed = CaptionRect(tab->FrameLayer()->Location, tab->FrameLayer()->Bitmap.Width(),
                                    QSize(tab->CaptionLayer()->Bitmap.Width(), tab->CaptionLayer()->Bitmap.Height()),
                                    0.3, 0.6);
  ExpectRect(tab->CaptionLayer()->Location, placed, "caption");
  ExpectRect(tab->RBLayer()->Location, placed, "band");
  ExpectNoMessages();
}

TEST_F(FramingTabTest, ChoosingResettingAndReturningToTheDefaultFrame) {
  Open();
  const TFrameCatalogue& cat = form->Catalogue();
  const int gold = cat.FrameIndexOf(QStringLiteral("gold.alf"));
  ASSERT_GE(gold, 0);
  struct Row {
    const char* name;
    double tcx, tcy;      // the person's caption centre before
    double wantX, wantY;  // after: its own, or the catalogue's for the chosen frame
  };
  const double* coord = cat.AllFramesTextCoord().GetVertex(gold);
  const Row rows[] = {
      {"unset centre takes the frame's", -2, -2, coord[0], coord[1]},
      {"a set centre stays", 0.25, 0.5, 0.25, 0.5},
      {"one coordinate set keeps both", -2, 0.5, -2, 0.5},
  };
  for (const Row& r : rows) {
    Select(2);
    P(1).TextCenterX = r.tcx;
    P(1).TextCenterY = r.tcy;
    P(1).isDefFileFrame = true;
    Select(1);
    Settle();
    tab->CB3UseDefFrame->click();  // unchecked: the list shows, nothing changes
    EXPECT_TRUE(tab->LV3Frames->isVisibleTo(tab->Page)) << r.name;
    EXPECT_EQ(EventCount(), 0) << r.name;
    EXPECT_TRUE(P(1).isDefFileFrame) << r.name;
    tab->LV3Frames->setCurrentRow(gold);
    tab->LV3FramesDblClick();
    EXPECT_EQ(P(1).FileFrame, QStringLiteral("gold.alf")) << r.name;
    EXPECT_FALSE(P(1).isDefFileFrame) << r.name;
    EXPECT_DOUBLE_EQ(P(1).TextCenterX, r.wantX) << r.name;
    EXPECT_DOUBLE_EQ(P(1).TextCenterY, r.wantY) << r.name;
    EXPECT_EQ(Events(1), std::vector<int>{csAll}) << r.name;
    // The view shows the chosen frame at one fifth (30 x 40).
    EXPECT_EQ(tab->FrameLayer()->Bitmap.Width(), 30) << r.name;
    EXPECT_EQ(tab->FrameLayer()->Bitmap.Height(), 40) << r.name;
  }

  // Reset: the frame back to its loading place, the crop the person is drawn
  // with before it is framed; the stored crop stays until the band is dragged.
  OneToOne();
  const QPointF c = At(256, 256);
  DragMouse(*view, c, c + QPointF(30, -12));
  const QPoint lt = P(1).FrameLeftTop, rb = P(1).FrameRightBottom;
  Settle();
  tab->btn3_FrameReset->click();
  ExpectRect(tab->FrameRectInPhoto(), Edges(52, 1, 460, 511), "reset place");
  EXPECT_EQ(tab->FrameLayer()->Bitmap.Width(), 30);
  EXPECT_EQ(tab->Selection(), tab->FrameLayer());
  EXPECT_EQ(P(1).FrameLeftTop, lt);
  EXPECT_EQ(P(1).FrameRightBottom, rb);
  EXPECT_EQ(EventCount(), 0);
  EXPECT_NEAR(tab->PhotoScale(), FitScale(QSizeF(view->size()), QSizeF(512, 512), QSizeF(410, 512)), 1e-9);

  // Back to the level's default frame.
  tab->CB3UseDefFrame->click();
  EXPECT_TRUE(P(1).isDefFileFrame);
  EXPECT_EQ(P(1).FileFrame, CurrentProject->DefFileFrame1());
  EXPECT_EQ(Events(1), std::vector<int>{csAll});
  EXPECT_FALSE(tab->LV3Frames->isVisibleTo(tab->Page));
  EXPECT_EQ(tab->FrameLayer()->Bitmap.Width(), 40);
  ExpectNoMessages();
}

// A frame of the catalogue with its own face placement.
void WriteFacedFrame(const QString& folder, const QString& file, double scale, double x, double y) {
  TAlboFrame f = catfix::MakeFrame(file, 200, 250);
  f.FaceScale = scale;
  f.FaceShiftX = x;
  f.FaceShiftY = y;
  ASSERT_TRUE(WriteFrameFile(folder + u'/' + file, f));
}

TEST_F(FramingTabTest, ChangingTheFrameRefitsTheCrop) {
  // The default frame places the face at scale 0.6, shifted 0.1 right and
  // 0.25 down; "wide" at 0.3 in the middle; "flat" has no face scale.
  WriteFacedFrame(CommonAdditions(), QStringLiteral("wide.alf"), 0.3, 0, 0);
  WriteFacedFrame(CommonAdditions(), QStringLiteral("flat.alf"), 0, 0, 0);
  Open();
  // A frame file that came after the catalogue was read.
  catfix::WriteFrame(CommonAdditions(), QStringLiteral("late.alf"), QStringLiteral("Поздняя"), 4, 200, 250);
  const TFrameCatalogue& cat = form->Catalogue();
  ASSERT_LT(cat.FrameIndexOf(QStringLiteral("late.alf")), 0);
  struct Row {
    const char* name;
    bool onDefault;  // the person shows its level's default frame
    QString own;     // its own frame file
    QPoint lt, rb;   // its crop before
    QString chosen;  // a frame of the list, or "" for the default-frame box
    QPoint wantLt, wantRb;
  };
  const QString def = QStringLiteral("default.alf"), wide = QStringLiteral("wide.alf");
  const Row rows[] = {
      {"half the face scale doubles the crop, the face shift undone", true, def, {156, 131}, {356, 381}, wide,
       {46, -25}, {446, 475}},
      {"and back by the default-frame box", false, wide, {46, -25}, {446, 475}, QString(), {156, 131}, {356, 381}},
      // The frame left behind is the one shown, whatever the file name kept.
      {"from the default frame shown over another own frame", true, QStringLiteral("flat.alf"), {156, 131},
       {356, 381}, wide, {46, -25}, {446, 475}},
      {"a frame without a face scale leaves the crop", true, def, {156, 131}, {356, 381}, QStringLiteral("flat.alf"),
       {156, 131}, {356, 381}},
      {"from a frame the catalogue does not hold: the crop stays", false, QStringLiteral("late.alf"), {156, 131},
       {356, 381}, wide, {156, 131}, {356, 381}},
      {"the box unchecked and checked again: still the default frame, the same crop", true, wide, {156, 131},
       {356, 381}, QString(), {156, 131}, {356, 381}},
  };
  for (const Row& r : rows) {
    Select(2);
    P(1).isDefFileFrame = r.onDefault;
    P(1).FileFrame = r.own;
    P(1).FrameLeftTop = r.lt;
    P(1).FrameRightBottom = r.rb;
    Select(1);
    Settle();
    if (r.chosen.isEmpty()) {
      if (tab->CB3UseDefFrame->isChecked()) tab->CB3UseDefFrame->click();  // unchecked: nothing changes yet
      EXPECT_EQ(EventCount(), 0) << r.name;
      tab->CB3UseDefFrame->click();
    } else {
      tab->LV3Frames->setCurrentRow(cat.FrameIndexOf(r.chosen));
      tab->LV3FramesDblClick();
    }
    EXPECT_EQ(P(1).FrameLeftTop, r.wantLt) << r.name;
    EXPECT_EQ(P(1).FrameRightBottom, r.wantRb) << r.name;
    EXPECT_EQ(Events(1), std::vector<int>{csAll}) << r.name;
    // The view shows the refitted crop.
    ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(r.wantLt, r.wantRb), r.name);
  }
  ExpectNoMessages();
}

// A crop framed by hand, by the band or by a refit to another frame, is stored
// as reading the file keeps it: reopened, the project shows the very same
// crop.
TEST_F(FramingTabTest, ACropFramedByHandReadsBackAsItWasSaved) {
  WriteFacedFrame(CommonAdditions(), QStringLiteral("wide.alf"), 0.3, 0, 0);
  Open();
  const struct {
    const char* name;
    QPoint lt, rb;  // the crop before
    std::function<void()> edit;
    QPoint wantLt, wantRb;
  } rows[] = {
      // 151 x 188 as a file read keeps it; refitted from the default frame to
      // "wide" alone it would be (67, 0) - (369, 376), which reading makes
      // (67, -1) - (369, 377).
      {"refitted to another frame", {150, 118}, {301, 306},
       [&] {
         tab->LV3Frames->setCurrentRow(form->Catalogue().FrameIndexOf(QStringLiteral("wide.alf")));
         tab->LV3FramesDblClick();
       },
       {67, -1}, {369, 377}},
      // Rounded alone the band would give (156, 131) - (366, 394), which
      // reading makes (156, 131) - (366, 393).
      {"the band's right edge dragged with Shift", {156, 131}, {356, 381},
       [&] {
         OneToOne();
         const QPointF from = At(356, 256);
         DragMouse(*view, from, from + QPointF(10, 0), Qt::ShiftModifier);
       },
       {156, 131}, {366, 393}},
  };
  const QString file = CurrentProject->FileName();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    form->RequestTab(tabFraming);
    P(1).FrameLeftTop = r.lt;
    P(1).FrameRightBottom = r.rb;
    P(1).FileFrame = QStringLiteral("default.alf");
    Select(2);
    Select(1);
    r.edit();
    EXPECT_EQ(P(1).FrameLeftTop, r.wantLt);
    EXPECT_EQ(P(1).FrameRightBottom, r.wantRb);
    ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(r.wantLt, r.wantRb), "the crop framed");

    form->aSaveProject->trigger();
    ASSERT_FALSE(CurrentProject->Changed());
    form->OpenProject(file);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(P(1).FrameLeftTop, r.wantLt);
    EXPECT_EQ(P(1).FrameRightBottom, r.wantRb);
    form->RequestTab(tabFraming);
    Select(1);
    ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(r.wantLt, r.wantRb), "the crop reopened");
  }
  ExpectNoMessages();
}

// A class made in the window as a user makes it: a teacher and three pupils
// imported from their files, the page looked at without placing them, one
// portrait framed by hand and refitted to another frame, another framed by
// its band alone. Saved, opened and saved again, the project is the same
// bytes.
TEST_F(FramingTabTest, AnImportedProjectFramedByHandOpensAndSavesToTheSameBytes) {
  WriteFacedFrame(CommonAdditions(), QStringLiteral("wide.alf"), 0.3, 0, 0);
  MakeForm();
  form->resize(1200, 900);
  const QString file = Projects() + QStringLiteral("/class.alw");
  NewProject(file);
  QStringList photos;
  for (int i = 0; i < 4; ++i) {
    photos << Root() + QStringLiteral("/%1.jpg").arg(i + 1);
    ASSERT_TRUE(albumora::test::TightPortrait(0.8, 0.04 * i, 0.36 + 0.02 * i, 1.0).save(photos.back(), "JPG", 90));
  }
  form->ProjectTab()->AddPhotoFiles(photos.mid(0, 1), 0);
  form->ProjectTab()->AddPhotoFiles(photos.mid(1), 1);
  ASSERT_EQ(CurrentProject->FileList().Count(), 4);
  ui->answers = {mbNo};
  form->RequestTab(tabLayout);
  ASSERT_EQ(form->ActiveTab(), tabLayout);
  ASSERT_EQ(ui->messages.size(), 1u);  // whether to place them by the template
  ui->messages.clear();
  ui->answers.clear();

  tab = form->FramingTab();
  view = tab->ImageVinSize;
  view->resize(800, 700);
  form->RequestTab(tabFraming);
  ASSERT_EQ(form->ActiveTab(), tabFraming);
  // The band's right edge dragged 9 pixels with Shift: the frame keeps its
  // proportion, 11.25 pixels taller, a height its edges rounded alone would
  // not keep in the proportion a file reads back.
  auto widen = [&](int person) {
    Select(person);
    OneToOne();
    const QRectF frame = tab->FrameRectInPhoto();
    const QPointF from = At(frame.right(), frame.center().y());
    DragMouse(*view, from, from + QPointF(9, 0), Qt::ShiftModifier);
    ASSERT_TRUE(P(person).CropDefined());
    EXPECT_EQ(P(person).FrameRightBottom.x(), Round(frame.right()) + 9);
  };
  // The pupil on top of the others (all stand in the middle of the page).
  widen(3);
  tab->CB3UseDefFrame->click();
  tab->LV3Frames->setCurrentRow(form->Catalogue().FrameIndexOf(QStringLiteral("wide.alf")));
  tab->LV3FramesDblClick();
  ASSERT_EQ(P(3).FileFrame, QStringLiteral("wide.alf"));
  widen(2);
  const QPoint crops[2][2] = {{P(2).FrameLeftTop, P(2).FrameRightBottom}, {P(3).FrameLeftTop, P(3).FrameRightBottom}};

  form->aSaveProject->trigger();
  ASSERT_FALSE(CurrentProject->Changed());
  const QByteArray saved = albumora::test::ReadFileBytes(file);
  form->OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  for (int i : {2, 3}) {
    EXPECT_EQ(P(i).FrameLeftTop, crops[i - 2][0]) << i;
    EXPECT_EQ(P(i).FrameRightBottom, crops[i - 2][1]) << i;
  }
  form->aSaveProject->trigger();
  EXPECT_TRUE(albumora::test::ReadFileBytes(file) == saved);
  ExpectNoMessages();
}

TEST_F(FramingTabTest, PopupSliderSetsTheBendAndTheAngle) {
  Open();
  TFormTrack slider(form.get());
  ASSERT_EQ(FormTrack, &slider);
  qint64 now = 100000;
  slider.Clock = [&now] { return now; };
  Select(1);
  TCaptionPanel& cp = *tab->CaptionPanel;
  TalbPerson& p = P(1);
  const double mm = CurrentProject->FrameWidth1();
  const int w = tab->FrameLayer()->Bitmap.Width();
  cp.CE3TextArcButton->click();
  ASSERT_TRUE(slider.isVisible());
  EXPECT_EQ(slider.EditSender, cp.E3TextArc);
  EXPECT_EQ(slider.tbValue->minimum(), -100);
  EXPECT_EQ(slider.tbValue->maximum(), 100);
  EXPECT_EQ(slider.width(), 140);
  // Under the field, 70 pixels to its left unless that passes the window's right edge.
  const QPoint below = cp.E3TextArc->mapToGlobal(QPoint(0, cp.E3TextArc->height()));
  const int right = form->mapToGlobal(QPoint(form->width(), 0)).x();
  EXPECT_EQ(slider.pos(), QPoint(std::min(below.x() - 70, right - 140), below.y()));
  // While it is dragged the caption is drawn quickly; the final value finely.
  slider.tbValue->setValue(40);
  EXPECT_EQ(cp.E3TextArc->text(), QStringLiteral("40"));
  EXPECT_EQ(p.TextArc, 40);
  TBitmap32 quick, fine;
  RenderCaptionPreview(p, w, mm, 1, quick);
  RenderCaptionPreview(p, w, mm, 3, fine);
  ASSERT_FALSE(quick == fine);
  EXPECT_TRUE(tab->CaptionLayer()->Bitmap == quick);
  slider.hide();
  EXPECT_TRUE(tab->CaptionLayer()->Bitmap == fine);
  // The click that closed it does not open it again.
  cp.CE3TextArcButton->click();
  EXPECT_FALSE(slider.isVisible());
  now += 300;
  cp.CE3TextAngleButton->click();
  ASSERT_TRUE(slider.isVisible());
  EXPECT_EQ(slider.EditSender, cp.E3TextAngle);
  EXPECT_EQ(slider.tbValue->minimum(), -180);
  slider.tbValue->setValue(-30);
  slider.hide();
  EXPECT_EQ(p.TextAngle, -30);
  EXPECT_EQ(p.TextArc, 40);
  EXPECT_EQ(Events(1), std::vector<int>{csSign});
  ExpectNoMessages();
}

TEST_F(FramingTabTest, CaptionInCyrillicWithShadowGlowBendAndAngle) {
  Open();
  Select(3);
  TCaptionPanel& cp = *tab->CaptionPanel;
  const TBitmap32 before = tab->CaptionLayer()->Bitmap;
  // The caption's text; a final line break adds no line, an empty memo no lines.
  cp.MemoScribe->setPlainText(QStringLiteral("Вера\n"));
  EXPECT_EQ(P(3).Scribe, QStringList{QStringLiteral("Вера")});
  cp.MemoScribe->setPlainText(QString());
  EXPECT_TRUE(P(3).Scribe.isEmpty());
  EXPECT_EQ(form->Trees().NodeOfPerson(tab->tv3_Files, 3)->text(0), P(3).FileName);
  cp.MemoScribe->setPlainText(QStringLiteral("Вера Смирнова\n11 «Б» класс"));
  EXPECT_EQ(P(3).Scribe, (QStringList{QStringLiteral("Вера Смирнова"), QStringLiteral("11 «Б» класс")}));
  EXPECT_EQ(form->Trees().NodeOfPerson(tab->tv3_Files, 3)->text(0), QStringLiteral("Вера Смирнова"));
  EXPECT_EQ(form->Trees().NodeOfPerson(form->ProjectTab()->tv1_Files, 3)->text(0), QStringLiteral("Вера Смирнова"));
  EXPECT_FALSE(tab->CaptionLayer()->Bitmap == before);
  EXPECT_GT(tab->CaptionLayer()->Bitmap.Height(), before.Height());  // two lines now

  // Shadow, then glow, then shadow again: each keeps its own values.
  P(3).EFont.ShadColor = 0x404040;
  P(3).EFont.ShadDist = 7;
  cp.rb3EffectShadow->click();
  EXPECT_TRUE(P(3).EFont.Shadow);
  EXPECT_TRUE(cp.SE3DistEffect->isVisibleTo(&cp));
  EXPECT_EQ(cp.SE3DistEffect->value(), 7);
  EXPECT_EQ(cp.ColorCB3Effect->Color(), 0x404040);
  cp.SE3DistEffect->setValue(4);
  EXPECT_EQ(P(3).EFont.ShadDist, 4);
  cp.rb3EffectGlow->click();
  EXPECT_FALSE(P(3).EFont.Shadow);
  EXPECT_TRUE(P(3).EFont.Glow);
  EXPECT_FALSE(cp.SE3DistEffect->isVisibleTo(&cp));
  EXPECT_TRUE(cp.ColorCB3Effect->isVisibleTo(&cp));
  EXPECT_EQ(cp.ColorCB3Effect->Color(), P(3).EFont.GlowColor);
  EXPECT_EQ(P(3).EFont.ShadDist, 4);
  EXPECT_EQ(P(3).EFont.ShadColor, 0x404040);
  cp.rb3EffectShadow->click();
  EXPECT_EQ(cp.SE3DistEffect->value(), 4);
  cp.rb3EffectGlow->click();
  // A glow colour chosen in the colour dialog.
  execModal = [](QDialog* d) {
    auto* dlg = qobject_cast<QColorDialog*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->setCurrentColor(QColor(255, 255, 0));
    return int(QDialog::Accepted);
  };
  cp.SB3ColorEffect->click();
  EXPECT_EQ(P(3).EFont.GlowColor, 0x00FFFF);

  // The bend and the angle, brought into their ranges.
  struct Row {
    QLineEdit* edit;
    const char* typed;
    const char* shown;
    int arc, angle;
  };
  const Row rows[] = {
      {cp.E3TextArc, "150", "100", 100, 0},  {cp.E3TextArc, "-150", "-100", -100, 0},
      {cp.E3TextArc, "35", "35", 35, 0},     {cp.E3TextArc, "abc", "abc", 35, 0},
      {cp.E3TextAngle, "200", "180", 35, 180}, {cp.E3TextAngle, "-15", "-15", 35, -15},
  };
  for (const Row& r : rows) {
    r.edit->setText(QString::fromUtf8(r.typed));
    EXPECT_EQ(r.edit->text(), QString::fromUtf8(r.shown)) << r.typed;
    EXPECT_EQ(P(3).TextArc, r.arc) << r.typed;
    EXPECT_EQ(P(3).TextAngle, r.angle) << r.typed;
  }
  // Every caption change redraws the caption only.
  EXPECT_EQ(Events(3), std::vector<int>{csSign});
  EXPECT_EQ(EventCount(), 1);
  EXPECT_TRUE(CurrentProject->Changed());
  EXPECT_FALSE(tab->CaptionLayer()->Bitmap.Empty());
  ExpectNoMessages();
}

TEST_F(FramingTabTest, FontControlsKeepWhatTheyCannotShow) {
  Open();
  P(1).EFont.Name = QStringLiteral("Шрифт, которого нет");
  P(1).EFont.Size = 3.5;
  Select(1);
  TCaptionPanel& cp = *tab->CaptionPanel;
  // The box shows the name the style holds, though this system lacks it.
  EXPECT_EQ(cp.FontCB3->currentText(), QStringLiteral("Шрифт, которого нет"));
  EXPECT_EQ(cp.SE3FontSize->value(), 4);
  cp.SB3FontBold->click();
  EXPECT_TRUE(P(1).EFont.Bold);
  EXPECT_EQ(P(1).EFont.Name, QStringLiteral("Шрифт, которого нет"));
  EXPECT_EQ(P(1).EFont.Size, 3.5);
  cp.SE3FontSize->setValue(6);
  EXPECT_EQ(P(1).EFont.Size, 6);
  cp.sb3TextAlignRight->click();
  EXPECT_EQ(P(1).EFont.TextAlign, TTextAlign::taRight);
  // A font chosen by the user replaces the name.
  const int installed = cp.FontCB3->count() - 1;
  ASSERT_GT(installed, 0);
  cp.FontCB3->setCurrentIndex(installed);
  emit cp.FontCB3->activated(installed);
  EXPECT_EQ(P(1).EFont.Name, cp.FontCB3->itemText(installed));
  // Another person filled into the panel changes nothing of either.
  const TEFont one = P(1).EFont, two = P(2).EFont;
  Settle();
  Select(2);
  Select(1);
  EXPECT_EQ(P(1).EFont, one);
  EXPECT_EQ(P(2).EFont, two);
  EXPECT_EQ(EventCount(), 0);
  ExpectNoMessages();
}

TEST_F(FramingTabTest, FrameColourDialog) {
  Open();
  Select(2);
  struct Row {
    const char* name;
    int answer;
    int r, bright;
    bool changed;
  };
  const Row rows[] = {
      {"cancelled", QDialog::Rejected, 20, -30, false},
      {"accepted unchanged", QDialog::Accepted, 0, 0, false},
      {"accepted", QDialog::Accepted, 20, -30, true},
  };
  for (const Row& r : rows) {
    Settle();
    bool shown = false;
    execModal = [&](QDialog* d) {
      auto* dlg = qobject_cast<TFormFrmColor*>(d);
      if (!dlg) return int(QDialog::Rejected);
      shown = true;
      EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Коррекция цвета рамки"));
      dlg->GaugeBarR->setValue(r.r);
      dlg->GaugeBarBright->setValue(r.bright);
      if (r.r == 20) {
        EXPECT_EQ(dlg->RLut[0], 0);
        EXPECT_EQ(dlg->RLut[100], 90);
        EXPECT_EQ(dlg->RLut[250], 240);
        EXPECT_EQ(dlg->GLut[100], 70);
      }
      return r.answer;
    };
    tab->CaptionPanel->SB3ColorCorr->click();
    EXPECT_TRUE(shown) << r.name;
    EXPECT_EQ(P(2).RCorr(), r.changed ? 20 : 0) << r.name;
    EXPECT_EQ(P(2).Bright(), r.changed ? -30 : 0) << r.name;
    EXPECT_EQ(Events(2), r.changed ? std::vector<int>{csAll} : std::vector<int>{}) << r.name;
    EXPECT_EQ(CurrentProject->Changed(), r.changed) << r.name;
  }
  EXPECT_EQ(P(2).RLut()[100], 90);
  // The view shows the frame through the new tables.
  const TAlboFrame* small = form->Context().FrameCache.UsingFrameScaled(0);
  ASSERT_NE(small, nullptr);
  const int x = 1, y = small->Frame.Height() / 2;  // the border, not cut by the mask
  EXPECT_EQ(RedOf(tab->FrameLayer()->Bitmap.Pixel(x, y)), P(2).RLut()[RedOf(small->Frame.Pixel(x, y))]);
  ExpectNoMessages();
}

TEST_F(FramingTabTest, FrameColourDialogAlone) {
  MakeForm();
  TFormFrmColor dlg(form.get());
  TAlboFrame empty;
  EXPECT_FALSE(dlg.SetFrame(empty));
  const TAlboFrame frame = catfix::MakeFrame(QStringLiteral("Рамка"), 200, 250);
  ASSERT_TRUE(dlg.SetFrame(frame));
  EXPECT_EQ(dlg.Orig.Width(), TFormFrmColor::kPreviewWidth);
  EXPECT_EQ(dlg.Orig.Height(), TFormFrmColor::kPreviewHeight);
  // The frame fitted and centred: clear above and below, the border at the side.
  EXPECT_EQ(AlphaOf(dlg.Orig.Pixel(150, 5)), 0);
  EXPECT_EQ(AlphaOf(dlg.Orig.Pixel(150, 200)), 0);  // the window of the frame
  EXPECT_EQ(AlphaOf(dlg.Orig.Pixel(2, 200)), 255);
  dlg.SetCorrections(20, 0, 0, -30);
  EXPECT_EQ(dlg.RLut[100], 90);
  EXPECT_EQ(dlg.BLut[100], 70);
  EXPECT_EQ(RedOf(dlg.Image321->Bitmap.Pixel(2, 200)), dlg.RLut[RedOf(dlg.Orig.Pixel(2, 200))]);
  dlg.SpeedButton1->click();  // "Обнулить коррекции"
  EXPECT_EQ(dlg.GaugeBarR->value(), 0);
  EXPECT_EQ(dlg.GaugeBarBright->value(), 0);
  EXPECT_EQ(dlg.RLut[100], 100);
  EXPECT_EQ(dlg.Image321->Bitmap, dlg.Orig);
}

TEST_F(FramingTabTest, CopyingCaptionAndFrameToAllPupils) {
  Open();
  // Pupil 1 is the source: its crop, head area, frame and caption.
  for (int i = 0; i < 4; ++i) P(i).SetHeadRect({0.35f, 0.2f, 0.65f, 0.6f});
  P(3).SetHeadRect({0.3f, 0.25f, 0.6f, 0.65f});
  P(1).FrameLeftTop = QPoint(156, 131);
  P(1).FrameRightBottom = QPoint(356, 381);
  P(1).FileFrame = QStringLiteral("gold.alf");
  P(1).isDefFileFrame = false;
  P(1).EFont.Glow = true;
  P(1).TextArc = 40;
  P(1).TextCenterX = 0.1;
  P(1).TextCenterY = 0.75;
  P(1).SetRGBBright(10, 0, 0, 5);
  Select(1);
  Settle();
  bool asked = false;
  execModal = [&](QDialog* d) {
    auto* dlg = qobject_cast<TFormClonePars*>(d);
    if (!dlg) return int(QDialog::Rejected);
    asked = true;
    for (QCheckBox* b : {dlg->CBFrameKind, dlg->CBFrameCoord, dlg->CBFrameColor, dlg->CBSignCoord, dlg->CBSignFont})
      EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(dlg->SpeedButton1->text(), QStringLiteral("Ok"));
    return int(QDialog::Accepted);
  };
  tab->CaptionPanel->btn3_CloneFrame->click();
  EXPECT_TRUE(asked);
  // The same place relative to the head: pupil 2 has the same head area.
  EXPECT_EQ(P(2).FrameLeftTop, QPoint(156, 131));
  EXPECT_EQ(P(2).FrameRightBottom, QPoint(356, 381));
  // Pupil 3's head lies 0.05 further left and lower; its crop keeps the proportions.
  EXPECT_EQ(P(3).FrameLeftTop, QPoint(130, 157));
  EXPECT_EQ(P(3).FrameRightBottom, QPoint(330, 407));
  for (int i : {2, 3}) {
    EXPECT_EQ(P(i).FileFrame, QStringLiteral("gold.alf")) << i;
    EXPECT_FALSE(P(i).isDefFileFrame) << i;
    EXPECT_TRUE(P(i).EFont.Glow) << i;
    EXPECT_EQ(P(i).TextArc, 40) << i;
    EXPECT_DOUBLE_EQ(P(i).TextCenterY, 0.75) << i;
    EXPECT_EQ(P(i).RCorr(), 10) << i;
    EXPECT_EQ(Events(i), std::vector<int>{csAll}) << i;
  }
  // The teacher and the source stay.
  EXPECT_FALSE(P(0).CropDefined());
  EXPECT_TRUE(P(0).isDefFileFrame);
  EXPECT_EQ(Events(0), std::vector<int>{});
  EXPECT_EQ(Events(1), std::vector<int>{});
  EXPECT_EQ(P(1).FrameLeftTop, QPoint(156, 131));
  // The progress box is gone, the gauge back at 0, the hourglass too.
  EXPECT_TRUE(!FormMessage || !FormMessage->isVisible());
  EXPECT_EQ(form->GaugePosition, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ExpectNoMessages();

  // Cancelled: nothing happens.
  Settle();
  execModal = [](QDialog*) { return int(QDialog::Rejected); };
  P(1).TextArc = -20;
  tab->CaptionPanel->btn3_CloneFrame->click();
  EXPECT_EQ(P(2).TextArc, 40);
  EXPECT_EQ(EventCount(), 0);
}

// Copying from a pupil framed from its head, whose head is found only now:
// the page is told to redraw it and the view shows it framed from that head.
TEST_F(FramingTabTest, CopyingFromAPupilWhoseHeadIsFoundNowRedrawsAndShowsItFromThatHead) {
  Open();
  TurnFaceLibraryOn();
  P(1).SetHeadRect({-1, -1, -1, -1});
  Select(1);
  const QRectF before = tab->FrameRectInPhoto();
  Settle();
  execModal = [&](QDialog* d) {
    auto* dlg = qobject_cast<TFormClonePars*>(d);
    if (!dlg) return int(QDialog::Rejected);
    // Only the caption's place: no other pupil's head is looked for.
    for (QCheckBox* b : {dlg->CBFrameKind, dlg->CBFrameCoord, dlg->CBFrameColor, dlg->CBSignFont})
      b->setChecked(false);
    return int(QDialog::Accepted);
  };
  ui->answers = {mbYes};
  tab->CaptionPanel->btn3_CloneFrame->click();
  ASSERT_EQ(ui->messages.size(), 1u);
  ASSERT_TRUE(P(1).HeadDefined());
  EXPECT_FALSE(P(1).CropDefined());
  EXPECT_EQ(Events(1), std::vector<int>{csAll});
  TCacheFrames source(form->Context().FrameCache, &form->Catalogue());
  TPageFrames frames(source, TPageFrameSize::Screen);
  const TPersonJob job = PreparePerson(*CurrentProject, 1, frames, CurrentProject->DPI());
  ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(job.CropLT, job.CropRB), "the page's crop");
  EXPECT_NE(tab->FrameRectInPhoto(), before);
}

TEST_F(FramingTabTest, SavingAndReopeningKeepsTheFraming) {
  Open();
  Select(1);
  OneToOne();
  const QPointF c = At(256, 256);
  DragMouse(*view, c, c + QPointF(12, -8));
  TCaptionPanel& cp = *tab->CaptionPanel;
  cp.MemoScribe->setPlainText(QStringLiteral("Аня Белова\nученица"));
  cp.rb3EffectGlow->click();
  cp.E3TextArc->setText(QStringLiteral("-45"));
  cp.E3TextAngle->setText(QStringLiteral("12"));
  cp.SB3TextMoveDown->click();
  execModal = [](QDialog* d) {
    auto* dlg = qobject_cast<TFormFrmColor*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->GaugeBarB->setValue(-15);
    return int(QDialog::Accepted);
  };
  cp.SB3ColorCorr->click();
  tab->LV3Frames->setCurrentRow(form->Catalogue().FrameIndexOf(QStringLiteral("gold.alf")));
  tab->LV3FramesDblClick();
  const TalbPerson& before = P(1);
  const QPoint lt = before.FrameLeftTop, rb = before.FrameRightBottom;
  const QStringList scribe = before.Scribe;
  const TEFont font = before.EFont;
  const double tcx = before.TextCenterX, tcy = before.TextCenterY;
  EXPECT_NE(lt, QPoint(0, 0));

  const QString file = CurrentProject->FileName();
  form->aSaveProject->trigger();
  EXPECT_FALSE(CurrentProject->Changed());
  form->OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  const TalbPerson& after = P(1);
  EXPECT_EQ(after.FrameLeftTop, lt);
  EXPECT_EQ(after.FrameRightBottom, rb);
  EXPECT_EQ(after.Scribe, scribe);
  EXPECT_EQ(after.EFont, font);
  EXPECT_TRUE(after.EFont.Glow);
  EXPECT_EQ(after.TextArc, -45);
  EXPECT_EQ(after.TextAngle, 12);
  EXPECT_DOUBLE_EQ(after.TextCenterX, tcx);
  EXPECT_DOUBLE_EQ(after.TextCenterY, tcy);
  EXPECT_EQ(after.BCorr(), -15);
  EXPECT_EQ(after.FileFrame, QStringLiteral("gold.alf"));
  EXPECT_FALSE(after.isDefFileFrame);
  ExpectNoMessages();
}

TEST_F(FramingTabTest, PersonsWithoutAFrameShowThePhotoAlone) {
  // A frame so small that its copy at one fifth has no picture.
  catfix::WriteFrame(CommonAdditions(), QStringLiteral("tiny.alf"), QStringLiteral("Крошечная"), 4, 4, 4);
  Open();
  struct Row {
    const char* name;
    std::function<void()> arrange;
  };
  const Row rows[] = {
      {"a frame without a picture to show", [this] { P(2).FileFrame = QStringLiteral("tiny.alf"); }},
      // No frame file is left: neither the person's, nor the default, nor any
      // of the catalogue, while another person's frame is still cached.
      {"no frame to be had", [this] {
         P(2).FileFrame = QStringLiteral("missing.alf");
         for (const QString& f : QDir(CommonAdditions()).entryList({QStringLiteral("*.alf")}))
           QFile::remove(CommonAdditions() + u'/' + f);
       }},
  };
  for (const Row& r : rows) {
    Select(1);
    ASSERT_TRUE(tab->FrameLayer()->Visible) << r.name;
    P(2).isDefFileFrame = false;
    r.arrange();
    Select(2);
    EXPECT_FALSE(view->Bitmap.Empty()) << r.name;
    EXPECT_FALSE(tab->FrameLayer()->Visible) << r.name;
    EXPECT_TRUE(!tab->CaptionLayer() || !tab->CaptionLayer()->Visible) << r.name;
    EXPECT_EQ(tab->Selection(), nullptr) << r.name;
    EXPECT_TRUE(!tab->RBLayer() || !tab->RBLayer()->Visible) << r.name;
    EXPECT_TRUE(tab->CurrentMaskBMP.Empty()) << r.name;
    // Nothing that needs a frame does anything.
    tab->btn3_FrameReset->click();
    tab->btn3_OptimalScale->click();
    EXPECT_FALSE(tab->FrameLayer()->Visible) << r.name;
  }
  ExpectNoMessages();
}

TEST_F(FramingTabTest, PhotoThatCannotBeDecodedShowsAnEmptyView) {
  Open();
  Select(1);
  // An old project whose picture file is missing: no JPEG bytes, no file.
  P(2).JPEGBuf.clear();
  P(2).aRoot = Root() + QStringLiteral("/nowhere/");
  Select(2);
  EXPECT_TRUE(view->Bitmap.Empty());
  EXPECT_FALSE(tab->FrameLayer()->Visible);
  EXPECT_EQ(tab->Selection(), nullptr);
  EXPECT_FALSE(form->Context().FramingViewLoading);
  EXPECT_FALSE(form->Context().PanelFilling);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ExpectNoMessages();
  // The tab stays usable: zoom does nothing, another person shows.
  tab->btn3_ZoomInc->click();
  Select(3);
  EXPECT_FALSE(view->Bitmap.Empty());
  EXPECT_TRUE(tab->FrameLayer()->Visible);
}

TEST_F(FramingTabTest, EditedPhotoComesBackAsShown) {
  Open();
  // A photo turned a quarter, with its head area and a crop.
  P(1).SetHeadRect({0.2f, 0.1f, 0.5f, 0.4f});
  P(1).SetAngleOfSrcFile(1);
  const TFloatRect head = P(1).HeadRect();
  P(1).FrameLeftTop = QPoint(100, 100);
  P(1).FrameRightBottom = QPoint(300, 350);
  Select(1);
  Settle();
  TBitmap32 given;
  bool ok = true;
  tab->EditPhoto = [&](QWidget*, TalbProject& prj, int i, const TBitmap32& shown, TBitmap32* result) {
    given = shown;
    if (!ok) return false;  // the user cancelled
    TBitmap32 edited(256, 256);
    edited.Clear(Color32(10, 200, 30));
    if (!ApplyEditedPhoto(prj, i, edited)) return false;
    if (result) *result = edited;
    return true;
  };
  // The photo as shown: turned, at full resolution.
  TBitmap32 turned;
  ASSERT_TRUE(P(1).GetBitmap(turned));
  ok = false;
  tab->btn3_Editor->click();
  EXPECT_TRUE(given == turned);
  EXPECT_EQ(P(1).AngleOfSrcFile(), 1);
  EXPECT_EQ(EventCount(), 0);
  ok = true;
  tab->btn3_Editor->click();
  EXPECT_TRUE(given == turned);
  // The picture is kept as shown: no quarter turn left, the head area not turned again.
  EXPECT_EQ(P(1).AngleOfSrcFile(), 0);
  EXPECT_EQ(P(1).HeadRect().Left, head.Left);
  EXPECT_EQ(P(1).HeadRect().Bottom, head.Bottom);
  EXPECT_EQ(P(1).BitmapWidth, 256);
  // The crop follows the smaller picture and stays on it.
  EXPECT_EQ(P(1).FrameLeftTop, QPoint(50, 50));
  EXPECT_EQ(P(1).FrameRightBottom, QPoint(150, 175));
  EXPECT_EQ(Events(1), std::vector<int>{csAll});
  EXPECT_TRUE(CurrentProject->Changed());
  // The view shows the edited picture with the frame on the crop.
  EXPECT_EQ(tab->ViewPhoto().FullSize, QSize(256, 256));
  EXPECT_EQ(GreenOf(view->Bitmap.Pixel(10, 10)), 200);
  ExpectRect(tab->FrameRectInPhoto(), Edges(50, 50, 150, 175), "crop on the edited picture");
  ExpectNoMessages();
}

TEST_F(FramingTabTest, HeadAreaButtonOpensTheDialogForTheShownPerson) {
  Open();
  Select(2);
  EXPECT_TRUE(tab->btn3_DetectFace->isEnabled());
  EXPECT_TRUE(tab->btn3_Editor->isEnabled());
  int shownFor = -1;
  execModal = [&](QDialog* d) {
    if (auto* dlg = qobject_cast<TformDetectFace*>(d)) shownFor = dlg->ImageIndex;
    return int(QDialog::Accepted);
  };
  tab->btn3_DetectFace->click();
  EXPECT_EQ(shownFor, 2);
  // Without a person nothing opens.
  shownFor = -1;
  tab->tv3_Files->Select(tab->tv3_Files->topLevelItem(0));
  EXPECT_FALSE(tab->btn3_DetectFace->isEnabled());
  tab->btn3_DetectFaceClick();
  EXPECT_EQ(shownFor, -1);
}

TEST_F(FramingTabTest, AHeadMarkedAgainFramesAgainOnlyWhatTheUserDidNotFrame) {
  Open();
  P(1).FrameLeftTop = QPoint(156, 131);
  P(1).FrameRightBottom = QPoint(356, 381);
  // Person 3's crop has no area: it is framed from its head like person 2.
  P(3).FrameLeftTop = P(3).FrameRightBottom = QPoint(200, 200);
  const TFloatRect before{0.3f, 0.05f, 0.6f, 0.35f}, after{0.1f, 0.3f, 0.3f, 0.5f};
  for (int person : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "person " << person);
    P(person).SetHeadRect(before);
    Select(person);
    const QRectF shown = tab->FrameRectInPhoto();
    CurrentProject->ChangesList().Clear();
    // The user marks the head elsewhere in the dialog.
    execModal = [&](QDialog* d) {
      if (qobject_cast<TformDetectFace*>(d)) P(person).SetHeadRect(after);
      return int(QDialog::Accepted);
    };
    tab->btn3_DetectFace->click();
    execModal = nullptr;
    TCacheFrames source(form->Context().FrameCache, &form->Catalogue());
    TPageFrames frames(source, TPageFrameSize::Screen);
    const TPersonJob job = PreparePerson(*CurrentProject, person, frames, CurrentProject->DPI());
    if (person == 1) {
      // Framed by hand: the crop stays, in the view and on the page.
      ExpectRect(tab->FrameRectInPhoto(), shown, "the hand-set crop");
      EXPECT_EQ(job.CropLT, QPoint(156, 131));
      EXPECT_EQ(EventCount(), 0);
    } else {
      // Framed by the program: framed again from the new head, in the view
      // and on the page, which is told to redraw it.
      const QRectF head(0.1 * 512, 0.3 * 512, 0.2 * 512, 0.2 * 512);
      EXPECT_TRUE(tab->FrameRectInPhoto().contains(head));
      EXPECT_FALSE(shown.contains(head));
      ExpectRect(tab->FrameRectInPhoto(), RectOfCrop(job.CropLT, job.CropRB), "the page's crop");
      EXPECT_FALSE(P(person).CropDefined());
      EXPECT_EQ(Events(person), std::vector<int>{csAll});
    }
  }
  ExpectNoMessages();
}

TEST_F(FramingTabTest, LargePhotosAreDecodedAsFinelyAsTheViewNeeds) {
  Open();
  // A 2000 x 2000 photo: fitted into the view it needs less than half its pixels.
  TBitmap32 big(2000, 2000);
  big.Clear(Color32(90, 120, 150));
  const QString path = Root() + QStringLiteral("/big.jpg");
  ASSERT_TRUE(SaveImageFile(path, big, 300));
  const int i = CurrentProject->AddPhoto(path, 1);
  ASSERT_EQ(i, 4);
  P(4).FileFrame = QStringLiteral("default.alf");
  P(4).isDefFileFrame = true;
  P(4).FrameLeftTop = QPoint(700, 600);
  P(4).FrameRightBottom = QPoint(1100, 1100);
  form->AddPersonNode(4);
  Select(4);
  EXPECT_DOUBLE_EQ(tab->ViewPhoto().Kx, 0.5);
  EXPECT_EQ(view->Bitmap.Width(), 1000);
  EXPECT_EQ(tab->ViewPhoto().FullSize, QSize(2000, 2000));
  ExpectRect(tab->FrameRectInPhoto(), Edges(700, 600, 1100, 1100), "crop in photo pixels");
  // Zooming in past half decodes the whole photo; the frame stays on the
  // same part of the photo.
  int steps = 0;
  while (tab->ViewPhoto().Kx < 1 && steps++ < 10) tab->btn3_ZoomInc->click();
  EXPECT_DOUBLE_EQ(tab->ViewPhoto().Kx, 1.0);
  EXPECT_GT(tab->PhotoScale(), 0.5);
  EXPECT_EQ(view->Bitmap.Width(), 2000);
  ExpectRect(tab->FrameRectInPhoto(), Edges(700, 600, 1100, 1100), "after the finer decode");
  EXPECT_EQ(tab->RBLayer()->Location, tab->FrameLayer()->Location);
  // Dragging now stores photo pixels as before.
  Settle();
  OneToOne();
  view->ScrollToCenter(QPointF(900 * tab->ViewPhoto().Kx, 850 * tab->ViewPhoto().Ky));
  const QPointF c = At(900, 850);
  DragMouse(*view, c, c + QPointF(-40, 10));
  EXPECT_EQ(P(4).FrameLeftTop, QPoint(660, 610));
  EXPECT_EQ(P(4).FrameRightBottom, QPoint(1060, 1110));
  ExpectNoMessages();
}

TEST_F(FramingTabTest, ZoomStopsAtItsLimits) {
  Open();
  Select(1);
  struct Row {
    double start;
    bool in;
    double want;
  };
  const Row rows[] = {
      {1.0, true, 1.25}, {6.0, true, 6.0}, {5.5, true, 6.875}, {0.1, false, 0.1}, {0.12, false, 0.096},
  };
  for (const Row& r : rows) {
    view->SetScale(r.start / tab->ViewPhoto().Kx);
    r.in ? tab->btn3_ZoomInc->click() : tab->btn3_ZoomDec->click();
    EXPECT_NEAR(tab->PhotoScale(), r.want, 1e-9) << r.start << (r.in ? " in" : " out");
  }
  // The optimal scale shows photo and frame again.
  tab->btn3_OptimalScale->click();
  const double fit = FitScale(QSizeF(view->size()), QSizeF(512, 512), QSizeF(40, 50));
  EXPECT_NEAR(tab->PhotoScale(), fit / 1.25, 1e-9);
}

// The window on the screen at a given size, its layout passes and stored
// sizes done.
void ShowAt(QWidget& window, QSize size) {
  window.setGeometry(QRect(QPoint(0, 0), size));
  window.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST_F(FramingTabTest, ThePortraitListKeepsTheWidthTheUserLeftOverReopens) {
  Open();
  form->aSaveProject->trigger();
  const QString file = CurrentProject->FileName();
  DestroyForm();
  auto stored = [this] { return TIniFile(IniFile()).ReadInteger("interface", "pnl3_Left.Width", -1); };

  const QSize screen(1600, 900);
  struct Row {
    const char* name;
    bool framing;    // the framing tab visited, a person chosen
    int resizeTo;    // the window made this wide on the framing tab, then back (0: not)
    int dragTo;      // the user drags the list's edge there (0: not)
    int wantWidth;   // the list on screen (0: not looked at)
    int wantStored;
  } rows[] = {
      // The list has the width its page gives it until the user moves it.
      {"first visit", true, 0, 0, 260, 260},
      {"window resized on the tab", true, 1300, 0, 260, 260},
      {"reopened", true, 0, 0, 260, 260},
      {"edge dragged", true, 0, 300, 300, 300},
      {"reopened after the drag", true, 1300, 0, 300, 300},
      {"other tabs only", false, 0, 0, 0, 300},
      {"once more", true, 0, 0, 300, 300},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MakeForm();
    ShowAt(*form, screen);
    form->OpenProject(file);
    ASSERT_NE(CurrentProject, nullptr);
    tab = form->FramingTab();
    QSplitter& split = *tab->spl3_Main;
    form->RequestTab(tabLayoutChoice);
    QApplication::processEvents();
    if (r.framing) {
      form->RequestTab(tabFraming);
      ASSERT_EQ(form->ActiveTab(), tabFraming);
      QApplication::processEvents();
      Select(1);
      QApplication::processEvents();
      if (r.resizeTo) {
        ShowAt(*form, QSize(r.resizeTo, screen.height()));
        ShowAt(*form, screen);
      }
      if (r.dragTo) {
        QSplitterHandle& edge = *split.handle(1);
        const QPointF grip(edge.width() / 2.0, edge.height() / 2.0);
        const double x = edge.mapFromGlobal(split.mapToGlobal(QPointF(r.dragTo + grip.x(), 0))).x();
        Mouse(edge, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        Mouse(edge, QEvent::MouseMove, QPointF(x, grip.y()), Qt::NoButton, Qt::LeftButton);
        Mouse(edge, QEvent::MouseButtonRelease, QPointF(x, grip.y()), Qt::LeftButton, Qt::NoButton);
      }
      // Away and back, the window hidden and shown again in between.
      form->RequestTab(tabProject);
      form->hide();
      ShowAt(*form, screen);
      form->RequestTab(tabFraming);
      QApplication::processEvents();
      EXPECT_EQ(split.sizes().value(0), r.wantWidth);
      // The crop view keeps the room the list does not take, and the frame
      // panel comes up at its own width.
      EXPECT_GT(split.sizes().value(1), split.sizes().value(0));
      EXPECT_LE(split.sizes().value(2), 400);
    }
    form->RequestTab(tabLayout);
    DestroyForm();
    EXPECT_EQ(stored(), r.wantStored);
  }
}

}  // namespace
}  // namespace mwtest
