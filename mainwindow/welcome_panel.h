#pragma once
// The welcome panel shown instead of the wizard while no project is open: a
// strip with the commands to open or create a project and the help, and a grid
// of thumbnails of the recent projects (the preview stored in each project
// file, with rounded corners). A double click opens a project.

#include <QCommandLinkButton>
#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <functional>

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

  static constexpr int kThumbWidth = 270;  // the size of a thumbnail
  static constexpr int kThumbHeight = 196;

  QWidget* pnlWelcomeButtons = nullptr;
  QCommandLinkButton* btnOpenPrj = nullptr;
  QCommandLinkButton* btnNewPrj = nullptr;
  QCommandLinkButton* btnHelp = nullptr;
  QLabel* lblLastProjects = nullptr;
  TLastProjectsView* lvLastProjects = nullptr;
  TImageList ilLastProjects{QSize(kThumbWidth, kThumbHeight)};
  TImageList ilLastProjectsLarge{QSize(kThumbWidth, kThumbHeight)};

  // Reads the stored preview of a project file; false when it has none.
  std::function<bool(const QString& fileName, TBitmap32& dst)> ReadPreview;
  // A double click on a thumbnail: open that project.
  std::function<void(const QString& fileName)> OnOpenProject;

  // One thumbnail per recent project whose preview can be read, in list order.
  void FillLastProjectsView(const QStringList& files);
  // Centres the rows of thumbnails in the panel's width.
  void pnlWelcomeResize();
  void lvLastProjectsDblClick();

 protected:
  void resizeEvent(QResizeEvent* e) override;
};

// Rounds the corners of a picture with the 10 x 10 corner masks.
void MakeRoundCorners(TBitmap32& dst);

// A picture fitted into `box` keeping its aspect: the width rule applies when
// the box is at least as wide, relative to its height, as the picture.
QRect FitPictureRect(const QSize& picture, const QRect& box);

// The normal (box inset by 6 pixels) and large (whole box) thumbnails of a
// preview on white.
TBitmap32 MakeProjectThumbnail(const TBitmap32& preview, bool large);
