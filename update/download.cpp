/*
 * Downloads one URL into "<target>.part" through TMegaInet, then checks the file and renames it
 * onto the target. Two callbacks passed to TMegaInet decide, before the first body bytes are
 * written, whether the response matches the range asked for, the size limit and the free space,
 * and they keep checking the last two as data arrives. The note in "<target>.part.info" pairs the
 * URL with the server's validator. It is written when the body starts and removed on success, and
 * a partial file is kept only while that note exists. A refused range leads to one fresh attempt
 * from byte zero.
 */
#include "update/download.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "core/base/atomicfile.h"
#include "core/base/textcodec.h"
#include "update/mega_inet.h"

namespace {

// What a kept partial download was fetched with: the URL it must match now and the value sent back
// in If-Range.
struct TResumeNote {
  QString Url;
  QByteArray Validator;
};

QString InfoFileName(const QString& part) { return part + QStringLiteral(".info"); }

bool ReadResumeNote(const QString& fileName, TResumeNote& note) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // At most 8192 bytes are read. The first line is the URL and the second the validator; a blank
  // validator counts as no note, so an If-Range without a value is never sent.
  const QStringList lines = SplitLines(QString::fromUtf8(f.read(8192)));
  if (lines.size() < 2 || lines[1].trimmed().isEmpty()) return false;
  note.Url = lines[0];
  note.Validator = lines[1].trimmed().toUtf8();
  return true;
}

// The response's validator for "If-Range": a strong entity tag, else the
// modification date. A weak tag cannot vouch for byte ranges.
QByteArray RangeValidator(const TMegaBase& r) {
  const QByteArray etag = r.ResponseHeader("ETag");
  if (etag.startsWith('"')) return etag;
  return r.ResponseHeader("Last-Modified");
}

// The first byte of a "Content-Range: bytes a-b/c" answer; -1 when unreadable.
qint64 ContentRangeStart(const QByteArray& value) {
  static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(QString::fromLatin1(value));
  if (!m.hasMatch()) return -1;
  bool ok = false;
  const qint64 v = m.captured(1).toLongLong(&ok);
  return ok ? v : -1;
}

void RemovePartial(const QString& part) {
  QFile::remove(part);
  QFile::remove(InfoFileName(part));
}

// How often the free space is asked again while data arrives.
constexpr qint64 kFreeSpaceStep = 4 * 1024 * 1024;

// Flushes the file to the disk and closes it; false when any of it failed.
bool FlushAndClose(QFile& file) {
  bool ok = file.flush();
  // fsync puts the data on the disk before the rename, or before a later resume trusts the file
  // size.
  if (ok && file.handle() >= 0) ok = ::fsync(file.handle()) == 0;
  file.close();
  return ok && file.error() == QFileDevice::NoError;
}

}  // namespace

void RemovePartialDownload(const QString& fileName) { RemovePartial(fileName + QStringLiteral(".part")); }

bool IsSha256Text(const QString& text) {
  if (text.size() != 64) return false;
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  return true;
}

QString FileSha256(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

TDownloadResult DownloadToFile(const TDownloadOptions& o) {
  TDownloadResult result;
  // With no URL or name nothing is tried: Ok stays false, Failure None and Error empty.
  if (o.Url.isEmpty() || o.FileName.isEmpty()) return result;
  const QString part = o.FileName + QStringLiteral(".part");
  const QString info = InfoFileName(part);

  // A range the server cannot serve is asked for once more from the start.
  for (int attempt = 0; attempt < 2; ++attempt) {
    qint64 from = 0;
    TResumeNote note;
    // Only the first attempt may resume, and only for the same URL; the part's size is the offset,
    // e.g. a 1000-byte part asks for "bytes=1000-".
    if (o.Resumable && attempt == 0 && ReadResumeNote(info, note) && note.Url == o.Url) {
      const QFileInfo fi(part);
      if (fi.isFile() && fi.size() > 0) from = fi.size();
    }
    // Starting from zero drops any stale part and note, so an old validator is never paired with
    // new data.
    if (from == 0) RemovePartial(part);

    QFile file(part);
    // Unbuffered: what arrived is on disk at once, ready to be resumed.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (from > 0 ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(mode)) {
      result.Failure = TDownloadFailure::Local;
      result.Error = QStringLiteral("Невозможно создать файл %1 (%2).").arg(part, file.errorString());
      return result;
    }

    TMegaInet r;
    r.URL = o.Url;
    r.ConnectTimeout = o.ConnectTimeoutMs;
    r.ReadTimeout = o.ReadTimeoutMs;
    r.LowSpeedLimit = o.LowSpeedLimit;
    r.LowSpeedTime = o.LowSpeedTimeMs;
    r.TotalTimeout = o.TotalTimeoutMs;
    r.ClearTextLoopbackOnly = o.ClearTextLoopbackOnly;
    r.CaBundle = o.CaBundle;
    r.StopFlag = o.StopFlag;
    r.ResponseStream = &file;
    if (from > 0) {
      r.RequestHeaders << QByteArray("Range: bytes=") + QByteArray::number(from) + '-'
                       << QByteArray("If-Range: ") + note.Validator;
    }
    bool rangeRefused = false;
    bool tooLarge = false;
    bool noSpace = false;
    qint64 announcedTotal = -1;  // the whole file's size, when the server told
    qint64 room = -1;            // body bytes that fit on the disk (-1: not checked)
    qint64 roomCheckedAt = 0;
    // Called by TMegaInet before the first body bytes of a 2xx response are written; false stops
    // the transfer. A 206 must begin exactly at the offset asked for. A full answer to a range
    // request (If-Range did not match, or ranges are not served) truncates the file and goes on
    // from zero.
    r.OnBodyStart = [&](int status) {
      if (from > 0 && status == 206) {
        if (ContentRangeStart(r.ResponseHeader("Content-Range")) != from) {
          rangeRefused = true;
          return false;
        }
      } else if (status == 206) {
        // A part we did not ask for.
        return false;
      } else if (from > 0) {
        // The server sends the whole file again: start over.
        if (!file.resize(0) || !file.seek(0)) return false;
        from = 0;
      }
      // AnnouncedSize counts only this response's body, so the whole size adds the offset: 1000
      // kept plus a 4000-byte rest gives 5000.
      if (r.AnnouncedSize >= 0) announcedTotal = from + r.AnnouncedSize;
      if (o.MaxSize >= 0 && announcedTotal > o.MaxSize) {
        tooLarge = true;
        return false;
      }
      if (o.FreeSpace) {
        // A negative answer counts as no room. An unknown size (-1) passes here, and OnProgress
        // checks as bytes arrive.
        room = std::max<qint64>(0, o.FreeSpace());
        if (r.AnnouncedSize > room) {
          noSpace = true;
          return false;
        }
      }
      // The note is rewritten from this response, so after a restart from zero it holds the new
      // entity's validator. Without a validator the note is removed, and the part will not be
      // kept.
      if (o.Resumable) {
        const QByteArray validator = RangeValidator(r);
        if (!validator.isEmpty())
          SaveFileAtomic(info, o.Url.toUtf8() + '\n' + validator + '\n');
        else
          QFile::remove(info);
      }
      return true;
    };
    r.OnProgress = [&](qint64 received, qint64) {
      // received counts only this response's body bytes, so the limit adds the resumed offset.
      if (o.MaxSize >= 0 && from + received > o.MaxSize) {
        tooLarge = true;
        return false;
      }
      if (room >= 0) {
        // Free space is asked again at most once per 4 MiB, and room never grows. E.g. room 100
        // MiB, then at 4 MiB received 50 MiB are free: room becomes 54 MiB.
        if (received - roomCheckedAt >= kFreeSpaceStep) {
          room = std::min(room, received + std::max<qint64>(0, o.FreeSpace()));
          roomCheckedAt = received;
        }
        if (received > room) {
          noSpace = true;
          return false;
        }
      }
      return true;
    };
    r.Connect();
    const bool closed = FlushAndClose(file);
    result.ResumedFrom = from;

    if (tooLarge || noSpace) {
      RemovePartial(part);
      const qint64 size = announcedTotal >= 0 ? announcedTotal : from + r.BodyBytes;
      if (tooLarge) {
        result.Failure = TDownloadFailure::TooLarge;
        result.Error = QStringLiteral("Файл %1 больше допустимого размера: %2 байт при пределе %3 байт.")
                           .arg(o.Url)
                           .arg(size)
                           .arg(o.MaxSize);
      } else {
        result.Failure = TDownloadFailure::NoSpace;
        result.Error = QStringLiteral("Недостаточно места на диске для файла %1: свободно %2 байт.")
                           .arg(o.FileName)
                           .arg(room);
      }
      return result;
    }
    if (r.Error) {
      // A 206 starting elsewhere, or 416 (range not satisfiable), gets one more attempt from the
      // start; the second attempt never resumes, so this happens at most once.
      if ((rangeRefused || r.StatusCode == 416) && from > 0 && attempt == 0) {
        RemovePartial(part);
        continue;
      }
      // The part is kept only after a broken transfer whose data reached the disk and whose note
      // exists. Without the note, the next call would start over anyway.
      const bool keep = o.Resumable && r.Failure == TInetFailure::Transfer && closed &&
                        QFileInfo(part).size() > 0 && QFileInfo::exists(info);
      if (!keep) RemovePartial(part);
      result.Failure = r.Failure == TInetFailure::Write ? TDownloadFailure::Local : TDownloadFailure::Transfer;
      result.Error = r.ErrorString;
      return result;
    }
    if (!closed) {
      RemovePartial(part);
      result.Failure = TDownloadFailure::Local;
      result.Error = QStringLiteral("Ошибка записи файла %1 (%2).").arg(part, file.errorString());
      return result;
    }
    if (!o.Sha256.isEmpty()) {
      const QString actual = FileSha256(part);
      if (actual.compare(o.Sha256, Qt::CaseInsensitive) != 0) {
        RemovePartial(part);
        result.Failure = TDownloadFailure::Checksum;
        result.Error = QStringLiteral("Контрольная сумма SHA-256 файла не совпадает: %1 вместо %2.")
                           .arg(actual, o.Sha256.toLower());
        return result;
      }
    }
    // On POSIX systems rename replaces an existing target in one step, so the target is either the
    // old file or the whole checked new one.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(o.FileName).constData()) != 0) {
      RemovePartial(part);
      result.Failure = TDownloadFailure::Local;
      result.Error = QStringLiteral("Невозможно переименовать %1 в %2.").arg(part, o.FileName);
      return result;
    }
    // Removed last. A crash before this leaves a note without a part, and the next call then
    // starts from zero because no part file is found.
    QFile::remove(info);
    result.Ok = true;
    return result;
  }
  return result;
}
