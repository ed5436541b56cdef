#pragma once
// A page for each pupil: the same laid-out page rendered once per pupil with
// that pupil in the one-for-all frame, each written as a JPEG file named by a
// prefix, the pupil's number among the pupils and, optionally, the caption:
//
//   <folder>/<prefix>(NN).jpg  or  <folder>/<prefix>(NN)-<caption>.jpg
//
// NN has at least two digits (01 .. 99, then 100 ...). Every pupil gets a
// page, the one already in the slot included. The render puts everything it
// swapped back after each page (scope guards), so the project is exactly as
// it was afterwards; nothing of the series is stored in it.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/page/page_render.h"

class TalbProject;

// `s` with "0" put in front until it has at least `minLength` characters.
QString ZeroPadStr(const QString& s, int minLength);

// `text` made safe as a file name of its own: the characters / \ : * ? " < > |
// and control characters become "_", blanks are trimmed from both ends, the
// name is cut (at a whole character) to at most `maxBytes` bytes of UTF-8,
// and an empty result, "." or ".." becomes "_".
QString SafeFileName(const QString& text, int maxBytes = 255);

// The file of pupil number `number` (from 1) of a series; the whole name with
// ".jpg" stays within 255 bytes (the caption is cut first).
QString SeriesFileName(const QString& folder, const QString& prefix, int number, const QString& caption,
                       bool withCaption);

// The persons of the series: the pupils (level 1) in list order. Empty for a
// project without a one-for-all slot.
std::vector<int> SeriesPupils(const TalbProject& project);

struct TSeriesOptions {
  // How each page is drawn; its SlotPupil is set for every page.
  TPageRenderOptions Render;
  QString Folder;
  QString Prefix;
  bool WithCaption = true;
  // A page is written while the next one renders (two pages in memory).
  bool Overlap = true;
};

struct TSeriesPage {
  int Person = -1;
  QString FileName;
  bool Written = false;
};

struct TSeriesResult {
  std::vector<TSeriesPage> Pages;  // in the order of the series, as far as it went
  bool Cancelled = false;
  // A page could not be written (the folder is read-only, gone or full): the
  // series ended there instead of rendering pages that would fail alike.
  bool Stopped = false;
  int Written() const;
};

// Renders and writes the page of every pupil. `progress`, when given, hears
// (pages done, pages in all) after each page and may return false to stop the
// series there. A page whose render failed writes no file; a file that cannot
// be written stops the series (Stopped). Everything that went wrong is gathered in
// `failures`, each message once however many pages it concerned; what ended
// the series early (the page not written, memory running out) comes first,
// before the persons left out of the pages. True when every page was written.
bool MakePupilSeries(TalbProject& project, IPageFrameSource& frames, const TSeriesOptions& options,
                     TSeriesResult& result, QStringList& failures,
                     const std::function<bool(int done, int total)>& progress = {});

// Pages larger than this many pixels are written before the next one renders,
// so that no more than one page is held besides the render's own.
constexpr int64_t kSeriesOverlapMaxPixels = int64_t(40) * 1000 * 1000;

// One page of the series on its own: the page of the person at `srcInd` with
// that person in the one-for-all slot, rendered into `page` and written as
// <prefixFName>(NN).jpg or, with `useFIO`, <prefixFName>(NN)-<caption>.jpg,
// NN being the person's number after the teachers. The person already in the
// slot (or a project without one) gives no page and no file. False, with the
// reason first in `failures`, when the page could not be made or written;
// persons left out of the page are listed after it.
bool MakePrintViewO2A(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options, int srcInd,
                      const QString& prefixFName, bool useFIO, TBitmap32& page, QStringList& failures);
