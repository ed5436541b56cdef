// Tab "Проект": adding photos from the file browser, and the browser's preview.

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <algorithm>
#include <exception>

#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/document/photo_import.h"
#include "core/document/project.h"
#include "core/image/exif_thumb.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/add_photo_dialog.h"
#include "mainwindow/detect_face_dialog.h"
#include "face/head_area.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/project_tab.h"
#include "widgets/progress_box.h"

namespace {

const QString kAddPhotoCaption = QStringLiteral("Добавление фотографии в проект");
const QString kLoadingPhoto = QStringLiteral("Загрузка фото");
const QString kLoadingPhotoFile = QStringLiteral("Загрузка фото: ");
const QString kSearchingFace = QStringLiteral("Поиск лица на фотографии");
// Followed by the files, one a line, each with its reason (caption MsgError).
const QString kFilesNotAdded = QStringLiteral("Не удалось добавить в проект файлы:");

// One line of that message.
QString NotAddedLine(const QString& fileName, const QString& reason) {
  return ExtractFileName(fileName) + QStringLiteral(" — ") +
         (reason.isEmpty() ? QStringLiteral("файл не читается или повреждён") : reason);
}

// A file the add commands take: it exists and is a photo by its extension.
bool AcceptedPhotoFile(const QString& fileName) {
  const QFileInfo fi(fileName);
  return fi.isFile() && IsPhotoFileName(fileName);
}

// A browser file decoded for the preview, upright as its EXIF orientation
// says (the thumbnail shown first is turned the same way).
void LoadPreviewPicture(const QString& fileName, TBitmap32& picture, int scaleIndex) {
  LoadImageFile(fileName, picture, scaleIndex);
  TurnQuarters(picture, LoadExifQuarterTurns(fileName));
}

// Closes the progress box on every way out of an add command.
struct TProgressBoxScope {
  ~TProgressBoxScope() { CloseProgressForm(); }
};

}  // namespace

QStringList TProjectTab::SelectedFiles() const {
  if (!lvFiles->selectionModel()) return {};
  QModelIndexList rows = lvFiles->selectionModel()->selectedIndexes();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList files;
  for (const QModelIndex& i : rows)
    if (i.column() == 0) files << FilesModel->filePath(i);
  return files;
}

void TProjectTab::sbAddPhotoTeacherClick(QObject* sender) { AddSelectedPhotos(sender == sbAddPhotoTeacher ? 0 : 1); }

void TProjectTab::AddSelectedPhotos(int level) { AddPhotoFiles(SelectedFiles(), level); }

void TProjectTab::AddPhotoFiles(const QStringList& files, int level) {
  if (!CurrentProject || files.isEmpty()) return;
  IMainShell& shell = fCtx.Shell;
  // The preview now shows the photos being added.
  tmLoadPreview->stop();
  QStringList failed;
  std::exception_ptr stopped;
  try {
    // Each file steps the bar twice, so it moves for any number of files and
    // ends full.
    const int n = static_cast<int>(files.size());
    ShowProgressForm(kAddPhotoCaption, kLoadingPhoto, true, 2 * n, 1);
    const TProgressBoxScope closeBox;

    // Files that do not exist or are no photos are passed over; the others are
    // read on worker threads, the head searched there too when the face
    // library runs.
    QStringList readable;
    std::vector<int> slot(files.size(), -1);
    for (qsizetype i = 0; i < files.size(); ++i)
      if (AcceptedPhotoFile(files[i])) {
        slot[size_t(i)] = static_cast<int>(readable.size());
        readable << files[i];
      }
    THeadFinder findHead;
    if (fCtx.LuxandInit) findHead = FindHeadForImport;
    TPhotoImportQueue queue(readable, findHead);
    // While a file is still being read, the window and the box keep painting.
    const auto keepPainting = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20); };

    for (qsizetype i = 0; i < files.size(); ++i) {
      shell.ShowStatus(kLoadingPhotoFile + files[i]);
      if (slot[size_t(i)] < 0) {
        StepProgress();
        StepProgress();
      } else {
        const TImportedPhoto photo = queue.Take(slot[size_t(i)], keepPainting);
        // The window went on painting meanwhile; a project closed by then
        // takes no more photos.
        if (!CurrentProject) break;
        try {
          AddPhotoFile(photo, level, failed);
        } catch (const std::exception&) {
          // Whatever went wrong with this file, the next one is added.
          failed << NotAddedLine(photo.FileName, QString());
        }
      }
      shell.ShowStatus(QString());
    }
  } catch (...) {
    stopped = std::current_exception();
  }
  // What was added shows, whatever stopped the command.
  shell.RefreshPrjInfo();
  if (!CurrentProject) failed.clear();
  if (!failed.isEmpty())
    Ui().MessageBox(kFilesNotAdded + QStringLiteral("\r") + failed.join(QStringLiteral("\r")), MsgError, mbOK,
                    TMsgIcon::Error, mbOK);
  if (stopped) std::rethrow_exception(stopped);
}

void TProjectTab::AddPhotoFile(const TImportedPhoto& photo, int level, QStringList& failed) {
  IMainShell& shell = fCtx.Shell;
  if (!photo.Ok()) {
    failed << NotAddedLine(photo.FileName, photo.Reason);
    StepProgress();
    StepProgress();
    return;
  }
  ShowPreview(photo.Reduced);
  StepProgress();
  const int index = AddImportedPhoto(*CurrentProject, photo, level);
  TalbPerson* p = CurrentProject->FileList().Get(index);
  if (!p) {
    failed << NotAddedLine(photo.FileName, QString());
    StepProgress();
    return;
  }
  shell.ShowStatus(kSearchingFace);
  // The face library could not take the picture: said even while adding many.
  if (!photo.Head.error.isEmpty())
    Ui().MessageBox(photo.Head.error, kHeadErrorCaption, mbOK, TMsgIcon::Error, mbOK);
  if (!photo.Head.found) {
    // The user sets the head area by hand; the icons follow it.
    TformDetectFace dlg(shell.Window());
    dlg.ImageIndex = index;
    // The progress box stays in sight beside the dialog, not under it.
    PlaceProgressBeside(&dlg);
    shell.RunModal(&dlg);
    p = CurrentProject->FileList().Get(index);
    if (p) {
      p->IconsFromBMP(photo.Reduced);
    }
  }
  StepProgress();
  fCtx.Trees.AddPersonNode(index);
  CurrentProject->SetGlobalChanges();
  shell.ShowStatus(QString());
}

// ---- The browser ----

void TProjectTab::lvFilesDblClick(const QModelIndex& index) {
  if (!index.isValid() || !FilesModel) return;
  if (FilesModel->isDir(index)) {
    // A folder is entered.
    const QModelIndex folder = FoldersModel->index(FilesModel->filePath(index));
    tvFolders->setCurrentIndex(folder);
    tvFolders->scrollTo(folder);
    return;
  }
  TformAddPhoto dlg(fCtx.Shell.Window());
  dlg.imgPreview->Bitmap = imgAddPhoto->Bitmap;
  dlg.imgPreview->Changed();
  if (fCtx.Shell.RunModal(&dlg) == QDialog::Accepted && (dlg.Tag == 0 || dlg.Tag == 1)) AddSelectedPhotos(dlg.Tag);
}

void TProjectTab::lvFilesEndDrag(QTreeWidgetItem* target) {
  int level = 1;  // below the last node: pupils
  if (target) {
    const QTreeWidgetItem* root = target->parent() ? target->parent() : target;
    level = tv1_Files->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(root)) == 0 ? 0 : 1;
  }
  AddSelectedPhotos(level);
}

void TProjectTab::lvFilesItemClick(const QModelIndex& index) {
  if (index.isValid() && FilesModel) ShowFilePreview(FilesModel->filePath(index));
}

void TProjectTab::lvFilesItemSelectionChanged(const QModelIndex& index) {
  if (index.isValid() && FilesModel) ShowFilePreview(FilesModel->filePath(index));
}

void TProjectTab::ShowFilePreview(const QString& fileName) {
  if (fileName == lastPreviewFName || !AcceptedPhotoFile(fileName)) return;
  lastPreviewFName = fileName;
  TBitmap32 picture;
  try {
    if (LoadExifThumbnail(fileName, picture)) {
      ShowPreview(picture);
      imgAddPhoto->repaint();
      tmLoadPreview->start();  // the 500 ms count begins anew
      return;
    }
    LoadPreviewPicture(fileName, picture, 0);
    ShowPreview(picture);
  } catch (const std::exception&) {
    // A file that cannot be read shows nothing.
    tmLoadPreview->stop();
    ClearPreview();
  }
}

void TProjectTab::tmLoadPreviewTimer() {
  tmLoadPreview->stop();
  TBitmap32 picture;
  try {
    LoadPreviewPicture(lastPreviewFName, picture, 1);
  } catch (const std::exception&) {
    // The thumbnail was readable but the picture is not.
    ClearPreview();
    return;
  }
  ShowPreview(picture);
  imgAddPhoto->repaint();
}

void TProjectTab::Button1Click() {
  // The folder models are made anew, so the drives and folders are read again.
  ActivateFileBrowser(BrowserFolder());
}
