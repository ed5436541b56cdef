#pragma once
// Tab "Проект": the project's properties and default text style, the preview
// of the chosen photo, the project's person tree and the file browser photos
// are added from.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "core/base/bitmap32.h"
#include "core/image/browser_thumbnails.h"
#include "widgets/image_view32.h"
#include "widgets/path_label.h"
#include "widgets/person_tree_view.h"

class QFileSystemModel;
struct TMainContext;
struct TImportedPhoto;

class TProjectTab : public QObject {
  Q_OBJECT
 public:
  TProjectTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet1

  // ---- What the window and the other tabs call ----
  // Fills the tab from the project when it is shown (the default text style).
  void Refresh();
  // The project labels (name, file, number of photos); cleared without a project.
  void ShowProjectLabels();
  // Shows or hides the panels that need a project.
  void ShowProjectPanels(bool visible);
  // The photo preview.
  void ShowPreview(const TBitmap32& picture);
  void ClearPreview();
  // The file browser's folder (the settings keep it).
  QString BrowserFolder() const;
  void SetBrowserFolder(const QString& folder);
  // The font list of the default text style (filled once at start-up).
  void FillFontList();

  // ---- Adding photos (project_tab_import.cpp) ----
  // Adds every file selected in the browser's list at `level` (0 teachers,
  // 1 pupils), with the progress box.
  void AddSelectedPhotos(int level);
  // Adds these files at `level`: they are read on worker threads and join the
  // project in this order, each with its caption, default frame, head area
  // (found, or set by the user in the head-area dialog), icons and tree node.
  // Files that do not exist or are no photos are passed over; files that
  // cannot be read are named together in one message at the end. The
  // project information is refreshed in every case.
  void AddPhotoFiles(const QStringList& files, int level);
  // The files selected in the browser's list, in list order.
  QStringList SelectedFiles() const;
  // Quick preview of a browser file (its EXIF thumbnail, else the picture)
  // and the restart of the preview timer.
  void ShowFilePreview(const QString& fileName);
  QString lastPreviewFName;

  // ---- Handlers of the browser ----
  void sbAddPhotoTeacherClick(QObject* sender);
  void lvFilesDblClick(const QModelIndex& index);
  // Browser files dropped on the person tree: the group of the node under the
  // drop decides (none: pupils).
  void lvFilesEndDrag(QTreeWidgetItem* target);
  void lvFilesItemClick(const QModelIndex& index);
  // The list's current file changed (keys, a click, a rectangle): its preview.
  void lvFilesItemSelectionChanged(const QModelIndex& index);
  void tmLoadPreviewTimer();
  void Button1Click();

  // ---- Handlers ----
  void tv1_FilesClick();
  // The selection changed: as a click.
  void tv1_FilesChange();
  // A key released on the tree: Delete deletes the chosen photo.
  void tv1_FilesKeyUp(int key);
  // Drags the tree takes besides its own: files of the browser.
  bool tv1_FilesDragOver(const QObject* source) const;
  void tv1_FilesDragDrop(QTreeWidgetItem* target);
  void sb2MoveUpClick();
  void sb2MoveDownClick();
  void sb2DeletePhotoClick();
  // Both rotate buttons: sb2RotateCW turns the chosen photo clockwise,
  // sb2RotateCCW counter-clockwise.
  void SB2RotateClick(const QToolButton* sender);
  void EnableFileListButtons();
  void EProjectNameChange();
  void ApplyProjectFont();
  void CCBPrjFCClick();

  // ---- Controls ----
  QSplitter* spl1_Main = nullptr;
  QSplitter* spl1_Left = nullptr;
  QWidget* pnl1_Info = nullptr;
  QLineEdit* EProjectName = nullptr;
  TPathLabel* lblFileName = nullptr;
  QLabel* Label4 = nullptr;
  QGroupBox* gbPrjFont = nullptr;
  QComboBox* fcbPrjFName = nullptr;
  QSpinBox* SEPrjFSize = nullptr;
  QToolButton* CCBPrjFC = nullptr;
  QToolButton* SBPrjFBold = nullptr;
  QToolButton* SBPrjFItalic = nullptr;
  QToolButton* SBPrjFUL = nullptr;
  QToolButton* SBPrjFAntiAlias = nullptr;
  TImgView32* imgAddPhoto = nullptr;
  QWidget* pnl1_ProjectFiles = nullptr;
  TPersonTreeView* tv1_Files = nullptr;
  QToolButton* sb2RotateCCW = nullptr;
  QToolButton* sb2DeletePhoto = nullptr;
  QToolButton* sb2MoveUp = nullptr;
  QToolButton* sb2MoveDown = nullptr;
  QToolButton* sb2RotateCW = nullptr;
  QWidget* pnl1_Files = nullptr;
  QSplitter* spl1_Files = nullptr;
  QTreeView* tvFolders = nullptr;
  QListView* lvFiles = nullptr;
  QFileSystemModel* FoldersModel = nullptr;
  QFileSystemModel* FilesModel = nullptr;
  QToolButton* Button1 = nullptr;  // "Обновить"
  QPushButton* sbAddPhotoTeacher = nullptr;
  QPushButton* sbAddPhotoStudent = nullptr;
  QTimer* tmLoadPreview = nullptr;
  // The thumbnails the browser's list shows, made in the background.
  std::unique_ptr<TThumbnailLoader> Thumbnails;
  static constexpr int kThumbnailSide = 96;

 private:
  void BuildPage();
  // Makes the browser's models (anew on each call) and roots the list at `folder`.
  void ActivateFileBrowser(const QString& folder);
  // One file of an add command, read by the workers.
  void AddPhotoFile(const TImportedPhoto& photo, int level, QStringList& failed);
  TMainContext& fCtx;
  QWidget* fWindow;
};
