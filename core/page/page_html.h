#pragma once
// The page as a small web page: a folder holding the page picture, shrunk to
// the width of the screen it is meant for and saved as JPEG at a chosen
// quality, and an "index.html" that shows it.

#include <QSize>
#include <QString>

#include "core/base/bitmap32.h"

inline const QString kHtmlIndexName = QStringLiteral("index.html");
inline const QString kHtmlPictureName = QStringLiteral("page.jpg");

struct THtmlPageOptions {
  int ScreenWidth = 1024;  // pixels, 400 .. 3000
  int Quality = 8;         // 1 (smallest file) .. 10 (best picture)
};

// The JPEG quality (10 .. 100) of the 1 .. 10 scale of the options.
int HtmlJpegQuality(int quality);

// The picture's size: the page shrunk to `screenWidth` pixels wide, its
// proportions kept (height rounded, at least 1); a page already narrower
// keeps its size.
QSize HtmlPictureSize(const QSize& page, int screenWidth);

// The text of the web page showing `pictureName` at `size` under `title`
// (escaped for HTML), UTF-8, in Russian.
QString HtmlPageText(const QString& title, const QString& pictureName, const QSize& size);

// Writes kHtmlPictureName and kHtmlIndexName into `folder` (which must exist),
// each atomically. False with the reason in `error`.
bool WriteHtmlPage(const QString& folder, const QString& title, const TBitmap32& page, int dpi,
                   const THtmlPageOptions& options, QString& error);
