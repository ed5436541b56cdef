#pragma once
// Tab "Печать/Сохранение ": the print image of the page at the print
// resolution, saving and printing it, and the pupil in the one-for-all frame.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSpinBox>

#include "mainwindow/widgets/image_view32.h"

struct TMainContext;

class TPrintTab : public QObject {
  Q_OBJECT
 public:
  TPrintTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet6

  // ---- What the window and the other tabs call ----
  // Entering the tab: the pupils that can fill the one-for-all frame.
  void Refresh();
  // Empties the print image; saving and printing are off until a new one is made.
  void ClearPrintImage();
  // The print resolution from the project.
  void ShowPrintDpi();
  // The print view's display resampler (a settings code).
  void SetResamplerCode(int code);
  // Builds the print image again when it can be built (the settings changed).
  void RebuildIfPossible();
  void PrintZoomInc();
  void PrintZoomDec();
  void SetPrintScrollMode(bool on);
  bool Print_ScrollMode = false;
  Qt::CursorShape Print_OldCursor = Qt::ArrowCursor;

  // ---- Handlers ----
  void FillStudentsOnPrintTab();

  // ---- Controls ----
  QPushButton* SBPreview = nullptr;
  QPushButton* SBSavePicture = nullptr;
  QPushButton* SBPrint = nullptr;
  QSpinBox* sePrnDPI = nullptr;
  QGroupBox* gbO2APrintPars = nullptr;
  QLabel* lblStudents = nullptr;
  QComboBox* cbStudents = nullptr;
  QPushButton* sbBatchSave = nullptr;
  TImgView32* ImagePrn = nullptr;

 signals:
  // The enabled state of the buttons changed (the window's print actions follow).
  void ButtonsChanged();

 private:
  void BuildPage();
  TMainContext& fCtx;
};
