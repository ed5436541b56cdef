// The print tab: the print image at the print resolution with its facts, the
// pupil in the one-for-all frame, the resolution control, zoom and hand
// scrolling, saving, printing to a PDF file, the page series, the layered
// export with the converter program, and the web page.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <iostream>

#include "core/image/jpeg_codec.h"
#include "core/page/page_export.h"
#include "core/page/page_person.h"
#include "core/pixel/resample.h"
#include "core/psd/layered_temp.h"
#include "mainwindow/page_frames.h"
#include "mainwindow/tabs/print/batch_save_dialog.h"
#include "mainwindow/tabs/print/converter_run.h"
#include "mainwindow/tabs/print/html_pars_dialog.h"
#include "mainwindow/tabs/print/psd_pars_dialog.h"
#include "tests/mainwindow/bar_recorder.h"
#include "tests/mainwindow/main_window_env.h"
#include "tests/support/psd_reader.h"
#include "tests/support/test_env.h"

namespace mwtest {
namespace {

using albumora::test::ReadFileBytes;
using albumora::test::RunTool;
using albumora::test::TToolRun;

// The JFIF density of a JPEG file.
int JpegDpi(const QByteArray& jpeg) {
  const int at = jpeg.indexOf(QByteArray("JFIF\0", 5));
  if (at < 0 || at + 12 > jpeg.size()) return -1;
  return (uint8_t(jpeg.at(at + 8)) << 8) | uint8_t(jpeg.at(at + 9));
}

// A class page: a teacher and three pupils on 100 x 150 mm, printed at
// 100 DPI (393 x 590 pixels), Борис in the one-for-all slot.
class PrintTabTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Frames of a real size: their screen copies (a fifth) still show detail.
    catfix::WriteFrame(CommonAdditions(), QStringLiteral("default.alf"), QStringLiteral("Простая"), 4, 400, 500);
    catfix::WriteFrame(CommonAdditions(), QStringLiteral("gold.alf"), QStringLiteral("Золотая"), 4, 400, 500);
    MakeForm();
    NewProject(Projects() + "/class.alw");
    TalbProject& p = *CurrentProject;
    p.SetPaperSize(100, 150);
    p.SetPrnDPI(100);
    p.GroundDrawStyle = 4;
    p.GroundColor = 0x00E0C0A0;
    const struct {
      int level;
      const char* caption;
      double x, y;
    } persons[] = {{0, "Мария Ивановна", -0.5, 0.6}, {1, "Аня", 0.5, 0.6}, {1, "Борис", 0, -0.4}, {1, "Вера", -0.5, -0.7}};
    for (const auto& d : persons) {
      const int i = AddPerson(d.level, QString::fromUtf8(d.caption));
      TalbPerson* person = p.FileList().Get(i);
      person->SetFileFrame(QStringLiteral("default.alf"), 0, 0.8);
      person->SetMmSize(25, 31.25);
      person->FrameLeftTop = QPoint(56, 16);
      person->FrameRightBottom = QPoint(456, 496);
      person->X = d.x;
      person->Y = d.y;
    }
    p.SetDefFileFrame_O2A(QStringLiteral("gold.alf"));
    p.SetFrameSize_O2A(40, 50);
    p.O2A_Index = 2;
    // The slot's caption moved to the vignette's middle, over the photo.
    p.O2A_TextCenterX = p.O2A_TextCenterY = 0;
    p.ChangesList().Clear();
    p.SetChanged(false);
    frames = std::make_unique<TCacheFrames>(form->Context().FrameCache, &form->Context().Catalogue);
    Tab().ConverterPath = QStringLiteral(ALBUMORA_PSD_CONVERTER_PATH);
    Tab().OpenUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    form->RequestTab(tabPrint);
    ASSERT_EQ(form->ActiveTab(), tabPrint);
  }

  TPrintTab& Tab() { return *form->PrintTab(); }
  TBitmap32& Image() { return Tab().ImagePrn->Bitmap; }
  QString GridText(int row, int col) {
    const QTableWidgetItem* item = Tab().SG6ImageProps->item(row, col);
    return item ? item->text() : QString();
  }
  // The project file as it is saved now.
  QByteArray Saved() {
    EXPECT_TRUE(CurrentProject->Save());
    CurrentProject->SetChanged(false);
    return ReadFileBytes(CurrentProject->FileName());
  }
  QString Folder(const QString& name) {
    const QString f = Root() + u'/' + name;
    QDir().mkpath(f);
    return f;
  }
  // A program that stands in for the converter: a shell script.
  QString Script(const QString& name, const QString& body) {
    const QString path = Folder("bin") + u'/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
  }

  std::unique_ptr<TCacheFrames> frames;
  QList<QUrl> opened;
};

TEST_F(PrintTabTest, PreviewShowsThePageAtThePrintResolutionWithItsFacts) {
  struct TCase {
    int w, h, dpi;
    QString size, kb;
  };
  const TCase cases[] = {{100, 150, 100, "393 x 590", "906 Kb"}, {210, 297, 300, "2480 x 3507", "33974 Kb"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.dpi);
    CurrentProject->SetPaperSize(c.w, c.h);
    CurrentProject->SetPrnDPI(c.dpi);
    Tab().ShowPrintDpi();
    CurrentProject->ChangesList().Clear();
    CurrentProject->SetChanged(false);
    const int dpi = CurrentProject->DPI();
    Tab().SBPreview->click();
    EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
    EXPECT_EQ(QStringLiteral("%1 x %2").arg(Image().Width()).arg(Image().Height()), c.size);
    EXPECT_EQ(GridText(0, 0), QStringLiteral("DPI"));
    EXPECT_EQ(GridText(0, 1), QString::number(c.dpi));
    EXPECT_EQ(GridText(1, 0), QStringLiteral("Размер изображения"));
    EXPECT_EQ(GridText(1, 1), c.size);
    EXPECT_EQ(GridText(2, 1), QStringLiteral("32 bit"));
    EXPECT_EQ(GridText(3, 0), QStringLiteral("Размер BMP файла"));
    EXPECT_EQ(GridText(3, 1), c.kb);
    EXPECT_TRUE(Tab().SBSavePicture->isEnabled());
    EXPECT_TRUE(Tab().SBPrint->isEnabled());
    EXPECT_TRUE(form->aSavePreprint->isEnabled());
    EXPECT_TRUE(form->aPrint->isEnabled());
    EXPECT_TRUE(form->StatusText->text().startsWith(QStringLiteral("Duration: ")));
    // The render works at its own resolution: the project keeps its own.
    EXPECT_EQ(CurrentProject->DPI(), dpi);
    EXPECT_FALSE(CurrentProject->Changed());
    EXPECT_EQ(CurrentProject->ChangesList().Count(), 0);
    // The whole image fits the view at the start.
    EXPECT_NEAR(Tab().ImagePrn->Scale(), Tab().minPrnScale, 1e-9);
  }
}

TEST_F(PrintTabTest, PrintImageIsTheCanvasPageAtTheHigherResolution) {
  Tab().SBPreview->click();
  ASSERT_EQ(Image().Width(), 393);
  // The layout canvas draws the same page from the same routines at its
  // resolution with the frames' screen copies.
  TPageRenderOptions canvas;
  canvas.Dpi = dpiScreen;
  canvas.FrameSize = TPageFrameSize::Screen;
  canvas.Resampler = resamplerEditor;
  canvas.CaptionQuality = 2;
  TBitmap32 screen;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(MakeResultBitmap(*CurrentProject, *frames, canvas, screen, failures));
  const TBitmap32 rescaled = ResizeBitmap(screen, Image().Width(), Image().Height(), TResamplerKind::rkLinear);
  int64_t differing = 0;
  for (int y = 0; y < Image().Height(); ++y)
    for (int x = 0; x < Image().Width(); ++x) {
      const TColor32 a = Image().Pixel(x, y), b = rescaled.Pixel(x, y);
      if (std::abs(RedOf(a) - RedOf(b)) > 60 || std::abs(GreenOf(a) - GreenOf(b)) > 60 ||
          std::abs(BlueOf(a) - BlueOf(b)) > 60)
        ++differing;
    }
  EXPECT_LT(double(differing) / (393.0 * 590.0), 0.01);
}

TEST_F(PrintTabTest, ChosenPupilFillsTheSlotAndEverythingIsPutBack) {
  const QByteArray before = Saved();
  ASSERT_EQ(Tab().cbStudents->count(), 3);
  EXPECT_EQ(Tab().cbStudents->currentText(), QStringLiteral("Борис"));
  Tab().SBPreview->click();
  const TBitmap32 boris = Image();
  Tab().cbStudents->setCurrentIndex(2);  // Вера
  EXPECT_EQ(Tab().ChosenPupil(), 3);
  Tab().SBPreview->click();
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_FALSE(Image() == boris);
  EXPECT_EQ(CurrentProject->FileList().Get(2)->Caption(), QStringLiteral("Борис"));
  EXPECT_EQ(CurrentProject->FileList().Get(3)->Caption(), QStringLiteral("Вера"));
  EXPECT_FALSE(CurrentProject->Changed());
  EXPECT_EQ(Saved(), before);
  // Choosing the pupil in the slot again gives the first page.
  Tab().cbStudents->setCurrentIndex(1);
  Tab().SBPreview->click();
  EXPECT_TRUE(Image() == boris);
}

TEST_F(PrintTabTest, SlotThatNamesNoPupilIsNoSlot) {
  for (const int slot : {0, 9, -1}) {
    SCOPED_TRACE(slot);
    CurrentProject->O2A_Index = slot;
    form->RequestTab(tabProject);
    form->RequestTab(tabPrint);
    EXPECT_FALSE(Tab().cbStudents->isEnabled());
    EXPECT_FALSE(Tab().sbBatchSave->isEnabled());
    EXPECT_EQ(Tab().ChosenPupil(), -1);
    Tab().SBPreview->click();
    EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
    EXPECT_FALSE(Image().Empty());
    EXPECT_EQ(CurrentProject->FileList().Get(2)->Caption(), QStringLiteral("Борис"));
  }
}

TEST_F(PrintTabTest, FailuresOfARenderAreShownInOneMessage) {
  // The frame cache falls back to the default frame: a frame is missing only
  // when no folder has it nor the default.
  QFile::remove(CommonAdditions() + "/default.alf");
  form->Context().FrameCache.Clear();
  // Two persons with a frame of their own, as the framing tab leaves them.
  for (int i : {2, 3}) {
    CurrentProject->FileList().Get(i)->SetFileFrame(QStringLiteral("gold.alf"), 0, 0.8);
    CurrentProject->FileList().Get(i)->isDefFileFrame = false;
  }
  CurrentProject->FileList().Get(3)->SetMmSize(0, 0);
  Tab().SBPreview->click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].caption, MsgError);
  EXPECT_EQ(ui->messages[0].text,
            QStringLiteral(" Кадр Мария Ивановна не подготовлен! Не найдена рамка.\r"
                           " Кадр Аня не подготовлен! Не найдена рамка.\r"
                           " Кадр Вера не подготовлен! Не определены размеры рамки.\r"
                           "Задайте размеры рамки для этой фотографии на закладке \"Рамки и Подписи\""));
  // The others are drawn.
  EXPECT_FALSE(Image().Empty());
  EXPECT_TRUE(Tab().SBSavePicture->isEnabled());
}

TEST_F(PrintTabTest, ResolutionChangeTurnsSavingAndPrintingOff) {
  Tab().SBPreview->click();
  ASSERT_TRUE(Tab().SBSavePicture->isEnabled());
  // The same value changes nothing.
  Tab().sePrnDPI->setValue(100);
  EXPECT_TRUE(Tab().SBSavePicture->isEnabled());
  EXPECT_FALSE(CurrentProject->Changed());
  // Another one is the project's (and the next project's) print resolution.
  Tab().sePrnDPI->setValue(150);
  EXPECT_EQ(CurrentProject->PrnDPI(), 150);
  EXPECT_EQ(dpiPrint, 150);
  EXPECT_TRUE(CurrentProject->Changed());
  EXPECT_FALSE(Tab().SBSavePicture->isEnabled());
  EXPECT_FALSE(Tab().SBPrint->isEnabled());
  EXPECT_FALSE(form->aSavePreprint->isEnabled());
  EXPECT_FALSE(form->aPrint->isEnabled());
  form->aMakePreprint->trigger();
  EXPECT_EQ(Image().Width(), 590);
  EXPECT_TRUE(Tab().SBPrint->isEnabled());
}

TEST_F(PrintTabTest, ZoomStopsAtItsLimitsAndTheHandScrollsThePicture) {
  Tab().ImagePrn->resize(300, 300);
  Tab().SBPreview->click();
  const double min = Tab().minPrnScale;
  EXPECT_NEAR(min, 0.95 * std::min(double(Tab().ImagePrn->ViewportSize().width()) / 393,
                                   double(Tab().ImagePrn->ViewportSize().height()) / 590),
              1e-9);
  for (int i = 0; i < 40; ++i) Tab().PrintZoomInc();
  const double top = Tab().ImagePrn->Scale();
  EXPECT_GE(top, 15 * min);
  EXPECT_LT(top / 1.25, 15 * min);
  for (int i = 0; i < 80; ++i) Tab().PrintZoomDec();
  const double bottom = Tab().ImagePrn->Scale();
  EXPECT_LE(bottom, min / 2);
  EXPECT_GT(bottom * 1.25, min / 2);

  // At four times the fitting scale the picture is dragged by the hand.
  Tab().ImagePrn->SetScale(4 * min);
  const double x0 = Tab().ImagePrn->OffsetHorz(), y0 = Tab().ImagePrn->OffsetVert();
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, Tab().ImagePrn->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(Tab().ImagePrn, &e);
  };
  send(QEvent::MouseButtonPress, QPointF(150, 150), Qt::LeftButton);
  EXPECT_TRUE(Tab().Print_ScrollMode);
  send(QEvent::MouseMove, QPointF(130, 110), Qt::LeftButton);
  EXPECT_NEAR(Tab().ImagePrn->OffsetHorz() - x0, -20, 1.01);
  EXPECT_NEAR(Tab().ImagePrn->OffsetVert() - y0, -40, 1.01);
  send(QEvent::MouseButtonRelease, QPointF(130, 110), Qt::NoButton);
  EXPECT_FALSE(Tab().Print_ScrollMode);
}

TEST_F(PrintTabTest, SavingAddsTheChosenExtensionAndReportsAFailedWrite) {
  Tab().SBPreview->click();
  const QString folder = Folder("pictures");
  struct TCase {
    QString typed;
    int filter;
    QString written;
  };
  const TCase cases[] = {{"page", 0, "page.jpg"},
                         {"page", 2, "page.bmp"},
                         {"Выпуск 2024.11", 1, "Выпуск 2024.11.jpeg"},
                         {"Выпуск 2024.11", 2, "Выпуск 2024.11.bmp"},
                         {"copy.JPEG", 0, "copy.JPEG"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ui->fileNames.push_back(folder + u'/' + c.typed);
    ui->filterIndexes.push_back(c.filter);
    Tab().SBSavePicture->click();
    const QByteArray bytes = ReadFileBytes(folder + u'/' + c.written);
    ASSERT_FALSE(bytes.isEmpty());
    if (c.written.endsWith(QStringLiteral(".bmp"))) continue;
    EXPECT_EQ(JpegDpi(bytes), 100);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadJPEGSize(bytes, w, h));
    EXPECT_EQ(QSize(w, h), QSize(393, 590));
  }
  EXPECT_TRUE(ui->messages.empty());
  ASSERT_FALSE(ui->dialogs.empty());
  EXPECT_EQ(ui->dialogs.back().title, QStringLiteral("Сохранение Образа проекта"));
  EXPECT_TRUE(ui->dialogs.back().filter.startsWith(QStringLiteral("JPEG Image File (*.jpg)|*.jpg|")));
  // A folder that is not there.
  const QString gone = Root() + "/gone/page.jpg";
  ui->fileNames.push_back(gone);
  Tab().SBSavePicture->click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Cохранение в ") + gone)) << ui->messages[0].text.toStdString();
  EXPECT_FALSE(QFile::exists(gone));
}

TEST_F(PrintTabTest, PrintingToAPdfFileGivesOnePageWithThePictureAtItsSize) {
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdfimages").isEmpty() ||
      QStandardPaths::findExecutable("pdftoppm").isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed; tools/setup.sh installs it";
  Tab().SBPreview->click();
  struct TCase {
    QPageSize::PageSizeId paper;
    const char* size;
    int ppi;                 // of the picture on the page
    double widthMm;          // printed width
  };
  const TCase cases[] = {
      {QPageSize::A4, "Page size:\\s+595(\\.\\d+)? x 842 pts", 100, 100},  // at its own size, centred
      {QPageSize::A6, "Page size:\\s+297(\\.\\d+)? x 420 pts", 101, 98.6},  // shrunk to the sheet's 148 mm height
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.size);
    const QString pdf = Folder("print") + QStringLiteral("/page%1.pdf").arg(int(c.paper));
    execModal = [&](QDialog* d) {
      auto* dialog = qobject_cast<QPrintDialog*>(d);
      if (!dialog) return int(QDialog::Rejected);
      QPrinter* printer = dialog->printer();
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      printer->setPageSize(QPageSize(c.paper));
      printer->setPageOrientation(QPageLayout::Portrait);
      return int(QDialog::Accepted);
    };
    form->StatusText->clear();
    Tab().SBPrint->click();
    EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
    // Only a shrunk page is noted, with its scale.
    EXPECT_EQ(form->StatusText->text().contains(QStringLiteral("в масштабе 98,9 %")), c.paper == QPageSize::A6)
        << form->StatusText->text().toStdString();
    const TToolRun info = RunTool("pdfinfo", {pdf});
    ASSERT_TRUE(info.ok);
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Pages:\\s+1\n"))) << info.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression(QString::fromUtf8(c.size)))) << info.out.toStdString();
    const TToolRun images = RunTool("pdfimages", {"-list", pdf});
    ASSERT_TRUE(images.ok);
    const QStringList lines = QString::fromUtf8(images.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << images.out.toStdString();  // two heading lines, one picture
    const QStringList f = lines[2].simplified().split(' ');
    EXPECT_EQ(f[3], "393");
    EXPECT_EQ(f[4], "590");
    EXPECT_EQ(f[12].toInt(), c.ppi);
    EXPECT_EQ(f[13].toInt(), c.ppi);
    // Rendered at 50 DPI, the picture is centred on the sheet.
    const TToolRun ppm = RunTool("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, pdf});
    ASSERT_TRUE(ppm.ok);
    QImage sheet(pdf + ".png");
    ASSERT_FALSE(sheet.isNull());
    int l = sheet.width(), r = -1, t = sheet.height(), b = -1;
    for (int y = 0; y < sheet.height(); ++y)
      for (int x = 0; x < sheet.width(); ++x)
        if (qGray(sheet.pixel(x, y)) < 245) {
          l = std::min(l, x);
          r = std::max(r, x);
          t = std::min(t, y);
          b = std::max(b, y);
        }
    ASSERT_GE(r, l);
    EXPECT_NEAR((l + r + 1) / 2.0, sheet.width() / 2.0, 2);
    EXPECT_NEAR((t + b + 1) / 2.0, sheet.height() / 2.0, 2);
    EXPECT_NEAR(r - l + 1, c.widthMm * 50 / 25.4, 2);
  }
}

TEST_F(PrintTabTest, AnA4PageAt300DpiPrintsOnA4AtItsOwnSize) {
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdfimages").isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed; tools/setup.sh installs it";
  CurrentProject->SetPaperSize(210, 297);
  CurrentProject->SetPrnDPI(300);
  Tab().SBPreview->click();
  ASSERT_EQ(Image().Width(), 2480);
  ASSERT_EQ(Image().Height(), 3507);
  const QString pdf = Folder("print") + QStringLiteral("/a4.pdf");
  execModal = [&](QDialog* d) {
    auto* dialog = qobject_cast<QPrintDialog*>(d);
    if (!dialog) return int(QDialog::Rejected);
    // The paper the page asks for is already offered.
    EXPECT_EQ(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  };
  form->StatusText->clear();
  Tab().SBPrint->click();
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
  EXPECT_FALSE(form->StatusText->text().contains(QStringLiteral("масштабе")));
  const TToolRun info = RunTool("pdfinfo", {pdf});
  ASSERT_TRUE(info.ok);
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Pages:\\s+1\n"))) << info.out.toStdString();
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts")))
      << info.out.toStdString();
  const TToolRun images = RunTool("pdfimages", {"-list", pdf});
  ASSERT_TRUE(images.ok);
  const QStringList lines = QString::fromUtf8(images.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << images.out.toStdString();
  const QStringList f = lines[2].simplified().split(' ');
  EXPECT_EQ(f[3], "2480");
  EXPECT_EQ(f[4], "3507");
  EXPECT_EQ(f[12], "300");
  EXPECT_EQ(f[13], "300");
}

// A PDF file is replaced by a print only with a whole one. A print cut short
// by a full disk or by the file size limit says why and leaves the older file
// of that name as it was; a print that succeeds gives it the older file's
// permissions. Nothing else is left in the folder either way.
TEST_F(PrintTabTest, APdfFileIsReplacedOnlyByAWholePrint) {
  Tab().SBPreview->click();
  const QByteArray older = "%PDF-1.4\n% an older print\n%%EOF\n";
  // Answers the print dialog with a PDF file.
  const auto printTo = [&](const QString& pdf) {
    execModal = [pdf](QDialog* d) {
      auto* dialog = qobject_cast<QPrintDialog*>(d);
      if (!dialog) return int(QDialog::Rejected);
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setOutputFileName(pdf);
      return int(QDialog::Accepted);
    };
    ui->messages.clear();
    Tab().SBPrint->click();
  };
  // The size of the whole print.
  const QString measured = Folder("measured") + "/page.pdf";
  printTo(measured);
  const qint64 whole = QFileInfo(measured).size();
  ASSERT_GT(whole, 16 * 1024);

  enum class TLimit { None, FileSize, FullDisk };
  const struct {
    const char* what;
    TLimit limit;
    QString reason;  // empty: the print succeeds
  } cases[] = {
      {"succeeds", TLimit::None, QString()},
      {"file size limit", TLimit::FileSize, QStringLiteral("Файл слишком велик")},
      {"full disk", TLimit::FullDisk, QStringLiteral("Нет свободного места на диске")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = Folder(QString::fromLatin1(c.what));
    // A small file system of its own, where the system lets us mount one:
    // room for the older file and 4 KB more.
    if (c.limit == TLimit::FullDisk &&
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0) {
      std::cerr << "not tested here, no small file system can be mounted: " << c.what << "\n";
      continue;
    }
    const auto unmount = qScopeGuard([&] {
      if (c.limit == TLimit::FullDisk) ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });
    const QString pdf = folder + "/page.pdf";
    ASSERT_TRUE(albumora::test::WriteFileBytes(pdf, older));
    ASSERT_TRUE(QFile::setPermissions(pdf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QFileDevice::Permissions permissions = QFileInfo(pdf).permissions();
    if (c.limit == TLimit::FileSize) {
      // Writes beyond half the print fail (EFBIG) instead of ending the program.
      struct sigaction ignore {}, before {};
      ignore.sa_handler = SIG_IGN;
      ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
      rlimit limit{}, saved{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
      limit = saved;
      limit.rlim_cur = rlim_t(whole / 2);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
      printTo(pdf);
      ::setrlimit(RLIMIT_FSIZE, &saved);
      ::sigaction(SIGXFSZ, &before, nullptr);
    } else {
      printTo(pdf);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"page.pdf"});
    const QByteArray now = albumora::test::ReadFileBytes(pdf);
    if (c.reason.isEmpty()) {
      EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
      EXPECT_EQ(now.size(), whole);
      EXPECT_TRUE(now.startsWith("%PDF-") && now.trimmed().endsWith("%%EOF"));
      EXPECT_EQ(QFileInfo(pdf).permissions(), permissions);
      continue;
    }
    EXPECT_EQ(now, older);
    EXPECT_EQ(MessageTexts().join('|').toStdString(),
              QStringLiteral("Печать в файл \"%1\" не выполнена.\r%2").arg(pdf, c.reason).toStdString());
    for (const auto& m : ui->messages) EXPECT_EQ(m.caption, MsgError);
  }
}

TEST_F(PrintTabTest, PlacementKeepsThePictureSizeCentredAndShrinksOnlyToFit) {
  const QRectF a4(0, 0, 4960, 7016);  // 600 DPI
  struct TCase {
    const char* what;
    QSize image;
    int dpi;
    QRectF expected;
    double scale;
    double sheetWidth = 4960;
  };
  const TCase cases[] = {
      {"smaller than the sheet", {300, 600}, 100, {2480 - 900, 3508 - 1800, 1800, 3600}, 1},
      // 2480 x 3507 at 300 DPI is a hair inside A4: its own size, no margins.
      {"A4 on A4", {2480, 3507}, 300, {0, 1, 4960, 7014}, 1},
      // A sheet rounded to whole points is a hair smaller than the page.
      {"A4 on a sheet 0.2 mm narrower", {2480, 3507}, 300, {-2.5, 1, 4960, 7014}, 1, 4955},
      {"taller than the sheet", {600, 1403}, 100, {2480 - 3600 * 7016 / 8418.0 / 2, 0, 3600 * 7016 / 8418.0, 7016},
       7016 / 8418.0},
      {"wider than the sheet", {992, 100}, 100, {0, 3508 - 250, 4960, 500}, 4960 / 5952.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TPrintPlacement r = PrintPlacement(c.image, c.dpi, QRectF(0, 0, c.sheetWidth, 7016), 600);
    EXPECT_NEAR(r.Target.left(), c.expected.left(), 1e-6);
    EXPECT_NEAR(r.Target.top(), c.expected.top(), 1e-6);
    EXPECT_NEAR(r.Target.width(), c.expected.width(), 1e-6);
    EXPECT_NEAR(r.Target.height(), c.expected.height(), 1e-6);
    EXPECT_NEAR(r.Scale, c.scale, 1e-9);
    EXPECT_EQ(PrintScaleNote(r.Scale).isEmpty(), c.scale == 1);
  }
  EXPECT_TRUE(PrintPlacement(QSize(), 100, a4, 600).Target.isEmpty());
  EXPECT_TRUE(PrintPlacement(QSize(10, 10), 0, a4, 600).Target.isEmpty());
  EXPECT_EQ(PrintScaleNote(0.7071), QStringLiteral("Лист меньше страницы: страница напечатана в масштабе 70,7 %."));
}

TEST_F(PrintTabTest, SeriesWritesAPagePerPupilAndLeavesTheProjectAsItWas) {
  const QByteArray before = Saved();
  const QString folder = Root() + "/series/new";  // not there yet: the dialog offers to make it
  int runs = 0;
  execModal = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormBatchSave*>(d);
    if (!dialog) return int(QDialog::Rejected);
    ++runs;
    dialog->eFolderPath->setText(folder);
    dialog->eFilePrefix->setText(QStringLiteral("Стр"));
    EXPECT_EQ(dialog->lblExample->text(), QStringLiteral("Стр(01)-Аня.jpg"));
    dialog->cbxAddName->setChecked(false);
    dialog->eFilePrefixChange();
    EXPECT_EQ(dialog->lblExample->text(), QStringLiteral("Стр(01).jpg"));
    dialog->cbxAddName->setChecked(true);
    dialog->btnOk->click();
    return dialog->result();
  };
  ui->answers.push_back(mbYes);  // make the folder
  Tab().SBPreview->click();
  Tab().sbBatchSave->click();
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(ui->messages.size(), 1u);  // the folder question only
  EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("не существует")));
  const QStringList names = {"Стр(01)-Аня.jpg", "Стр(02)-Борис.jpg", "Стр(03)-Вера.jpg"};
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), names);
  // Each page holds its pupil in the slot: no two pages alike.
  QSet<QByteArray> pages;
  for (const QString& n : names) pages.insert(ReadFileBytes(folder + u'/' + n));
  EXPECT_EQ(pages.size(), 3);
  EXPECT_EQ(BatchFolderPath, folder);
  EXPECT_EQ(Tab().BatchPrefix, QStringLiteral("Стр"));
  EXPECT_TRUE(Image().Empty());  // the shown image was another pupil's
  EXPECT_FALSE(Tab().SBSavePicture->isEnabled());
  EXPECT_FALSE(CurrentProject->Changed());
  EXPECT_EQ(Saved(), before);
}

TEST_F(PrintTabTest, SeriesShowsItsFailuresOnceAndCanBeStopped) {
  CurrentProject->FileList().Get(0)->SetMmSize(0, 0);  // the teacher cannot be drawn on any page
  const QString folder = Folder("series");
  execModal = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormBatchSave*>(d);
    if (!dialog) return int(QDialog::Rejected);
    dialog->eFolderPath->setText(folder);
    dialog->btnOk->click();
    return dialog->result();
  };
  Tab().sbBatchSave->click();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].caption, MsgError);
  EXPECT_EQ(ui->messages[0].text.count(QStringLiteral("Мария Ивановна")), 1) << ui->messages[0].text.toStdString();
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Сохранено файлов: 3 из 3.")));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);

  // "Отмена" while the series runs stops it after the page being made.
  ui->messages.clear();
  CurrentProject->FileList().Get(0)->SetMmSize(25, 31.25);
  const QString stopped = Folder("stopped");
  execModal = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormBatchSave*>(d);
    if (!dialog) return int(QDialog::Rejected);
    dialog->eFolderPath->setText(stopped);
    QTimer::singleShot(0, dialog, [dialog] {
      EXPECT_TRUE(dialog->Running());
      dialog->btnCancel->click();
    });
    dialog->btnOk->click();
    return dialog->result();
  };
  Tab().sbBatchSave->click();
  EXPECT_EQ(QDir(stopped).entryList(QDir::Files).size(), 1);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Сохранение прервано.")));
  EXPECT_EQ(CurrentProject->FileList().Get(2)->Caption(), QStringLiteral("Борис"));
}

// A series stopped by a page that cannot be written, with more persons left
// out of its pages than the message lists: why it stopped is among the lines
// shown, before the persons, not cut off after them.
TEST_F(PrintTabTest, ASeriesStoppedAfterManyFailuresSaysWhyBeforeThem) {
  // Nobody but the slot has a frame: the default frame is gone.
  QFile::remove(CommonAdditions() + "/default.alf");
  form->Context().FrameCache.Clear();
  for (int i = 1; i <= kMaxFailuresShown; ++i) AddPerson(1, QStringLiteral("Ученик %1").arg(i));
  const QString folder = Folder("series");
  // The first page's name is taken by a folder: its write fails.
  const QString first = folder + QStringLiteral("/Стр(01)-Аня.jpg");
  ASSERT_TRUE(QDir().mkpath(first));
  execModal = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormBatchSave*>(d);
    if (!dialog) return int(QDialog::Rejected);
    dialog->eFolderPath->setText(folder);
    dialog->eFilePrefix->setText(QStringLiteral("Стр"));
    dialog->cbxAddName->setChecked(true);
    dialog->btnOk->click();
    return dialog->result();
  };
  Tab().sbBatchSave->click();
  ASSERT_EQ(ui->messages.size(), 1u);
  const QString text = ui->messages[0].text;
  EXPECT_EQ(ui->messages[0].caption, MsgError);
  EXPECT_GT(text.count(QStringLiteral(" не подготовлен!")), 0) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("…"))) << text.toStdString();
  const int why = text.indexOf(QStringLiteral("Cохранение в ") + first);
  ASSERT_GE(why, 0) << text.toStdString();
  EXPECT_LT(why, text.indexOf(QStringLiteral(" Кадр "))) << text.toStdString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Сохранение остановлено: файл страницы не записан.\r"))) << text.toStdString();
}

// A layered file that cannot be made after more persons than the message
// lists were left out: the reason comes first, then the persons, cut after
// ten as ever.
TEST_F(PrintTabTest, AnExportThatFailsAfterManyPersonsSaysWhyFirst) {
  QFile::remove(CommonAdditions() + "/default.alf");
  form->Context().FrameCache.Clear();
  for (int i = 1; i <= kMaxFailuresShown; ++i) AddPerson(1, QStringLiteral("Ученик %1").arg(i));
  const QString folder = Folder("psd");
  const QString moved = Root() + "/psd moved";
  const QString temp = folder + "/albconvert.tmp";
  // Once the layer file is open, its folder goes away under it: every layer
  // is still written, and the file cannot be put in place at the end.
  TFormMessage box(form.get());
  bool gone = false;
  QObject::connect(box.pbProgress, &QProgressBar::valueChanged, [&](int value) {
    if (value > 0 && !gone) gone = QDir().rename(folder, moved);
  });
  EXPECT_FALSE(Tab().MakePSD(folder + "/page.psd", TPsdExportOptions()));
  EXPECT_TRUE(gone);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].caption, MsgError);
  const QStringList lines = ui->messages[0].text.split(u'\r');
  ASSERT_GT(lines.size(), 2) << ui->messages[0].text.toStdString();
  EXPECT_EQ(lines[0].toStdString(), MsgLayerFileNotWritten.arg(temp).toStdString());
  EXPECT_FALSE(lines[1].isEmpty());  // the system's reason
  EXPECT_FALSE(lines[1].contains(QStringLiteral("Кадр"))) << lines[1].toStdString();
  // Ten failures in all, the reason among them.
  EXPECT_EQ(lines.filter(QStringLiteral(" не подготовлен! Не найдена рамка.")).size(), kMaxFailuresShown - 1);
  EXPECT_EQ(lines.last(), QStringLiteral("…"));
}

TEST_F(PrintTabTest, ExportMakesAPsdThatTwoReadersOpenWithEveryLayer) {
  const QByteArray before = Saved();
  CurrentProject->SetChanged(true);
  Tab().SBPreview->click();
  const QString folder = Folder("psd");
  execModal = [&](QDialog* d) {
    auto* pars = qobject_cast<TFormPSDPars*>(d);
    if (!pars) return int(QDialog::Rejected);
    EXPECT_FALSE(pars->cbxSignAsLayer->isChecked());
    pars->cbxSignAsLayer->setChecked(true);
    pars->cbxOpenFolder->setChecked(true);
    return int(QDialog::Accepted);
  };
  ui->fileNames.push_back(folder + "/Выпуск");
  Tab().btnExportToPSD->click();
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
  const QString psd = folder + "/Выпуск.psd";
  EXPECT_FALSE(QFile::exists(folder + "/albconvert.tmp"));  // the converter removed it
  EXPECT_TRUE(Image().Empty());                              // the export empties the print image
  EXPECT_FALSE(Tab().SBSavePicture->isEnabled());
  EXPECT_FALSE(form->aPrint->isEnabled());
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
  EXPECT_TRUE(CurrentProject->Changed());

  // What the export wrote, layer by layer.
  TLayeredExportOptions o;
  o.Dpi = 100;
  o.SignAsLayer = true;
  std::vector<TPageFailure> failures;
  const QString temp = Folder("expected") + "/albconvert.tmp";
  ASSERT_TRUE(WriteLayeredExport(*CurrentProject, *frames, o, temp, failures));
  TLayeredTempHeader header;
  std::vector<TLayeredTempLayer> layers;
  ASSERT_TRUE(ReadLayeredTemp(ReadFileBytes(temp), header, layers));
  ASSERT_EQ(layers.size(), 1u + 2 * 4);

  albumora::test::TPsdReadFile file;
  QString error;
  ASSERT_TRUE(albumora::test::ReadPsd(ReadFileBytes(psd), file, &error)) << error.toStdString();
  EXPECT_EQ(file.Width, 393);
  EXPECT_EQ(file.Height, 590);
  EXPECT_EQ(file.DpiX, 100);
  ASSERT_EQ(file.Layers.size(), layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    SCOPED_TRACE(layers[i].Name.toStdString());
    const auto& l = file.Layers[i];
    EXPECT_EQ(l.UnicodeName, layers[i].Name);
    EXPECT_EQ(l.Left, layers[i].Left);
    EXPECT_EQ(l.Top, layers[i].Top);
    EXPECT_EQ(l.Opacity, layers[i].Opacity);
    EXPECT_TRUE(l.Visible());
    EXPECT_TRUE(l.Pixels == layers[i].Pixels);
  }
  EXPECT_EQ(layers[2].Name, QStringLiteral("Подпись: Мария Ивановна"));

  if (!QStandardPaths::findExecutable("identify").isEmpty()) {
    const TToolRun id = RunTool("identify", {"-format", "%l|%X|%Y|%w|%h\n", psd});
    ASSERT_TRUE(id.ok);
    const QStringList lines = QString::fromUtf8(id.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + int(layers.size())) << id.out.toStdString();
    for (size_t i = 0; i < layers.size(); ++i) {
      const QStringList f = lines[int(i) + 1].split('|');
      ASSERT_EQ(f.size(), 5);
      EXPECT_EQ(f[0], layers[i].Name);
      EXPECT_EQ(f[1].toInt(), layers[i].Left);
      EXPECT_EQ(f[2].toInt(), layers[i].Top);
      EXPECT_EQ(f[3].toInt(), layers[i].Pixels.Width());
      EXPECT_EQ(f[4].toInt(), layers[i].Pixels.Height());
    }
  }
  CurrentProject->SetChanged(false);
  EXPECT_EQ(Saved(), before);
}

TEST_F(PrintTabTest, ConverterThatIsMissingOrFailsIsReported) {
  const QString folder = Folder("fail");
  const QString dest = folder + "/page.psd";
  const QString temp = folder + "/albconvert.tmp";
  struct TCase {
    const char* what;
    QString program;
    QString message;
    bool oldDest;  // a file of the destination's name is there before
  };
  const QString missing = Root() + "/bin/none";
  // Marked executable, but nothing the system can start.
  const QString notProgram = Script("garbage", "");
  {
    QFile f(notProgram);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x7f" "ELF\x02\x01 not a program");
  }
  const QString crash = Script("crash", "kill -9 $$");
  // There, but the system will not run it.
  const QString notRunnable = Script("noexec", "touch \"$2\"");
  ASSERT_TRUE(QFile::setPermissions(notRunnable, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  const QString folderProgram = Folder("bin/folder");
  const TCase cases[] = {
      {"missing", missing, MsgConverterMissing.arg(missing), false},
      {"error status", Script("fails", "echo 'Файл слоёв повреждён.' >&2; exit 1"),
       MsgConverterFailed.arg(1) + "\rФайл слоёв повреждён.", false},
      {"no result", Script("silent", "exit 0"), MsgConverterNoResult.arg(dest), false},
      {"old file left untouched", Script("lazy", "exit 0"), MsgConverterLeftOldFile.arg(dest), true},
      {"crash", crash, MsgConverterCrashed.arg(crash), false},
      {"not a program", notProgram, MsgConverterNotStarted.arg(notProgram) + "\rФайл не является программой", false},
      {"no execute permission", notRunnable, MsgConverterNotStarted.arg(notRunnable) + "\rНет прав доступа", false},
      {"a folder", folderProgram, MsgConverterNotStarted.arg(folderProgram) + "\rУказана папка, а не файл", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ui->messages.clear();
    QFile::remove(dest);
    if (c.oldDest) {
      ASSERT_TRUE(albumora::test::WriteFileBytes(dest, "an older export"));
    }
    Tab().ConverterPath = c.program;
    CurrentProject->SetChanged(true);
    EXPECT_FALSE(Tab().MakePSD(dest, TPsdExportOptions()));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, c.message);
    EXPECT_EQ(ui->messages[0].caption, MsgError);
    EXPECT_TRUE(CurrentProject->Changed());
    EXPECT_EQ(QFile::exists(dest), c.oldDest);
    // Nothing of a failed run stays behind.
    EXPECT_FALSE(QFile::exists(temp));
  }
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PrintTabTest, AMissingConverterIsFoundOutBeforeAnythingIsRendered) {
  Tab().SBPreview->click();
  ASSERT_FALSE(Image().Empty());
  const QString notRunnable = Script("noexec", "touch \"$2\"");
  ASSERT_TRUE(QFile::setPermissions(notRunnable, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  for (const QString& program : {Root() + "/bin/none", notRunnable}) {
    SCOPED_TRACE(program.toStdString());
    Tab().ConverterPath = program;
    const QString folder = Folder("early");
    EXPECT_FALSE(Tab().MakePSD(folder + "/page.psd", TPsdExportOptions()));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_FALSE(Image().Empty());  // the print image was not given up for nothing
  }
}

TEST_F(PrintTabTest, ConverterIsWaitedForWithAModalWindowThatCanStopIt) {
  const QString folder = Folder("wait");
  const QString dest = folder + "/page.psd";
  Tab().ConverterPath = Script("slow", "sleep 30; touch \"$2\"");
  bool sawModal = false;
  QTimer::singleShot(300, form.get(), [&] {
    auto* wait = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    sawModal = wait && wait->objectName() == QStringLiteral("ConverterWait") && wait->isVisible();
    if (!wait) return;
    for (QPushButton* b : wait->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Отмена")) b->click();
  });
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(Tab().MakePSD(dest, TPsdExportOptions()));
  EXPECT_LT(timer.elapsed(), 20000);
  EXPECT_TRUE(sawModal);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_FALSE(QFile::exists(dest));
  EXPECT_FALSE(QFile::exists(folder + "/albconvert.tmp"));  // a stopped run leaves no layer file
}

// The progress box counts the layers, the status bar's gauge shows the
// percentage: with 21 layers the percentages of the first layers lie on the
// box's scale too, and a box that took them would jump back and forth.
TEST_F(PrintTabTest, ExportCountsLayersInTheBoxAndPercentsInTheStatusBar) {
  TalbProject& p = *CurrentProject;
  for (int i = 0; i < 16; ++i) {
    p.AddText();
    p.TextList().GetPhText(i)->Text = QStringList{QStringLiteral("Строка %1").arg(i + 1)};
  }
  const int layers = 1 + 16 + 4;
  form->show();
  QCoreApplication::processEvents();  // the window's first paint goes before the export
  TFormMessage box(form.get());
  TBarRecorder bars(box.pbProgress, form->StatusGauge);
  Tab().ConverterPath = Script("quick", "touch \"$2\"");
  const QString dest = Folder("bars") + "/page.psd";
  ASSERT_TRUE(Tab().MakePSD(dest, TPsdExportOptions()));
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
  EXPECT_TRUE(QFile::exists(dest));
  EXPECT_FALSE(box.isVisible());

  std::vector<int> counted, percents;
  for (int done = 1; done <= layers; ++done) {
    counted.push_back(done);
    percents.push_back(done * 100 / layers);
  }
  percents.push_back(0);  // the status bar is cleared when the export ends
  EXPECT_EQ(bars.boxValues, counted);
  EXPECT_EQ(bars.boxScales, std::vector<int>(counted.size(), layers));
  EXPECT_EQ(bars.gaugePainted, percents);
}

TEST_F(PrintTabTest, WebPageHoldsThePictureAtTheScreenWidth) {
  CurrentProject->SetPrnDPI(300);
  Tab().ShowPrintDpi();
  const QString folder = Folder("www");
  int asked = 0;
  execModal = [&](QDialog* d) {
    auto* pars = qobject_cast<TFormHTMLPars*>(d);
    if (!pars) return int(QDialog::Rejected);
    // The answers are kept for the next time.
    EXPECT_EQ(pars->seScreenWidth->value(), asked++ == 0 ? 1024 : 800);
    EXPECT_EQ(pars->seQuality->value(), 8);
    pars->seScreenWidth->setValue(800);
    pars->cbxOpenResFile->setChecked(true);
    return int(QDialog::Accepted);
  };
  ui->fileNames.push_back(folder);
  Tab().btnConvertToHTML->click();
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join('\n').toStdString();
  // No print image was there: it was made first.
  EXPECT_EQ(Image().Width(), 1181);
  int w = 0, h = 0;
  ASSERT_TRUE(ReadJPEGSize(ReadFileBytes(folder + "/page.jpg"), w, h));
  EXPECT_EQ(QSize(w, h), QSize(800, 1200));
  EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(folder + "/index.html")).contains("<img src=\"page.jpg\" width=\"800\""));
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder + "/index.html")});
  EXPECT_EQ(Tab().HtmlOptions.ScreenWidth, 800);

  // Either file already there is replaced only when the user agrees: a
  // print JPEG saved as page.jpg is not lost to the small web picture.
  const QByteArray print("a print picture");
  struct TCase {
    const char* what;
    bool index, picture;
  };
  const TCase cases[] = {{"page only", true, false}, {"picture only", false, true}, {"both", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(folder + "/index.html");
    QFile::remove(folder + "/page.jpg");
    if (c.index) {
      ASSERT_TRUE(albumora::test::WriteFileBytes(folder + "/index.html", "a page"));
    }
    if (c.picture) {
      ASSERT_TRUE(albumora::test::WriteFileBytes(folder + "/page.jpg", print));
    }
    ui->messages.clear();
    ui->fileNames.push_back(folder);
    ui->answers.push_back(mbNo);
    Tab().btnConvertToHTML->click();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("уже существу")));
    EXPECT_EQ(ui->messages[0].text.contains("page.jpg"), c.picture);
    EXPECT_EQ(ui->messages[0].text.contains("index.html"), c.index);
    EXPECT_EQ(QFile::exists(folder + "/page.jpg"), c.picture);
    if (c.picture) {
      EXPECT_EQ(ReadFileBytes(folder + "/page.jpg"), print);
    }
  }
  // Agreed: both are replaced.
  ui->messages.clear();
  ui->fileNames.push_back(folder);
  ui->answers.push_back(mbYes);
  Tab().btnConvertToHTML->click();
  EXPECT_EQ(ui->messages.size(), 1u);
  EXPECT_NE(ReadFileBytes(folder + "/page.jpg"), print);
}

}  // namespace
}  // namespace mwtest
