#pragma once
// Tab "Выбор макета": paper and orientation, frame sizes per level, default
// frames, the template, and the preview of the page the template gives.

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSplitter>

#include "mainwindow/widgets/image_view32.h"
#include "mainwindow/widgets/path_label.h"

struct TMainContext;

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
  // Leaving the tab: crops of persons whose default frame was changed here
  // are refitted, and the previous frame indexes follow.
  void LeaveLayoutChoiceTab();
  // Redraws the page preview and gives the persons their automatic positions.
  void PreDrawMaket();
  // The frame sizes of teachers and pupils as the edits show them (mm).
  struct TFrameSizes {
    double w0, h0, w1, h1;
  };
  TFrameSizes FrameSizes() const;

  // ---- Controls ----
  QSplitter* spl2_Main = nullptr;
  QWidget* pnl2_Left = nullptr;
  QComboBox* cbPaperSize = nullptr;
  QGroupBox* RGOrientation = nullptr;
  QButtonGroup* RGOrientationButtons = nullptr;
  QGroupBox* gbFrameSizes = nullptr;
  QDoubleSpinBox* seFW0 = nullptr;
  QDoubleSpinBox* seFH0 = nullptr;
  QDoubleSpinBox* seFW1 = nullptr;
  QDoubleSpinBox* seFH1 = nullptr;
  QDoubleSpinBox* seFWOneForAll = nullptr;
  QDoubleSpinBox* seFHOneForAll = nullptr;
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

 private:
  void BuildPage();
  TMainContext& fCtx;
};
