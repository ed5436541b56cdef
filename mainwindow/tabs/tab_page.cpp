/*
 * Helpers that build the recurring pieces of the tab pages: a caption label on a blue gradient,
 * columns without margins or spacing, padded wrappers, a page filled by a horizontal splitter,
 * shrink-to-fit picture views and list buttons. Each helper creates its widgets under the given
 * parent. SplitPage's page has no parent, so the caller must place or own it. Column and SplitPage
 * hand back the inner layout or splitter through a reference parameter.
 */
#include "mainwindow/tabs/tab_page.h"

#include <QHBoxLayout>

#include "mainwindow/dialog_ui_services.h"
#include "mainwindow/main_context.h"
#include "widgets/app_art.h"

QLabel* MakeCaptionPanel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("captionPanel", true);
  l->setMinimumHeight(26);
  // Plain text, so a caption containing markup characters is shown literally.
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral(
      "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a7bb4, stop:1 #2e5a8e);"
      " color: white; font-weight: bold; padding: 3px 8px; }"));
  return l;
}

QWidget* Column(QWidget* parent, QVBoxLayout*& layout) {
  auto* w = new QWidget(parent);
  layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return w;
}

QWidget* Padded(QLayout* inner, QWidget* parent, int margin) {
  auto* w = new QWidget(parent);
  inner->setContentsMargins(margin, margin, margin, margin);
  w->setLayout(inner);
  return w;
}

QWidget* SplitPage(const QString& name, QSplitter*& split) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(4, 4, 4, 4);
  split = new QSplitter(Qt::Horizontal, page);
  outer->addWidget(split);
  return page;
}

TImgView32* ShrinkingView(const QString& name, const QColor& ground, QWidget* parent) {
  auto* v = new TImgView32(parent);
  v->setObjectName(name);
  v->ScaleMode = TImgView32::TScaleMode::Shrink;
  v->Ground = ground;
  return v;
}

QToolButton* MakeListButton(TMainContext& ctx, int icon, const QString& hint, const std::function<void()>& handler,
                            QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(AppIcon(static_cast<TAppIcon>(icon)));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  b->setToolTip(DisplayText(hint));
  // Buttons start disabled; the code that owns the list enables them.
  b->setEnabled(false);
  // With an empty handler no connection is made and the button does nothing. Otherwise the click
  // goes through ctx.Shell.RunCommand, and ctx is captured by reference, so the context must
  // outlive the button.
  if (handler) QObject::connect(b, &QToolButton::clicked, b, [&ctx, handler] { ctx.Shell.RunCommand(handler); });
  return b;
}
