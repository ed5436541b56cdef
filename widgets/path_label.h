#pragma once
// A label that shortens a path too long for its width in the middle ("path
// ellipsis"), keeping the start and the file name visible.

#include <QLabel>

class TPathLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TPathLabel(QWidget* parent = nullptr);

  // The whole text; what is shown may be shortened.
  void SetPath(const QString& path);
  QString Path() const { return fPath; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Elide();
  QString fPath;
};
