#pragma once
// The welcome panel shown instead of the wizard while no project is open: a
// strip with the commands to open or create a project and the help, and a grid
// of thumbnails of the recent projects (the preview stored in each project
// file, with rounded corners). A double click opens a project.
//
// The previews the program writes are decoded at once, in a few milliseconds
// each. A far larger one (a file written elsewhere) may take most of a second
// even decoded at an eighth of its size: such previews are decoded in the
// background, one after the other, so the panel shows at once with their
// projects listed, and their pictures follow.

#include <QCommandLinkButton>
#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/bitmap32.h"
#include "widgets/image_list.h"

// The list view of the thumbnails; margins centre the rows.
class TLastProjectsView : public QListWidget {
  Q_OBJECT
 public:
  explicit TLastProjectsView(QWidget* parent = nullptr);
  void SetSideMargins(int margin) { setViewportMargins(margin, 15, margin, 15); }
  int SideMargin() const { return viewportMargins().left(); }
};

class TWelcomePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TWelcomePanel(QWidget* parent = nullptr);
  // Stops the decoding of previews, waiting for the one under way.
  ~TWelcomePanel() override;

  static constexpr int kThumbWidth = 270;  // the size of a thumbnail
  static constexpr int kThumbHeight = 196;
  // A preview stored larger than this on a side is decoded in the
  // background: four times the 300 pixels of those the program writes.
  static constexpr int kPromptPreviewSide = 1200;

  QWidget* pnlWelcomeButtons = nullptr;
  QCommandLinkButton* btnOpenPrj = nullptr;
  QCommandLinkButton* btnNewPrj = nullptr;
  QCommandLinkButton* btnHelp = nullptr;
  QLabel* lblLastProjects = nullptr;
  TLastProjectsView* lvLastProjects = nullptr;
  TImageList ilLastProjects{QSize(kThumbWidth, kThumbHeight)};
  TImageList ilLastProjectsLarge{QSize(kThumbWidth, kThumbHeight)};

  // Reads the stored preview of a project file; false when it has none.
  // Large previews are read on a thread of their own: it must be safe to
  // call there. The project file's own reader unless set otherwise.
  std::function<bool(const QString& fileName, TBitmap32& dst)> ReadPreview;
  // The size a project's preview is stored at, read without decoding it;
  // false when it has none. The project file's own reader unless set
  // otherwise; empty, every preview is decoded at once.
  std::function<bool(const QString& fileName, QSize& stored)> ReadPreviewSize;
  // A double click on a thumbnail: open that project.
  std::function<void(const QString& fileName)> OnOpenProject;

  // One thumbnail per recent project whose preview can be read, in list order.
  // A project whose preview is stored larger than kPromptPreviewSide is
  // listed at once without its picture, which follows from the background;
  // one whose preview turns out unreadable there leaves the list.
  void FillLastProjectsView(const QStringList& files);
  // Pictures of the last fill still to come from the background.
  bool PreviewsPending() const { return fRun != nullptr; }
  // Centres the rows of thumbnails in the panel's width.
  void pnlWelcomeResize();
  void lvLastProjectsDblClick();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct TPreviewRun;
  struct TWorker {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  // Decodes the run's previews on a thread of its own; false when no thread
  // can be had.
  bool StartPreviews(std::shared_ptr<TPreviewRun> run);
  // Gives the thumbnails of the run's preview `index` (null: unreadable) to
  // its item.
  void ApplyPreview(const std::shared_ptr<TPreviewRun>& run, size_t index, const QImage& normal,
                    const QImage& large);
  // Ends the run (its pictures are no longer wanted) and joins the threads
  // that are done, or all of them.
  void EndPreviews(bool joinAll);

  std::shared_ptr<TPreviewRun> fRun;
  std::vector<TWorker> fWorkers;
};

// Rounds the corners of a picture with the 10 x 10 corner masks.
void MakeRoundCorners(TBitmap32& dst);

// A picture fitted into `box` keeping its aspect: the width rule applies when
// the box is at least as wide, relative to its height, as the picture.
QRect FitPictureRect(const QSize& picture, const QRect& box);

// The normal (box inset by 6 pixels) and large (whole box) thumbnails of a
// preview on white.
TBitmap32 MakeProjectThumbnail(const TBitmap32& preview, bool large);
