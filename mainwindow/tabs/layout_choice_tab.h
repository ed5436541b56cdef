#pragma once
// Tab "Выбор макета": paper and orientation, frame sizes per level, default
// frames, the template (chosen in TFormMakets), and the preview of the page the
// template gives with sample framed people, redrawn after every change. The
// persons' automatic positions are reassigned with every preview.

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSplitter>
#include <array>

#include "core/frames/albo_maket.h"
#include "widgets/float_spin_edit.h"
#include "widgets/image_view32.h"
#include "widgets/path_label.h"

struct TMainContext;

// The four lines that describe a page set-up in the template-parameter
// question: paper name and orientation, then the teacher, pupil and
// one-for-all frame sizes (`sizes` in that order, width before height), each
// line ended by "\r". A paper outside the table has an empty name.
QString MaketParsText(int paperIndex, TPaperOrientation orientation, const std::array<double, 6>& sizes);

class TLayoutChoiceTab : public QObject {
  Q_OBJECT
 public:
  TLayoutChoiceTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet4

  // ---- What the window and the other tabs call ----
  // Fills the tab from the project when it is shown.
  void Refresh();
  // The six frame-size edits from the project.
  void ShowFrameSizes();
  // The paper list from the paper table (A3 selected).
  void FillPaperList();
  // The default-frame boxes back to the first frame (no project).
  void ResetFrameChoice();
  // Leaving the tab: the crops of persons that use the default frame of a
  // level whose default frame was changed since the tab was entered are
  // refitted from the old frame to the new one; the previous frame indexes
  // follow.
  void LeaveLayoutChoiceTab();
  // Redraws the page preview and gives the persons their automatic positions
  // (computed on the page at the project's resolution, whatever the size of
  // the preview).
  void PreDrawMaket();
  // The frame sizes of teachers and pupils as the edits show them (mm).
  struct TFrameSizes {
    double w0, h0, w1, h1;
  };
  TFrameSizes FrameSizes() const;

  // ---- Handlers ----
  // Paper and orientation: the tab's paper, orientation and frame sizes go to
  // the project. The project's background stays as it is; only a template
  // that was just chosen brings its own (`withTemplateGround`).
  void ApplyMaketPars(bool withTemplateGround = false);
  void cbPaperSizeChange() { ApplyMaketPars(false); }
  // A frame-size edit of a level changed: the other edit of the level keeps
  // the 4 : 5 proportion, the pair goes to the project and its template.
  void seFW0Change(TDovelFloatSpinEdit* sender);
  void seFW1Change(TDovelFloatSpinEdit* sender);
  void seFWOneForAllChange(TDovelFloatSpinEdit* sender);
  // A default frame chosen in a box.
  void cbFrames0Change();
  void cbFrames1Change();
  void cbFramesOneForAllChange();
  // "Выбрать макет": the chooser, then the question whether to take the
  // template's parameters (those of its file, also for the template the
  // project already has). The layout tab is told to offer a new placement
  // when another template was chosen or the persons' template places moved.
  void btnChooseMaketClick();
  // Takes the project template's own paper, orientation, frame sizes and
  // default frames.
  void cbUseMaketValueClick();

  // ---- Controls ----
  QSplitter* spl2_Main = nullptr;
  QWidget* pnl2_Left = nullptr;
  QComboBox* cbPaperSize = nullptr;
  QGroupBox* RGOrientation = nullptr;
  QButtonGroup* RGOrientationButtons = nullptr;
  QGroupBox* gbFrameSizes = nullptr;
  TDovelFloatSpinEdit* seFW0 = nullptr;
  TDovelFloatSpinEdit* seFH0 = nullptr;
  TDovelFloatSpinEdit* seFW1 = nullptr;
  TDovelFloatSpinEdit* seFH1 = nullptr;
  TDovelFloatSpinEdit* seFWOneForAll = nullptr;
  TDovelFloatSpinEdit* seFHOneForAll = nullptr;
  QGroupBox* gbDefaultFrames = nullptr;
  QComboBox* cbFrames0 = nullptr;
  QComboBox* cbFrames1 = nullptr;
  QComboBox* cbFramesOneForAll = nullptr;
  QPushButton* btnChooseMaket = nullptr;
  QLabel* lblActiveMaketName = nullptr;
  TPathLabel* lblActiveMaketFile = nullptr;
  QWidget* pnl2_Right = nullptr;
  QLabel* pnlcaption_2 = nullptr;
  TImgView32* IPreMaket = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The preview's panel changed its size: the preview is drawn anew.
  void pnl2_RightResize();

 private:
  void BuildPage();
  void Connect();
  // The frame-size handler of level 0 (teachers), 1 (pupils) or 2 (one-for-all).
  void FrameSizeChange(int level, TDovelFloatSpinEdit* sender);
  // The default frame of level 0, 1 or 2 (one-for-all) becomes catalogue
  // frame `index`: the index is kept, and a frame other than the project's
  // goes to the project, which is marked changed, with its preview.
  void TakeDefaultFrame(int level, int index);
  // The template-parameter lines of what the tab shows now.
  QString TabParsText() const;
  TMainContext& fCtx;
};
