#pragma once
// Tab "Печать/Сохранение ": the print image of the page at the print
// resolution (the whole page flattened by the core render, with the chosen
// pupil in the one-for-all frame), the view with zoom and hand scrolling,
// saving and printing the image, the page series for each pupil, the layered
// export through the converter program and the web page.
//
// Its code is split in two: print_tab.cpp builds the page, the view and the
// pupil chooser; print_tab_commands.cpp holds the commands. The dialogs of
// the commands are classes of their own in tabs/print/.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>
#include <functional>

#include "core/page/page_html.h"
#include "core/page/page_render.h"
#include "mainwindow/page_frames.h"
#include "mainwindow/tabs/print/print_page.h"
#include "widgets/image_view32.h"

struct TMainContext;
class QPrinter;

// What the layered export is asked to do (the options dialog's answers).
struct TPsdExportOptions {
  bool LayersVisible = true;
  bool SignAsLayer = false;
  bool EffectsOff = false;
  bool OpenAfterSave = false;
};

class TPrintTab : public QObject {
  Q_OBJECT
 public:
  TPrintTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet6

  // The frames the renders draw with: the whole frames of the window's frame
  // cache, with the catalogue's face placements.
  IPageFrameSource& Frames() { return fFrames; }
  // The converter program the layered export starts (the one beside the
  // program unless a test points elsewhere).
  QString ConverterPath;
  // Opens a folder or file with the desktop's program; tests replace it.
  std::function<bool(const QUrl&)> OpenUrl;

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
  // The scale at which the whole print image fits the view.
  double minPrnScale = 1.0;

  // ---- Commands (print_tab_commands.cpp) ----
  // "Подготовить образ для печати": the print image with the chosen pupil.
  void SBPreviewClick();
  // Renders the print image at the print resolution with `slotPupil` (a
  // person index, -1 none) in the one-for-all slot and shows it. False when
  // no image could be made.
  bool MakePrintView(int slotPupil);
  // "Сохранить в графический  файл".
  void SBSavePictureClick();
  // "Печать": the print dialog, then the image on the chosen printer.
  void SBPrintClick();
  // Prints the image on `printer` as SBPrint does after its dialog.
  bool PrintTo(QPrinter& printer);
  // "Пакетное сохранение в графические файлы".
  void sbBatchSaveClick();
  // "Экспорт в PSD формат": the options, the file name, then MakePSD.
  void btnExportToPSDClick();
  // The layered export of the page into `destFileName`. True when the
  // converter made the file.
  bool MakePSD(const QString& destFileName, const TPsdExportOptions& options);
  // "Подготовка HTML (www страничка)".
  void btnConvertToHTMLClick();
  // The web page in `folder` from the print image (made first when there is
  // none). True when it was written.
  bool ConvertToHTML(const QString& folder, const THtmlPageOptions& options, bool openAfter);

  // ---- Handlers ----
  void FillStudentsOnPrintTab();
  void sePrnDPIChange();
  // The person index of the pupil chosen in cbStudents, -1 without.
  int ChosenPupil() const;

  // ---- Controls ----
  QSpinBox* sePrnDPI = nullptr;
  QGroupBox* gbO2APrintPars = nullptr;
  QLabel* lblStudents = nullptr;
  QComboBox* cbStudents = nullptr;
  QPushButton* SBPreview = nullptr;
  QPushButton* SBSavePicture = nullptr;
  QPushButton* SBPrint = nullptr;
  QPushButton* sbBatchSave = nullptr;
  QPushButton* btnExportToPSD = nullptr;
  QPushButton* btnConvertToHTML = nullptr;
  QTableWidget* SG6ImageProps = nullptr;
  QGroupBox* gbMargins = nullptr;
  QSpinBox* SETopMargin = nullptr;
  QSpinBox* SEBottomMargin = nullptr;
  QSpinBox* SELeftMargin = nullptr;
  QSpinBox* SERightMargin = nullptr;
  TImgView32* ImagePrn = nullptr;

  // The answers of the series dialog, kept for the next use in this session.
  QString BatchPrefix;
  bool BatchAddName = true;
  // Those of the web-page dialog.
  THtmlPageOptions HtmlOptions;
  bool HtmlOpenAfter = false;

 signals:
  // The enabled state of the buttons changed (the window's print actions follow).
  void ButtonsChanged();

 private:
  void BuildPage();
  void FillImageProps();
  void SetImageButtons(bool on);
  void ImagePrnMouseDown(const TLayerMouseEvent& e);
  void ImagePrnMouseMove(const TLayerMouseEvent& e);
  void ImagePrnMouseUp(const TLayerMouseEvent& e);
  TPageRenderOptions RenderOptions(int slotPupil) const;
  // The failures of a render or series as one message box.
  void ShowFailures(const QString& text);

  TMainContext& fCtx;
  TCacheFrames fFrames;
  bool fMousePressed = false;
  QPointF Print_ScrollStart;
};
