// The version file's lines as the updater reads them.
#include <gtest/gtest.h>

#include "core/base/textcodec.h"
#include "update/version_file.h"

namespace {

TEST(VersionFile, LinesInEveryEncodingAndLineBreak) {
  // Thirty-two letters and thirty-two digits make a 64-character upper-case hash; the expected
  // value is its lower-case form, so the parser lowercases the hash line.
  const QString sum = QString(32, u'A') + QString(32, u'9');
  struct TCase {
    const char* name;
    QByteArray bytes;
    TVersionFileStatus status;
    QString url, sha, params, notes;
  };
  // Read across the rows: a hash line of "x" and a parameter line of "none" give empty fields
  // while "None" is kept, and notes come back joined with CRLF and followed by one empty line,
  // whatever line break or encoding the input used.
  const TCase cases[] = {
      {"full, CRLF", QStringLiteral("4-06\r\nhttp://h/setup\r\n%1\r\n/S\r\nРамки.\r\nПечать.\r\n").arg(sum).toUtf8(),
       TVersionFileStatus::Ok, QStringLiteral("http://h/setup"), sum.toLower(), QStringLiteral("/S"),
       QStringLiteral("Рамки.\r\nПечать.\r\n\r\n")},
      {"none, LF only", "4-06\nhttp://h/setup\nx\nnone\n", TVersionFileStatus::Ok, QStringLiteral("http://h/setup"),
       QString(), QString(), QString()},
      {"None is a parameter", "4-06\rhttp://h/setup\r\rNone", TVersionFileStatus::Ok, QStringLiteral("http://h/setup"),
       QString(), QStringLiteral("None"), QString()},
      {"Windows-1251 notes", QByteArray("4-06\r\n u \r\n\r\nnone\r\n") + EncodeCp1251(QStringLiteral("Новое")),
       TVersionFileStatus::Ok, QStringLiteral("u"), QString(), QString(), QStringLiteral("Новое\r\n\r\n")},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" "5-0\r\n", TVersionFileStatus::Ok, QString(), QString(), QString(), QString()},
      {"empty", QByteArray(), TVersionFileStatus::Empty, {}, {}, {}, {}},
      {"dotted version", "4.6\r\nhttp://h/setup\r\n", TVersionFileStatus::BadVersion, {}, {}, {}, {}},
      {"blank first line", "\r\n4-06\r\n", TVersionFileStatus::BadVersion, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    TVersionFile f;
    // A stale value, so every row, failing ones included, checks that the parser resets the URL
    // rather than leaving it.
    f.InstallerURL = QStringLiteral("left over");
    EXPECT_EQ(ParseVersionFile(c.bytes, f), c.status) << c.name;
    EXPECT_EQ(f.InstallerURL, c.url) << c.name;
    EXPECT_EQ(f.InstallerSHA256, c.sha) << c.name;
    EXPECT_EQ(f.CommandLine, c.params) << c.name;
    EXPECT_EQ(f.Notes, c.notes) << c.name;
  }
  TVersionFile f;
  // A hyphen separates major and minor, and the leading zero of the minor part goes: "4-06" reads
  // as 4.6.0.
  ASSERT_EQ(ParseVersionFile("4-06\r\n", f), TVersionFileStatus::Ok);
  EXPECT_EQ(f.Version.VersionStr(), QStringLiteral("4.6.0"));
}

}  // namespace
