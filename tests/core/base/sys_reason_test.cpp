// The system's reasons for failed file operations, in Russian, from the error
// numbers and from real failing writes.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "core/base/atomicfile.h"
#include "core/base/sysreason.h"

TEST(SystemReason, TheCausesAUserCanActOnHaveTheirOwnRussianText) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOSPC, "Нет свободного места на диске"},
      {EROFS, "Диск или папка доступны только для чтения"},
      {EACCES, "Нет прав доступа"},
      {EPERM, "Нет прав доступа"},
      {ENOENT, "Папка или файл не существует"},
      {ENOTDIR, "Часть пути не является папкой"},
      {EFBIG, "Файл слишком велик"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemReasonText(c.error), QString::fromUtf8(c.text)) << c.error;
}

TEST(SystemReason, NoReasonIsLeftInEnglishOrUnknown) {
  // Whatever the number, the text is Russian and says something.
  for (int e : {0, EIO, ENAMETOOLONG, EMFILE, 4095}) {
    const QString t = SystemReasonText(e);
    EXPECT_FALSE(t.isEmpty()) << e;
    EXPECT_FALSE(t.contains(QStringLiteral("Unknown"))) << e;
    bool cyrillic = false;
    for (QChar c : t) cyrillic |= c.script() == QChar::Script_Cyrillic;
    EXPECT_TRUE(cyrillic) << e;
  }
  EXPECT_TRUE(SystemReasonText(4095).contains(QStringLiteral("4095")));
}

TEST(SystemReason, AFailedAtomicWriteNamesTheRealCause) {
  QTemporaryDir dir;
  const QString file = dir.filePath("page.jpg");
  ASSERT_TRUE(SaveFileAtomic(file, QByteArray("x")));
  // Root ignores permissions, so the failures used here are ones no user
  // escapes: a folder that is not there and a "folder" that is a file.
  const struct {
    QString path;
    int error;
  } cases[] = {
      {dir.filePath("missing/page.jpg"), ENOENT},
      {file + QStringLiteral("/page.jpg"), ENOTDIR},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(SaveFileAtomic(c.path, QByteArray("data"), &error));
    EXPECT_EQ(error, SystemReasonText(c.error)) << c.path.toStdString();
  }
}
