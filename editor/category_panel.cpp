/*
 * Builds a collapsible section: a bold, full-width tool button as its title above a body widget.
 * The arrow on the button shows the state, and a click on the title toggles it through
 * SetCollapsed.
 */
#include "editor/category_panel.h"

#include <QVBoxLayout>

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  fTitle = new QToolButton(this);
  fTitle->setText(caption);
  fTitle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fTitle->setArrowType(Qt::DownArrow);
  fTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fTitle->setAutoRaise(false);
  fTitle->setFocusPolicy(Qt::NoFocus);
  QFont f = fTitle->font();
  f.setBold(true);
  fTitle->setFont(f);
  lay->addWidget(fTitle);
  fBody = new QWidget(this);
  lay->addWidget(fBody);
  connect(fTitle, &QToolButton::clicked, this, [this] { SetCollapsed(!fCollapsed); });
}

void TCategoryPanel::SetCollapsed(bool value) {
  // A panel that is not collapsible turns a collapse request into an expand. An unchanged state
  // returns early, so CollapsedChanged fires only on a real change.
  if (value && !Collapsible) value = false;
  if (value == fCollapsed) return;
  fCollapsed = value;
  fBody->setVisible(!value);
  fTitle->setArrowType(value ? Qt::RightArrow : Qt::DownArrow);
  emit CollapsedChanged(value);
}
