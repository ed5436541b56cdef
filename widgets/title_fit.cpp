#include "widgets/title_fit.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <algorithm>

namespace {
// The window icon, the close (and, for some managers, minimise and maximise)
// buttons and the padding around the text.
constexpr int kTitleBarExtras = 110;
}  // namespace

int TitleFitWidth(const QWidget& window, const QString& title) {
  // Title bars commonly use the application's font or a bold one of its
  // size; the bold one is the wider.
  QFont font = window.font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtras;
}

void SetWindowTitleFitting(QWidget& window, const QString& title) {
  window.setWindowTitle(title);
  const int need = TitleFitWidth(window, title);
  window.setMinimumWidth(std::max(window.minimumWidth(), need));
  if (window.width() < need) window.resize(need, window.height());
}
