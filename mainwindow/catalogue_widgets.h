#pragma once
// The catalogue in the main window's controls: the default-frame combo boxes
// of the layout-choice tab (owner-drawn: icon, display name and file name,
// items FrameIconSize + 2 high), the frame list of the framing tab (icons and
// display names, items dragged onto the framing view), the image lists, the
// progress label, and the file dialog and hourglass of the add command.

#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

#include "core/base/bitmap32.h"
#include "mainwindow/catalogue.h"
#include "widgets/image_list.h"

class TPathLabel;

// Roles of the frame items in the combo boxes and the frame list.
inline constexpr int kFrameFileNameRole = Qt::UserRole;       // the catalogue's bare file name
inline constexpr int kFrameIndexRole = Qt::UserRole + 1;      // the catalogue index

QPixmap BitmapToPixmap(const TBitmap32& bitmap);

// Sets the list's size (which empties it) and adds every picture.
void FillImageList(TImageList& list, QSize size, const std::vector<TBitmap32>& pictures);

// Draws a frame item: the icon at the item's top left, the display name at
// (5, 5) right of the icon and the file name below it, on the highlight colour
// when the item is selected.
class TFrameComboDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One default-frame combo box filled from the catalogue (signals blocked),
// with the owner-drawn items; selects `current` when it is a valid index.
void FillFrameCombo(QComboBox* combo, const TFrameCatalogue& catalogue, int current);

// The framing tab's frame list: item i shows frame i's display name with its
// icon and can be dragged.
void FillFrameListView(QListWidget* list, const TFrameCatalogue& catalogue);

// The controls filled from the catalogue; any may be null.
struct TCatalogueControls {
  QComboBox* cbFrames0 = nullptr;
  QComboBox* cbFrames1 = nullptr;
  QComboBox* cbFramesOneForAll = nullptr;
  QListWidget* LV3Frames = nullptr;
  TImageList* ilFrameIcons = nullptr;  // FrameIconSize square
  TImageList* ilMaketIcons = nullptr;  // (MaketIconWidth + 2) x (MaketIconHeight + 2)
};
// Fills every control from the catalogue; the combo boxes select the
// catalogue's default-frame indexes.
void FillCatalogueControls(const TFrameCatalogue& catalogue, const TCatalogueControls& controls);

// A progress label for LoadShablons: shows each text and repaints at once.
TCatalogueStatus PathLabelStatus(TPathLabel* label);

// The dialog of the add command: "Выберите рамку или макет", frame and
// template files, several at once. Empty when cancelled.
QStringList ChooseCatalogueFiles(QWidget* parent);

// The hooks of the add command that belong to the window: the file dialog
// above and the hourglass. The caller adds ProjectOpen, CloseProject and
// ShowStatus.
TAddFilesHooks WindowAddFilesHooks(QWidget* parent);
