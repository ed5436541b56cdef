#pragma once
// The layer list of the tab "Верстка" ("Слои") with its buttons: new graphic
// layer, new text layer, delete, up and down. Entry 0 is the background
// ("Фон"); entry k + 1 stands for project layer k, shown by canvas layer k
// (graphics, then texts, then photos). The list and the canvas share one
// selection. The compositor inserts, removes, renames and swaps the entries
// through the methods below, which never fire the list's own handlers.

#include <QListWidget>
#include <QObject>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <functional>

struct TMainContext;
class TLayoutTab;

// The rows of the list: 35 pixels high, a line under each (a darker one
// after the background, the last graphic and the last text, which separates
// the groups), the layer's small icon in a frame, the text beside it; the
// selected row on silver in bold.
class TLayerRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Draws row `index` of the list into option.rect.
  void lb5FilesDrawItem(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TLayerListPanel : public QObject {
  Q_OBJECT
 public:
  TLayerListPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent);

  QWidget* Panel = nullptr;
  QListWidget* lb5Files = nullptr;
  QToolButton* SBNewGrLayer = nullptr;
  QToolButton* SBAddTextLayer = nullptr;
  QToolButton* SBDelLayer = nullptr;
  QToolButton* sb5MoveUp = nullptr;
  QToolButton* sb5MoveDown = nullptr;

  // ---- Entries (no handler runs) ----
  int Count() const { return lb5Files->count(); }
  void InsertEntry(int row, const QString& text);
  void RemoveEntry(int row);
  void SetEntryText(int row, const QString& text);
  QString EntryText(int row) const;
  void SwapEntries(int a, int b);
  void ClearEntries();
  void SelectEntry(int row);

  // ---- Handlers ----
  void lb5FilesClick();
  void SBNewGrLayerClick();
  void SBAddTextLayerClick();
  void SBDelLayerClick();
  // A key released on the list: Delete deletes the chosen layer.
  void lb5FilesKeyUp(int key);
  // Both order buttons: `sender` sb5MoveUp moves the chosen layer one place
  // up, sb5MoveDown one place down.
  void sb5MoveUpClick(const QToolButton* sender);

 private:
  // After a deletion: the list's entry is shown again as chosen.
  void ChooseEntryAfterDelete();
  // Chooses project layer `layer` after it was added, and fills the panels.
  void ChooseNewLayer(int layer);
  TMainContext& fCtx;
  TLayoutTab& fTab;
};

// Texts of the list's commands.
inline const QString MsgGraphNotAdded = QStringLiteral("Ошибка при чтении файла. Графический слой не будет добавлен.");
inline const QString MsgDeletePhotoLayer = QStringLiteral("Удалить текущий фотослой?");
inline const QString MsgDeleteGraphLayer = QStringLiteral("Удалить текущий графический слой?");
inline const QString MsgDeleteTextLayer = QStringLiteral("Удалить текущий текстовый слой?");
inline const QString CaptionDelete = QStringLiteral("Удалить");
