// Small windows widen to show their whole title and never shrink for it.

#include "widgets/title_fit.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>

TEST(TitleFit, ANarrowWindowWidensToItsTitleAndAWideOneKeepsItsWidth) {
  const struct {
    const char* title;
    int width;
  } cases[] = {
      {"История действий", 161},
      {"Гистограмма", 600},
      {"", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    QWidget w(nullptr, Qt::Tool);
    w.resize(c.width, 200);
    const QString title = QString::fromUtf8(c.title);
    SetWindowTitleFitting(w, title);
    EXPECT_EQ(w.windowTitle(), title);
    QFont bold = w.font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(title);
    EXPECT_GT(w.width(), text + 60);
    EXPECT_EQ(w.width(), std::max(c.width, TitleFitWidth(w, title)));
    EXPECT_EQ(w.minimumWidth(), TitleFitWidth(w, title));
    EXPECT_EQ(w.height(), 200);
    // A saved narrower size cannot cut the title again.
    w.resize(40, 200);
    EXPECT_GE(w.width(), TitleFitWidth(w, title));
  }
}
