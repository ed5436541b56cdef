#pragma once
// TFormMakets: the template chooser of the layout-choice tab ("Выбор макета").
// It lists every template file of both Additions folders, read anew (not from
// the catalogue), with its thumbnail and name, and previews the selected one
// as a page with sample portraits, as many per level as the open project has
// persons. The window owns the templates it read; they live exactly as long
// as the window.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/frames/albo_maket.h"
#include "core/settings/appconsts.h"
#include "widgets/image_view32.h"

class TFormMakets : public QDialog {
  Q_OBJECT
 public:
  // `counts`: the open project's persons of levels 0 to 4, for the preview.
  TFormMakets(QWidget* owner, const FrameCountsArr& counts);
  ~TFormMakets() override;

  // Reads the template files (full paths) in order and lists each one read;
  // a file that cannot be read is left out. Returns how many are listed.
  int AddMakets(const QStringList& files);
  // The template of list item `item` (null outside the list), and of the
  // selected item (null without a selection).
  TAlboMaket* Maket(int item) const;
  TAlboMaket* SelectedMaket() const;

  // Redraws the preview of the selected template at the preview's size. A
  // failure while drawing leaves the previous preview.
  void lvMaketsChange();

  QListWidget* lvMakets = nullptr;
  TImgView32* IPreMaket = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  // The sample portraits of the preview: three teachers and four pupils.
  std::vector<TBitmap32> blTeacher;
  std::vector<TBitmap32> blStudent;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<std::unique_ptr<TAlboMaket>> fMakets;
  FrameCountsArr fCounts;
};

// The size of a page preview of paper aspect `r` (width / height) inside an
// area of w x h pixels less 4 on each axis: the full height when the area is
// at least as wide as the page, else the full width; the other side truncated.
// Empty when the area holds nothing.
QSize PagePreviewSize(double r, int w, int h);

// The aspect (width / height) of paper `paperIndex` laid out in `orientation`;
// a paper outside the table counts as the project's default paper.
double PaperAspect(int paperIndex, TPaperOrientation orientation);
