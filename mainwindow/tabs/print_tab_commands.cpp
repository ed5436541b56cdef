// The commands of the print tab: the print image, saving and printing it, the
// page series for each pupil, the layered export and the web page.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/page/page_export.h"
#include "core/page/page_person.h"
#include "core/page/page_series.h"
#include "core/psd/layered_temp.h"
#include "core/settings/appconsts.h"
#include "mainwindow/duration_status.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/print/batch_save_dialog.h"
#include "mainwindow/tabs/print/converter_run.h"
#include "mainwindow/tabs/print/html_pars_dialog.h"
#include "mainwindow/tabs/print/psd_pars_dialog.h"
#include "mainwindow/tabs/print_tab.h"
#include "widgets/progress_box.h"

namespace {
const QString kSaveTitle = QStringLiteral("Сохранение Образа проекта");
const QString kSaveFilter = QStringLiteral(
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
const QString kPsdTitle = QStringLiteral("Экспорт в PSD формат");
const QString kPsdFilter = QStringLiteral("Файл PSD (*.psd)|*.psd");

// The folder a save dialog opens in: the project's.
QString ProjectFolder() {
  return CurrentProject ? QFileInfo(CurrentProject->FileName()).absolutePath() : ProjectsDir;
}
QString ProjectBaseName() {
  if (!CurrentProject) return QString();
  const QString name = CurrentProject->name().trimmed();
  return SafeFileName(name.isEmpty() ? QFileInfo(CurrentProject->FileName()).completeBaseName() : name);
}
}  // namespace

TPageRenderOptions TPrintTab::RenderOptions(int slotPupil) const {
  TPageRenderOptions o;
  o.Dpi = CurrentProject->PrnDPI();
  o.FrameSize = TPageFrameSize::Print;
  o.Resampler = resamplerPrint;
  o.CaptionQuality = 3;
  o.SlotPupil = slotPupil;
  return o;
}

void TPrintTab::ShowFailures(const QString& text) {
  if (!text.isEmpty()) Ui().MessageBox(text, MsgError, mbOK, TMsgIcon::Error, mbOK);
}

// ---- The print image ----

void TPrintTab::SBPreviewClick() {
  if (!CurrentProject) return;
  MakePrintView(ChosenPupil());
}

bool TPrintTab::MakePrintView(int slotPupil) {
  if (!CurrentProject) return false;
  // The old image goes first: a page can be hundreds of megabytes.
  ClearPrintImage();
  QElapsedTimer timer;
  timer.start();
  TBitmap32 page;
  std::vector<TPageFailure> failures;
  bool made = false;
  {
    TBusyCursor busy;
    fCtx.Shell.DrawGauge(0);
    made = MakeResultBitmap(*CurrentProject, Frames(), RenderOptions(slotPupil), page, failures);
  }
  if (made) {
    ImagePrn->Bitmap = std::move(page);
    // The view shows the print image's own pixels, unsmoothed.
    SetResampler(ImagePrn->Bitmap, 0);
    ImagePrn->Changed();
    const QSize client = ImagePrn->ViewportSize();
    const TBitmap32& b = ImagePrn->Bitmap;
    minPrnScale = 0.95 * std::min(double(std::max(1, client.width())) / b.Width(),
                                  double(std::max(1, client.height())) / b.Height());
    ImagePrn->SetScale(minPrnScale);
    FillImageProps();
    SetImageButtons(true);
  }
  fCtx.Shell.ShowStatus(DurationStatus(timer.elapsed()));
  fCtx.Shell.DrawGauge(0);
  ShowFailures(PageFailuresText(failures));
  return made;
}

void TPrintTab::SBSavePictureClick() {
  if (!CurrentProject || ImagePrn->Bitmap.Empty()) return;
  int chosen = 0;
  QString name = GetSaveFileNameWithExt(kSaveTitle, ProjectFolder(), kSaveFilter, ProjectBaseName(), &chosen);
  if (name.isEmpty()) return;
  // A name whose ending is no picture format the program writes gets the
  // chosen one ("Выпуск 2024.11" with Bitmaps becomes "Выпуск 2024.11.bmp").
  const TImageFormat* format = FindImageFormat(name);
  if (!format || !format->canSave) name += FilterExtension(kSaveFilter, chosen);
  TBusyCursor busy;
  if (SaveImageFile(name, ImagePrn->Bitmap, CurrentProject->PrnDPI()))
    fCtx.Shell.ShowStatus(QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(name));
}

bool TPrintTab::PrintTo(QPrinter& printer) {
  QString error;
  bool ok = false;
  double scale = 1;
  {
    TBusyCursor busy;
    ok = PrintBitmap(printer, ImagePrn->Bitmap, CurrentProject->PrnDPI(), error, &scale);
  }
  if (!ok) {
    ShowError(error, MsgError);
    return false;
  }
  // The page prints at its own size; a smaller sheet is the one case where
  // the user gets something else, so the status bar says so.
  const QString note = PrintScaleNote(scale);
  if (!note.isEmpty()) fCtx.Shell.ShowStatus(note);
  return true;
}

void TPrintTab::SBPrintClick() {
  if (!CurrentProject || ImagePrn->Bitmap.Empty()) return;
  QPrinter printer(QPrinter::HighResolution);
  // The paper of the page is offered first.
  const TalbProject& p = *CurrentProject;
  const bool landscape = p.PageWidth() > p.PageHeight();
  const QSizeF portrait(std::min(p.PageWidth(), p.PageHeight()), std::max(p.PageWidth(), p.PageHeight()));
  printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
  printer.setDocName(ProjectBaseName());
  QPrintDialog dialog(&printer, fCtx.Shell.Window());
  dialog.setObjectName(QStringLiteral("PrintDialog1"));
  if (fCtx.Shell.RunModal(&dialog) != QDialog::Accepted) return;
  PrintTo(printer);
}

// ---- The page series for each pupil ----

void TPrintTab::sbBatchSaveClick() {
  if (!CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  const std::vector<int> pupils = SeriesPupils(prj);
  if (pupils.empty()) return;
  IPageFrameSource& frames = Frames();

  TFormBatchSave dialog(fCtx.Shell.Window());
  dialog.eFolderPath->setText(QDir::toNativeSeparators(BatchFolderPath.isEmpty() ? ProjectsDir : BatchFolderPath));
  dialog.eFilePrefix->setText(BatchPrefix);
  dialog.cbxAddName->setChecked(BatchAddName);
  dialog.SetExampleCaption(prj.FileList().GetPhFile(pupils.front())->Caption());
  dialog.OnRun = [&] { fCtx.Shell.RunCommand([&] {
    BatchFolderPath = NormalizeSeparators(dialog.eFolderPath->text().trimmed());
    BatchPrefix = dialog.eFilePrefix->text();
    BatchAddName = dialog.cbxAddName->isChecked();
    // The image shown would no longer be the chosen pupil's.
    ClearPrintImage();
    TSeriesOptions options;
    options.Render = RenderOptions(-1);
    options.Folder = BatchFolderPath;
    options.Prefix = BatchPrefix;
    options.WithCaption = BatchAddName;
    TSeriesResult result;
    QStringList failures;
    {
      TBusyCursor busy;
      MakePupilSeries(prj, frames, options, result, failures,
                      [&](int done, int total) { return dialog.Progress(done, total); });
    }
    const int total = static_cast<int>(pupils.size());
    const QString summary = QStringLiteral("Сохранено файлов: %1 из %2.").arg(result.Written()).arg(total);
    fCtx.Shell.ShowStatus(summary);
    if (result.Stopped)
      ShowFailures(QStringLiteral("Сохранение остановлено: файл страницы не записан.\r") + summary + u'\r' +
                   FailureTexts(failures));
    else if (!failures.isEmpty())
      ShowFailures(summary + u'\r' + FailureTexts(failures));
    else if (result.Cancelled)
      ShowInfo(QStringLiteral("Сохранение прервано.\r") + summary, MsgAttention);
  }); };
  fCtx.Shell.RunModal(&dialog);
}

// ---- The layered export ----

void TPrintTab::btnExportToPSDClick() {
  if (!CurrentProject) return;
  TFormPSDPars pars(fCtx.Shell.Window());
  if (fCtx.Shell.RunModal(&pars) != QDialog::Accepted) return;
  TPsdExportOptions options;
  options.SignAsLayer = pars.cbxSignAsLayer->isChecked();
  options.EffectsOff = pars.cbxEffectsOFF->isChecked();
  options.LayersVisible = !pars.cbxLayerVisible->isChecked();
  options.OpenAfterSave = pars.cbxOpenFolder->isChecked();
  QString dest =
      GetSaveFileNameWithExt(kPsdTitle, ProjectFolder(), kPsdFilter, ProjectBaseName() + QStringLiteral(".psd"));
  if (dest.isEmpty()) return;
  if (QFileInfo(dest).suffix().compare(QStringLiteral("psd"), Qt::CaseInsensitive) != 0)
    dest += QStringLiteral(".psd");
  MakePSD(dest, options);
}

bool TPrintTab::MakePSD(const QString& destFileName, const TPsdExportOptions& options) {
  if (!CurrentProject) return false;
  TalbProject& prj = *CurrentProject;
  IPageFrameSource& frames = Frames();
  // Minutes of rendering are worth nothing without the program that makes
  // the file of them.
  if (const QString problem = ConverterStartProblem(ConverterPath); !problem.isEmpty()) {
    ShowFailures(problem);
    return false;
  }
  // The export needs the memory the print image holds.
  ClearPrintImage();

  TLayeredExportOptions o;
  o.Dpi = prj.PrnDPI();
  o.Resampler = resamplerPrint;
  o.LayersVisible = options.LayersVisible;
  o.SignAsLayer = options.SignAsLayer;
  o.EffectsOff = options.EffectsOff;
  const QString temp = LayeredTempPath(destFileName);
  std::vector<TPageFailure> failures;
  bool written = false;
  {
    TBusyCursor busy;
    const int total = LayeredTempLayerCount(prj.GraphList().Count(), prj.TextList().Count(),
                                            prj.FileList().Count(), options.SignAsLayer);
    // The box counts layers, the status bar shows the percentage.
    ShowProgressForm(kPsdTitle, QStringLiteral("Подготовка слоёв ..."), true, total, 1, false);
    struct TCloseBox {
      ~TCloseBox() { CloseProgressForm(); }
    } closeBox;
    // The change flag and everything else of the project are put back inside
    // the export, before the converter starts; the project is not touched
    // after this call.
    written = WriteLayeredExport(prj, frames, o, temp, failures, nullptr, [&](int done, int) {
      if (FormMessage) FormMessage->pbProgress->setValue(done);
      fCtx.Shell.DrawGauge(total > 0 ? done * 100 / total : 0);
      PaintProgressNow();
    });
    fCtx.Shell.DrawGauge(0);
  }
  const QString layerFailures = PageFailuresText(failures);
  if (!written) {
    ShowFailures(layerFailures);
    return false;
  }
  const TConverterOutcome run = RunPsdConverter(fCtx.Shell.Window(), ConverterPath, temp, destFileName);
  if (!run.Ok) {
    // The layer file of a run that made nothing would only fill the folder.
    QString leftover;
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
      leftover = FormatMsg(QStringLiteral("Файл слоёв \"%s\" не удалён."), QDir::toNativeSeparators(temp));
    if (run.Cancelled) {
      fCtx.Shell.ShowStatus(QStringLiteral("Экспорт в PSD формат прерван."));
      ShowFailures(leftover);
      return false;
    }
    QStringList texts{run.Message};
    if (!leftover.isEmpty()) texts << leftover;
    if (!layerFailures.isEmpty()) texts << layerFailures;
    ShowFailures(texts.join(u'\r'));
    return false;
  }
  fCtx.Shell.ShowStatus(QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(destFileName));
  ShowFailures(layerFailures);
  if (options.OpenAfterSave && OpenUrl) {
    const QString folder = QFileInfo(destFileName).absolutePath();
    if (!OpenUrl(QUrl::fromLocalFile(folder)))
      ShowError(FormatMsg(QStringLiteral("Невозможно открыть \"%s\"."), QDir::toNativeSeparators(folder)), MsgError);
  }
  return true;
}

// ---- The web page ----

void TPrintTab::btnConvertToHTMLClick() {
  if (!CurrentProject) return;
  TFormHTMLPars pars(fCtx.Shell.Window());
  pars.seScreenWidth->setValue(HtmlOptions.ScreenWidth);
  pars.seQuality->setValue(HtmlOptions.Quality);
  pars.cbxOpenResFile->setChecked(HtmlOpenAfter);
  if (fCtx.Shell.RunModal(&pars) != QDialog::Accepted) return;
  HtmlOptions.ScreenWidth = pars.seScreenWidth->value();
  HtmlOptions.Quality = pars.seQuality->value();
  HtmlOpenAfter = pars.cbxOpenResFile->isChecked();
  const QString folder = Ui().GetFolderName(QStringLiteral("Папка для web странички"), ProjectFolder());
  if (folder.isEmpty()) return;
  // Both files are replaced: a picture saved there as page.jpg would be lost
  // to the small web copy as surely as an index.html.
  QStringList present;
  for (const QString& name : {kHtmlIndexName, kHtmlPictureName}) {
    const QString path = JoinPath(folder, name);
    if (QFileInfo::exists(path)) present << QDir::toNativeSeparators(path);
  }
  if (!present.isEmpty()) {
    const QString text = present.size() == 1
                             ? FormatMsg(QStringLiteral("Файл \"%s\" уже существует.\rЗаменить его?"), present[0])
                             : QStringLiteral("Файлы \"%1\" и \"%2\" уже существуют.\rЗаменить их?").arg(present[0], present[1]);
    if (Ui().MessageBox(text, MsgAttention, mbYes | mbNo, TMsgIcon::Question, mbNo) != mbYes) return;
  }
  ConvertToHTML(folder, HtmlOptions, HtmlOpenAfter);
}

bool TPrintTab::ConvertToHTML(const QString& folder, const THtmlPageOptions& options, bool openAfter) {
  if (!CurrentProject) return false;
  // The web page shows the print image; one is made when there is none.
  if (!SBSavePicture->isEnabled() || ImagePrn->Bitmap.Empty()) {
    if (!MakePrintView(ChosenPupil())) return false;
  }
  QString error;
  bool ok = false;
  {
    TBusyCursor busy;
    const QString title = CurrentProject->name().isEmpty() ? ProjectBaseName() : CurrentProject->name();
    ok = WriteHtmlPage(folder, title, ImagePrn->Bitmap, CurrentProject->PrnDPI(), options, error);
  }
  if (!ok) {
    ShowError(error, MsgError);
    return false;
  }
  const QString index = JoinPath(folder, kHtmlIndexName);
  fCtx.Shell.ShowStatus(QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(index));
  if (openAfter && OpenUrl && !OpenUrl(QUrl::fromLocalFile(index)))
    ShowError(FormatMsg(QStringLiteral("Невозможно открыть \"%s\"."), QDir::toNativeSeparators(index)), MsgError);
  return true;
}
