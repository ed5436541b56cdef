#include "core/page/page_series.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <future>
#include <memory>

#include "core/base/parallel.h"
#include "core/base/paths.h"
#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/page/page_items.h"
#include "core/page/page_person.h"

namespace {

bool Forbidden(char16_t c) {
  return c < 0x20 || c == 0x7F || QStringView(u"/\\:*?\"<>|").contains(QChar(c));
}

// The longest start of `s` of at most `maxBytes` bytes of UTF-8 that does not
// cut a character in two.
QString CutToBytes(const QString& s, int maxBytes) {
  if (s.toUtf8().size() <= maxBytes) return s;
  int bytes = 0, i = 0;
  while (i < s.size()) {
    const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
    const int len = pair ? 2 : 1;
    const int size = static_cast<int>(s.mid(i, len).toUtf8().size());
    if (bytes + size > maxBytes) break;
    bytes += size;
    i += len;
  }
  return s.left(i);
}

QString Sanitized(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (Forbidden(c.unicode())) c = u'_';
  return out;
}

}  // namespace

QString ZeroPadStr(const QString& s, int minLength) {
  return s.size() >= minLength ? s : QString(minLength - s.size(), u'0') + s;
}

QString SafeFileName(const QString& text, int maxBytes) {
  QString name = CutToBytes(Sanitized(text).trimmed(), maxBytes).trimmed();
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) name = QStringLiteral("_");
  return name;
}

QString SeriesFileName(const QString& folder, const QString& prefix, int number, const QString& caption,
                       bool withCaption) {
  constexpr int kMaxName = 255;
  const QString ext = QStringLiteral(".jpg");
  const QString nn = u'(' + ZeroPadStr(QString::number(number), 2) + u')';
  // The prefix keeps its inner blanks ("Страница (01)"); the number and the
  // extension always fit, the caption takes what is left.
  QString head = CutToBytes(Sanitized(prefix).trimmed(), kMaxName / 2);
  if (head == QStringLiteral(".") || head == QStringLiteral("..")) head = QStringLiteral("_");
  QString name = head + nn;
  if (withCaption) {
    const int left = kMaxName - int(name.toUtf8().size()) - 1 - int(ext.size());
    name += u'-' + SafeFileName(caption, left);
  }
  return JoinPath(folder, name + ext);
}

std::vector<int> SeriesPupils(const TalbProject& project) {
  std::vector<int> out;
  if (OneForAllSlot(project) < 0) return out;
  for (int i = 0; i < project.FileList().Count(); ++i)
    if (project.FileList().GetPhFile(i)->Level() == 1) out.push_back(i);
  return out;
}

int TSeriesResult::Written() const {
  int n = 0;
  for (const TSeriesPage& p : Pages) n += p.Written ? 1 : 0;
  return n;
}

bool MakePupilSeries(TalbProject& project, IPageFrameSource& frames, const TSeriesOptions& options,
                     TSeriesResult& result, QStringList& failures, const std::function<bool(int, int)>& progress) {
  result = TSeriesResult();
  failures.clear();
  auto fail = [&](const QString& text) {
    if (!text.isEmpty() && !failures.contains(text)) failures << text;
  };
  // What ended the series goes before the persons left out of its pages: a
  // message cut after its first lines still says why the series stopped.
  auto stop = [&](const QString& text) {
    if (text.isEmpty()) return;
    failures.removeAll(text);
    failures.prepend(text);
  };
  const std::vector<int> pupils = SeriesPupils(project);
  const int total = static_cast<int>(pupils.size());
  const int dpi = options.Render.Dpi;
  TScopedChangeFlag changeFlag(project);
  // The pages differ only in the slot and the pupil's own place: the rest is
  // drawn once for the whole series.
  TPageRenderCache cache;

  // The page written while the next one renders; its future waits for the
  // writer when it goes out of scope, also when an error ends the series.
  std::future<QString> pending;
  size_t pendingPage = 0;
  auto finishPending = [&] {
    if (!pending.valid()) return;
    const QString error = pending.get();
    if (error.isEmpty()) {
      result.Pages[pendingPage].Written = true;
    } else {
      stop(error);
      result.Stopped = true;
    }
  };
  auto writer = [dpi](std::shared_ptr<const TBitmap32> page, QString name) {
    QString error;
    return WriteImageFile(name, *page, dpi, &error) ? QString() : error;
  };

  try {
    for (int k = 0; k < total; ++k) {
      const int person = pupils[static_cast<size_t>(k)];
      const QString caption = project.FileList().GetPhFile(person)->Caption();
      const QString name = SeriesFileName(options.Folder, options.Prefix, k + 1, caption, options.WithCaption);
      result.Pages.push_back({person, name, false});

      TPageRenderOptions render = options.Render;
      render.SlotPupil = person;
      render.Cache = &cache;
      // The slot pictures of the next pages, one per core, instead of one
      // core drawing the slot of each page while the others wait.
      if (!cache.Ahead.count(person)) {
        const size_t from = static_cast<size_t>(k);
        const size_t to = std::min(pupils.size(), from + static_cast<size_t>(std::max(1, ParallelThreads())));
        DrawSlotPagesAhead(project, frames, render,
                           std::vector<int>(pupils.begin() + static_cast<std::ptrdiff_t>(from),
                                            pupils.begin() + static_cast<std::ptrdiff_t>(to)));
      }
      auto page = std::make_shared<TBitmap32>();
      std::vector<TPageFailure> pageFailures;
      const bool made = MakeResultBitmap(project, frames, render, *page, pageFailures);
      for (const TPageFailure& f : pageFailures) fail(f.Text);
      if (made) {
        finishPending();
        // The folder takes no more files (read-only, gone, full): every
        // further page would fail the same way after a long render.
        if (result.Stopped) break;
        const bool overlap =
            options.Overlap && int64_t(page->Width()) * page->Height() <= kSeriesOverlapMaxPixels;
        if (overlap) {
          pending = std::async(std::launch::async, writer, std::shared_ptr<const TBitmap32>(page), name);
          pendingPage = result.Pages.size() - 1;
        } else {
          const QString error = writer(page, name);
          if (error.isEmpty()) {
            result.Pages.back().Written = true;
          } else {
            stop(error);
            result.Stopped = true;
            break;
          }
        }
      }
      if (progress && !progress(k + 1, total)) {
        result.Cancelled = k + 1 < total;
        break;
      }
    }
    finishPending();
  } catch (const std::exception& e) {
    stop(PageErrorText(e));
    try {
      finishPending();
    } catch (const std::exception& e2) {
      stop(PageErrorText(e2));
    }
  }
  return !result.Cancelled && !result.Stopped && result.Written() == total;
}

bool MakePrintViewO2A(TalbProject& project, IPageFrameSource& frames, const TPageRenderOptions& options, int srcInd,
                      const QString& prefixFName, bool useFIO, TBitmap32& page, QStringList& failures) {
  failures.clear();
  page.Delete();
  const int slot = OneForAllSlot(project);
  if (slot < 0 || srcInd == slot || srcInd < 0 || srcInd >= project.FileList().Count()) return true;
  TPageRenderOptions render = options;
  render.SlotPupil = srcInd;
  std::vector<TPageFailure> pageFailures;
  const bool made = MakeResultBitmap(project, frames, render, page, pageFailures);
  for (const TPageFailure& f : pageFailures) failures << f.Text;
  if (!made) return false;
  const QFileInfo prefix(prefixFName);
  const QString caption = project.FileList().GetPhFile(srcInd)->Caption();
  const int number = srcInd - project.CountInLevel(0) + 1;
  const QString name = SeriesFileName(prefix.path(), prefix.fileName(), number, caption, useFIO);
  QString error;
  if (!WriteImageFile(name, page, options.Dpi, &error)) {
    // Before the persons left out of the page, as in the series.
    failures.prepend(error);
    return false;
  }
  return true;
}
