#pragma once
// Small windows whose content is narrow (a history list, a tool palette)
// still show their whole title: the window manager cuts a title that does
// not fit ("Ист…ий") instead of widening the window.

class QString;
class QWidget;

// The width `window` needs to show `title` in full beside the title bar's
// icon and buttons.
int TitleFitWidth(const QWidget& window, const QString& title);

// Sets `window`'s title and widens it (never narrows it) to TitleFitWidth,
// keeping that width as its minimum.
void SetWindowTitleFitting(QWidget& window, const QString& title);
