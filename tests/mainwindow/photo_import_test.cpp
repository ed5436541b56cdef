// Adding photos on tab "Проект": a folder of portraits with a broken file among
// them added through the file browser as teachers and pupils (captions, default
// frames, head areas found by the face layer, tree nodes, one message naming the
// broken file, the project saved and reopened), the progress bar, the group
// question of a double click, drops on the person tree, the browser's filter and
// preview, and the head-area dialog.

#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <vector>

#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "mainwindow/add_photo_dialog.h"
#include "mainwindow/detect_face_dialog.h"
#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

using albumora::test::TestDataPath;

const QString kBroken = QStringLiteral("Сломанный.jpg");
const QString kCutShort = QStringLiteral("Обрезанный.jpg");

// Waits until the browser's list shows `count` entries of its folder.
bool WaitForListing(TProjectTab& tab, int count) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tab.FilesModel->rowCount(tab.lvFiles->rootIndex()) == count) {
      // Sorting and filtering settle a moment later.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      return tab.FilesModel->rowCount(tab.lvFiles->rootIndex()) == count;
    }
  }
  return false;
}

QStringList Listing(const TProjectTab& tab) {
  QStringList names;
  for (int r = 0; r < tab.FilesModel->rowCount(tab.lvFiles->rootIndex()); ++r)
    names << tab.FilesModel->fileName(tab.FilesModel->index(r, 0, tab.lvFiles->rootIndex()));
  names.sort(Qt::CaseInsensitive);
  return names;
}

void SelectInBrowser(TProjectTab& tab, const QStringList& names) {
  tab.lvFiles->clearSelection();
  for (const QString& n : names) {
    const QModelIndex i = tab.FilesModel->index(tab.BrowserFolder() + "/" + n);
    ASSERT_TRUE(i.isValid()) << n.toStdString();
    tab.lvFiles->selectionModel()->select(i, QItemSelectionModel::Select);
  }
}

class PhotoImportTest : public MainWindowTest {
 protected:
  // The folder the browser shows in these tests.
  QString Folder() const { return Root() + "/photos"; }

  // The test portrait as a JPEG of side `side` (copied when 512), or as PNG.
  void WritePortrait(const QString& name, int side = 512) {
    QDir().mkpath(Folder());
    const QString path = Folder() + "/" + name;
    if (side == 512 && name.endsWith(".jpg")) {
      ASSERT_TRUE(QFile::copy(TestDataPath("portrait.jpg"), path));
      return;
    }
    TBitmap32 b;
    ASSERT_TRUE(LoadImageFile(TestDataPath("portrait.jpg"), b));
    if (side != b.Width()) b = ResizeBitmap(b, side, side, TResamplerKind::rkLinear);
    ASSERT_TRUE(SaveImageFile(path, b));
  }
  void WriteFileBytes(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(Folder());
    QFile f(Folder() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Counts the head-area dialogs the import opens and answers them with "Ok".
  int headDialogs = 0;
  // What each head-area dialog showed: its title once shown, and whether the
  // progress box was in sight beside it.
  QStringList headDialogTitles;
  int progressBoxBeside = 0;
  void AnswerDialogs() {
    execModal = [this](QDialog* d) {
      if (auto* face = qobject_cast<TformDetectFace*>(d)) {
        ++headDialogs;
        if (FormMessage && FormMessage->isVisible() && !FormMessage->frameGeometry().intersects(d->geometry()))
          ++progressBoxBeside;
        face->FormShow();
        headDialogTitles << face->windowTitle();
      }
      return int(QDialog::Accepted);
    };
  }
};

struct TPersonView {
  QString caption;
  int level;
  TFloatRect head;
  bool operator==(const TPersonView& o) const {
    return caption == o.caption && level == o.level && head.Left == o.head.Left && head.Top == o.head.Top &&
           head.Right == o.head.Right && head.Bottom == o.head.Bottom;
  }
};

std::vector<TPersonView> Persons() {
  std::vector<TPersonView> out;
  for (int i = 0; i < CurrentProject->FileList().Count(); ++i) {
    const TalbPerson* p = CurrentProject->FileList().Get(i);
    out.push_back({p->Caption(), p->Level(), p->HeadRect()});
  }
  return out;
}

TEST_F(PhotoImportTest, AFolderOfPortraitsWithABrokenFileJoinsAsTeachersAndPupils) {
  WritePortrait("Мария Ивановна.jpg");
  WritePortrait("Пётр Петрович.png");
  WritePortrait("Анна.jpg");
  WritePortrait("Борис.jpg", 1700);  // read at half size for the search
  WritePortrait("Вера.jpg");
  WriteFileBytes(kBroken, QByteArray("not a picture at all, just text"));
  // A photo whose data ends halfway: its lower half would be grey.
  const QByteArray portrait = [] {
    QFile in(TestDataPath("portrait.jpg"));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }();
  WriteFileBytes(kCutShort, portrait.left(portrait.size() / 2));
  WriteFileBytes("заметки.txt", "text");
  TFormMain& f = MakeForm();
  TProjectTab& tab = *f.ProjectTab();
  TFormMessage box(&f);
  const QString file = Projects() + "/class.alw";
  NewProject(file);
  TurnFaceLibraryOn();
  AnswerDialogs();

  tab.SetBrowserFolder(Folder());
  ASSERT_TRUE(WaitForListing(tab, 7)) << Listing(tab).join("|").toStdString();
  // Teachers with their button, pupils (the broken file among them) with theirs.
  SelectInBrowser(tab, {"Мария Ивановна.jpg", "Пётр Петрович.png"});
  tab.sbAddPhotoTeacher->click();
  SelectInBrowser(tab, {"Анна.jpg", "Борис.jpg", kBroken, kCutShort, "Вера.jpg"});
  tab.sbAddPhotoStudent->click();

  // Every good photo arrived, in list order within its group.
  EXPECT_EQ(ListCaptions(0), (QStringList{"Мария Ивановна", "Пётр Петрович"}));
  EXPECT_EQ(ListCaptions(1), (QStringList{"Анна", "Борис", "Вера"}));
  ExpectTreeMatchesList(tab.tv1_Files);
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
  EXPECT_EQ(f.Trees().ilLargeIconsPhoto.Count(), 5);
  for (int i = 0; i < CurrentProject->FileList().Count(); ++i) {
    const TalbPerson* p = CurrentProject->FileList().Get(i);
    SCOPED_TRACE(p->Caption().toStdString());
    EXPECT_TRUE(p->isDefFileFrame);
    EXPECT_EQ(p->FileFrame, p->Level() == 0 ? CurrentProject->DefFileFrame0() : CurrentProject->DefFileFrame1());
    // The face layer found each head: an area of the portrait's upper middle.
    ASSERT_TRUE(p->HeadDefined());
    const TFloatRect& h = p->HeadRect();
    EXPECT_LT(h.Left, h.Right);
    EXPECT_LT(h.Top, h.Bottom);
    EXPECT_GT(h.Left, 0.15f);
    EXPECT_LT(h.Right, 0.75f);
    EXPECT_LT(h.Bottom, 0.5f);
    EXPECT_EQ(QSize(p->BitmapWidth, p->BitmapHeight), p->Caption() == "Борис" ? QSize(1700, 1700) : QSize(512, 512));
    EXPECT_FALSE(p->IconLarge() == TBitmap32(IconLargeSize, IconLargeSize));  // made, not blank
  }
  EXPECT_EQ(headDialogs, 0);
  // One message names the broken and the cut-short file, each with its
  // reason, and nothing else was said.
  ASSERT_EQ(ui->messages.size(), 1u) << MessageTexts().join("|").toStdString();
  EXPECT_EQ(ui->messages[0].caption, MsgError);
  EXPECT_EQ(ui->messages[0].text.count(kBroken), 1);
  EXPECT_TRUE(ui->messages[0].text.contains(kCutShort + QStringLiteral(" — ") + kJpegCutShortText))
      << ui->messages[0].text.toStdString();
  EXPECT_FALSE(ui->messages[0].text.contains("Анна"));
  // The project information was refreshed, the box closed, the page marked for redrawing.
  EXPECT_EQ(tab.Label4->text(), MsgFilesInProject + "5");
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(CurrentProject->NeedRedraw(), 0);
  // The preview shows the last photo added.
  EXPECT_FALSE(tab.imgAddPhoto->Bitmap.Empty());

  // Saved, closed and reopened: the same persons with the same head areas.
  const std::vector<TPersonView> before = Persons();
  f.aSaveProject->trigger();
  ASSERT_FALSE(CurrentProject->Changed());
  f.Action2->trigger();
  ASSERT_EQ(CurrentProject, nullptr);
  f.OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(Persons(), before);
  ExpectTreeMatchesList(tab.tv1_Files);
}

TEST_F(PhotoImportTest, TheProgressBarMovesForAnyNumberOfFilesAndEndsFull) {
  WritePortrait("Анна.jpg");
  TFormMain& f = MakeForm();
  TFormMessage box(&f);
  NewProject(Projects() + "/class.alw");
  AnswerDialogs();
  std::vector<int> values;
  QObject::connect(box.pbProgress, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
  // One photo among names that are no files (passed over, yet counted).
  for (int n : {3, 4, 150}) {
    SCOPED_TRACE(n);
    values.clear();
    QStringList files{Folder() + "/Анна.jpg"};
    for (int i = 1; i < n; ++i) files << Folder() + QStringLiteral("/нет-%1.jpg").arg(i);
    f.ProjectTab()->AddPhotoFiles(files, 1);
    EXPECT_EQ(box.pbProgress->maximum(), 2 * n);
    // (Showing the box again puts the bar back to 0 first.)
    while (!values.empty() && values.front() == 0) values.erase(values.begin());
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 1);
    EXPECT_EQ(values.back(), 2 * n);
    // Every file moved the bar, one step at a time.
    for (size_t i = 1; i < values.size(); ++i) EXPECT_EQ(values[i], values[i - 1] + 1) << i;
    EXPECT_EQ(int(values.size()), 2 * n);
  }
  EXPECT_EQ(CurrentProject->FileList().Count(), 3);
  // Without the face library every photo went through the head-area dialog.
  EXPECT_EQ(headDialogs, 3);
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
}

TEST_F(PhotoImportTest, PhotosWithoutAHeadFoundGoToTheDialogWithoutAMessage) {
  struct TCase {
    const char* name;
    int w, h;  // a plain picture of this size
  } cases[] = {
      {"полоса.png", 2000, 5},   // its working copy would be 170 x 0
      {"столбик.png", 3, 900},   // 0 x 170
      {"серый.png", 600, 800},   // no face in it
  };
  QStringList files;
  for (const TCase& c : cases) {
    TBitmap32 b(c.w, c.h);
    b.Clear(Color32(128, 128, 128));
    QDir().mkpath(Folder());
    ASSERT_TRUE(SaveImageFile(Folder() + "/" + QString::fromUtf8(c.name), b));
    files << Folder() + "/" + QString::fromUtf8(c.name);
  }
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/class.alw");
  TurnFaceLibraryOn();
  AnswerDialogs();
  TFormMessage box(&f);
  f.ProjectTab()->AddPhotoFiles(files, 1);
  EXPECT_EQ(CurrentProject->FileList().Count(), 3);
  EXPECT_EQ(headDialogs, 3);
  // Each dialog names its photo, and the progress box stays in sight beside it.
  EXPECT_EQ(headDialogTitles, (QStringList{"Определите область лица — полоса", "Определите область лица — столбик",
                                           "Определите область лица — серый"}));
  EXPECT_EQ(progressBoxBeside, 3);
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(CurrentProject->FileList().Get(i)->HeadDefined()) << i;
}

TEST_F(PhotoImportTest, TheBrowserListsWholePhotoExtensionsAndRefreshes) {
  for (const char* name : {"a.jpg", "b.JPG", "c.jp", "d.txt", "e", "f.tif", "g.", "h.T"}) WriteFileBytes(name, "x");
  QDir().mkpath(Folder() + "/подпапка");
  TFormMain& f = MakeForm();
  TProjectTab& tab = *f.ProjectTab();
  tab.SetBrowserFolder(Folder());
  ASSERT_TRUE(WaitForListing(tab, 4)) << Listing(tab).join("|").toStdString();
  EXPECT_EQ(Listing(tab), (QStringList{"a.jpg", "b.JPG", "f.tif", "подпапка"}));
  // "Обновить" reads the folders again and stays in the folder.
  WriteFileBytes("i.png", "x");
  tab.Button1->click();
  EXPECT_EQ(tab.BrowserFolder(), Folder());
  ASSERT_TRUE(WaitForListing(tab, 5)) << Listing(tab).join("|").toStdString();
  EXPECT_EQ(Listing(tab), (QStringList{"a.jpg", "b.JPG", "f.tif", "i.png", "подпапка"}));
}

TEST_F(PhotoImportTest, TheBrowserListShowsThumbnailsMadeInTheBackground) {
  WritePortrait("Анна.jpg");
  WritePortrait("Борис.png", 300);
  WriteFileBytes(kBroken, QByteArray(2000, 'x'));
  TFormMain& f = MakeForm();
  TProjectTab& tab = *f.ProjectTab();
  tab.SetBrowserFolder(Folder());
  ASSERT_TRUE(WaitForListing(tab, 3)) << Listing(tab).join("|").toStdString();
  tab.lvFiles->resize(600, 400);
  // Painting the list asks for the thumbnails; the window goes on meanwhile.
  tab.lvFiles->grab();
  QElapsedTimer t;
  t.start();
  auto made = [&](const QString& name) {
    bool pending = true;
    const QImage image = tab.Thumbnails->Thumbnail(Folder() + "/" + name, &pending);
    return pending ? QSize(-1, -1) : image.size();
  };
  while ((made("Анна.jpg").width() < 0 || made("Борис.png").width() < 0 || made(kBroken).width() < 0) &&
         t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(made("Анна.jpg"), QSize(TProjectTab::kThumbnailSide, TProjectTab::kThumbnailSide));
  EXPECT_EQ(made("Борис.png"), QSize(TProjectTab::kThumbnailSide, TProjectTab::kThumbnailSide));
  // A file that cannot be read keeps the plain icon, and nothing is said.
  EXPECT_EQ(made(kBroken), QSize(0, 0));
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
}

TEST_F(PhotoImportTest, TheBrowserPreviewShowsReadablePhotosAndEmptiesForBrokenOnes) {
  WritePortrait("Анна.jpg");
  WritePortrait("Борис.png", 300);
  WriteFileBytes(kBroken, QByteArray(2000, 'x'));
  WriteFileBytes("a.jp", "x");
  TFormMain& f = MakeForm();
  TProjectTab& tab = *f.ProjectTab();
  auto shown = [&] { return QSize(tab.imgAddPhoto->Bitmap.Width(), tab.imgAddPhoto->Bitmap.Height()); };
  struct TStep {
    const char* action;
    QString file;
    QSize preview;  // what the preview holds afterwards
  } steps[] = {
      // No EXIF thumbnail: the picture at once.
      {"click", "Анна.jpg", {512, 512}},
      {"click", "Борис.png", {300, 300}},
      // A broken file empties the preview.
      {"click", kBroken, {0, 0}},
      // Not a photo by its extension: nothing changes.
      {"click", "a.jp", {0, 0}},
      {"click", "Анна.jpg", {512, 512}},
      // The timer's decode is at half size for JPEG files.
      {"timer", "", {256, 256}},
      // The same file again is not previewed again.
      {"clear", "", {0, 0}},
      {"click", "Анна.jpg", {0, 0}},
      {"click", "Борис.png", {300, 300}},
      {"timer", "", {300, 300}},
      {"click", "Анна.jpg", {512, 512}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " " + s.file.toStdString());
    if (QString(s.action) == "click") tab.ShowFilePreview(Folder() + "/" + s.file);
    if (QString(s.action) == "timer") tab.tmLoadPreviewTimer();
    if (QString(s.action) == "clear") tab.ClearPreview();
    EXPECT_EQ(shown(), s.preview);
  }
  // A photo stored on its side, with the EXIF orientation of a camera held
  // upright: the picture and the timer's decode both show it standing.
  {
    TBitmap32 sideways(120, 80);
    sideways.Clear(Color32(90, 120, 150));
    QByteArray jpeg;
    EncodeJPEGStream(sideways, jpeg, 90);
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const char ifd[] = {1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};  // Orientation 6
    tiff.append(ifd, sizeof ifd);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(0)).append(char(body.size() + 2)).append(body);
    WriteFileBytes("Стоя.jpg", jpeg.left(2) + app1 + jpeg.mid(2));
    tab.ShowFilePreview(Folder() + "/Стоя.jpg");
    EXPECT_EQ(shown(), QSize(80, 120));
    tab.tmLoadPreviewTimer();
    EXPECT_EQ(shown(), QSize(40, 60));
  }
  // A timer for a file that has become unreadable empties the preview.
  tab.ShowFilePreview(Folder() + "/Борис.png");
  WriteFileBytes("Борис.png", "broken now");
  tab.tmLoadPreviewTimer();
  EXPECT_EQ(shown(), QSize(0, 0));
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
}

TEST_F(PhotoImportTest, ADoubleClickAsksForTheGroup) {
  WritePortrait("Анна.jpg");
  TFormMain& f = MakeForm();
  TProjectTab& tab = *f.ProjectTab();
  NewProject(Projects() + "/class.alw");
  tab.SetBrowserFolder(Folder());
  ASSERT_TRUE(WaitForListing(tab, 1));
  const QModelIndex item = tab.FilesModel->index(Folder() + "/Анна.jpg");
  tab.lvFiles->setCurrentIndex(item);  // selects it and previews it
  ASSERT_EQ(tab.imgAddPhoto->Bitmap.Width(), 512);
  struct TCase {
    const char* answer;  // a key, or a button
    int teachers, pupils;
  } cases[] = {{"1", 1, 0}, {"2", 1, 1}, {"Escape", 1, 1}, {"Отменить", 1, 1}, {"Ученики", 1, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    int previewWidth = -1;
    QString title;
    execModal = [&](QDialog* d) {
      auto* dlg = qobject_cast<TformAddPhoto*>(d);
      if (!dlg) return int(QDialog::Accepted);  // the head-area dialog
      title = dlg->windowTitle();
      previewWidth = dlg->imgPreview->Bitmap.Width();
      const QString a = QString::fromUtf8(c.answer);
      if (a == "Отменить") dlg->btnCancel->click();
      else if (a == "Ученики") dlg->btnLevel1->click();
      else {
        const int key = a == "1" ? Qt::Key_1 : a == "2" ? Qt::Key_2 : Qt::Key_Escape;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, a.size() == 1 ? a : QString());
        QApplication::sendEvent(dlg, &press);
      }
      return dlg->result();
    };
    tab.lvFilesDblClick(item);
    EXPECT_EQ(title, QStringLiteral("Добавить фотографию в проект"));
    EXPECT_EQ(previewWidth, 512);
    EXPECT_EQ(CurrentProject->CountInLevel(0), c.teachers);
    EXPECT_EQ(CurrentProject->CountInLevel(1), c.pupils);
  }
}

TEST_F(PhotoImportTest, BrowserFilesDroppedOnTheTreeJoinTheGroupOfTheNode) {
  WritePortrait("Анна.jpg");
  TFormMain& f = MakeForm();
  TProjectTab& tab = *f.ProjectTab();
  NewProject(Projects() + "/class.alw");
  AnswerDialogs();
  AddPerson(0, "Учитель");
  tab.SetBrowserFolder(Folder());
  ASSERT_TRUE(WaitForListing(tab, 1));
  SelectInBrowser(tab, {"Анна.jpg"});
  enum class TOn { TeachersRoot, Teacher, PupilsRoot, Pupil, Nothing };
  struct TCase {
    TOn on;
    int level;
  } cases[] = {{TOn::TeachersRoot, 0}, {TOn::Teacher, 0}, {TOn::PupilsRoot, 1}, {TOn::Pupil, 1}, {TOn::Nothing, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.on));
    QTreeWidgetItem* teachers = tab.tv1_Files->topLevelItem(0);
    QTreeWidgetItem* pupils = tab.tv1_Files->topLevelItem(1);
    QTreeWidgetItem* target = nullptr;
    if (c.on == TOn::TeachersRoot) target = teachers;
    if (c.on == TOn::Teacher) target = teachers->child(0);
    if (c.on == TOn::PupilsRoot) target = pupils;
    if (c.on == TOn::Pupil) target = pupils->child(0);
    const int before = CurrentProject->CountInLevel(c.level);
    tab.lvFilesEndDrag(target);
    EXPECT_EQ(CurrentProject->CountInLevel(c.level), before + 1);
    ExpectTreeMatchesList(tab.tv1_Files);
    ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
  }
}

// ---- The head-area dialog ----

void Mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

// Drags from one bitmap point of the dialog's view to another.
void DragBitmap(TImgView32& v, QPointF from, QPointF to) {
  const QPointF a = v.BitmapToControl(from), b = v.BitmapToControl(to);
  Mouse(v, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  Mouse(v, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
  Mouse(v, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
  Mouse(v, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

TEST_F(PhotoImportTest, TheHeadAreaDialogStoresEveryDragOnThePhoto) {
  MakeForm();
  NewProject(Projects() + "/class.alw");
  const int i = AddPerson(1, "Анна");
  TalbPerson* p = CurrentProject->FileList().Get(i);
  ASSERT_FALSE(p->HeadDefined());
  CurrentProject->SetChanged(false);

  TformDetectFace dlg(form.get());
  dlg.ImageIndex = i;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Определите область лица — Анна"));
  EXPECT_TRUE(dlg.lblHint->text().contains(QStringLiteral("всю голову: от верха волос до подбородка")));
  ASSERT_EQ(dlg.imgFace->Bitmap.Width(), 512);
  ASSERT_NE(dlg.Band, nullptr);
  // Without a head area the band holds the whole photo.
  EXPECT_EQ(dlg.Band->Location, QRectF(0, 0, 512, 512));
  EXPECT_FALSE(dlg.Band->Handles & TRBHandle::Corners);

  struct TDrag {
    const char* what;
    QPointF from, to;  // bitmap points
    TFloatRect head;   // the head area afterwards, in pixels of the 512 x 512 photo
  } drags[] = {
      // The first drag defines the head area; the other edges stay on the photo.
      {"top down", {256, 0}, {256, 100}, {0, 100, 511, 511}},
      {"left in", {0, 256}, {150, 256}, {150, 100, 511, 511}},
      {"right in", {511, 300}, {350, 300}, {150, 100, 350, 511}},
      {"bottom up", {250, 511}, {250, 330}, {150, 100, 350, 330}},
      // Past the top: the edge stops at row 0, the bottom stays where it was.
      {"top above the photo", {250, 100}, {250, -200}, {150, 0, 350, 330}},
      // Past the right: the last column.
      {"right beyond the photo", {350, 200}, {900, 200}, {150, 0, 511, 330}},
  };
  for (const TDrag& d : drags) {
    SCOPED_TRACE(d.what);
    DragBitmap(*dlg.imgFace, d.from, d.to);
    const TFloatRect h = p->HeadRect();
    const float tol = 2.5f / 512;  // the view shows the photo a little smaller than 1:1
    EXPECT_NEAR(h.Left, d.head.Left / 512, tol);
    EXPECT_NEAR(h.Top, d.head.Top / 512, tol);
    EXPECT_NEAR(h.Right, d.head.Right / 512, tol);
    EXPECT_NEAR(h.Bottom, d.head.Bottom / 512, tol);
    EXPECT_TRUE(p->HeadDefined());
    // The band shows what is stored.
    EXPECT_NEAR(dlg.Band->Location.right(), h.Right * 512, 0.01);
    EXPECT_NEAR(dlg.Band->Location.top(), h.Top * 512, 0.01);
  }
  EXPECT_TRUE(CurrentProject->Changed());

  // Outside the ellipse the photo is darkened, inside it is not.
  const TFloatRect h = p->HeadRect();
  const QImage& shown = dlg.imgFace->Render();
  const QPointF centre = dlg.imgFace->BitmapToControl(QPointF((h.Left + h.Right) / 2 * 512 + 10, (h.Top + h.Bottom) / 2 * 512 + 10));
  const QPointF corner = dlg.imgFace->BitmapToControl(QPointF(20, 500));
  const TBitmap32& photo = dlg.imgFace->Bitmap;
  auto channel = [](QRgb c) { return qRed(c); };
  const int photoCentre = (photo.Pixel(Round((h.Left + h.Right) / 2 * 512 + 10), Round((h.Top + h.Bottom) / 2 * 512 + 10)) >> 16) & 255;
  const int photoCorner = (photo.Pixel(20, 500) >> 16) & 255;
  EXPECT_NEAR(channel(shown.pixel(centre.toPoint())), photoCentre, 12);
  EXPECT_NEAR(channel(shown.pixel(corner.toPoint())), photoCorner * 191 / 255, 12);
  // "Ok" closes the dialog; what was dragged stays.
  dlg.Button1->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(p->HeadDefined());
}

TEST_F(PhotoImportTest, TheHeadAreaDialogStartsOnTheStoredHeadArea) {
  MakeForm();
  NewProject(Projects() + "/class.alw");
  const int i = AddPerson(0, "Пётр");
  CurrentProject->FileList().Get(i)->SetHeadRect({0.25f, 0.125f, 0.75f, 0.5f});
  TformDetectFace dlg(form.get());
  dlg.ImageIndex = i;
  dlg.show();
  ASSERT_NE(dlg.Band, nullptr);
  EXPECT_EQ(dlg.Band->Location, QRectF(QPointF(128, 64), QPointF(384, 256)));
}

}  // namespace
}  // namespace mwtest
