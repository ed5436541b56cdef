/*
 * Keeps the full path in fPath and shows it elided in the middle to the label's content width,
 * eliding again whenever the path or the size changes; the tooltip holds the whole path.
 */
#include "widgets/path_label.h"

#include <QFontMetrics>

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setMinimumWidth(20);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TPathLabel::SetPath(const QString& path) {
  fPath = path;
  setToolTip(path);
  Elide();
}

void TPathLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  Elide();
}

void TPathLabel::Elide() {
  const int room = contentsRect().width();
  setText(room > 0 ? fontMetrics().elidedText(fPath, Qt::ElideMiddle, room) : fPath);
}
