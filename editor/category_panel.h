#pragma once
// One panel of the editor's left column: a title bar over its controls. A
// click on the title collapses or expands the panel unless it is fixed open.

#include <QString>
#include <QToolButton>
#include <QWidget>

class TCategoryPanel : public QWidget {
  Q_OBJECT
 public:
  TCategoryPanel(const QString& caption, QWidget* parent = nullptr);

  // The controls of the panel go into this widget.
  QWidget* Body() const { return fBody; }

  bool Collapsed() const { return fCollapsed; }
  void SetCollapsed(bool value);
  // A fixed panel reopens at once when collapsed.
  bool Collapsible = true;

 signals:
  void CollapsedChanged(bool collapsed);

 private:
  QToolButton* fTitle;
  QWidget* fBody;
  bool fCollapsed = false;
};
