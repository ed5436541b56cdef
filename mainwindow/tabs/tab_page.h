#pragma once
// Building blocks the tabs lay their pages out with: the caption strips of
// the panels, columns, padded boxes, the splitter that fills a page, picture
// views and the small buttons under the lists.

#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "widgets/image_view32.h"

struct TMainContext;

// A caption strip of a panel (white text on a dark ground).
QLabel* MakeCaptionPanel(const QString& text, QWidget* parent);

// A column without margins inside `parent`; its layout in `layout`.
QWidget* Column(QWidget* parent, QVBoxLayout*& layout);

// A widget holding `inner` with a margin.
QWidget* Padded(QLayout* inner, QWidget* parent, int margin = 8);

// A wizard page named `name`, filled by a horizontal splitter.
QWidget* SplitPage(const QString& name, QSplitter*& split);

// A picture view that shrinks what it shows to fit, on the `ground` colour.
TImgView32* ShrinkingView(const QString& name, const QColor& ground, QWidget* parent);

// A small flat button of a list with one of the program's icons and a hint;
// disabled until its list has a selection. `handler` runs as a command.
QToolButton* MakeListButton(TMainContext& ctx, int icon, const QString& hint, const std::function<void()>& handler,
                            QWidget* parent);
