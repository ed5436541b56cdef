#include "tests/support/test_env.h"

#include <QDir>

namespace albumora::test {

namespace {
const char* const kVars[3] = {"ALBUMORA_COMMON_DIR", "ALBUMORA_USER_DIR", "ALBUMORA_PROJECTS_DIR"};
const char* const kSub[3] = {"common", "user", "projects"};
}  // namespace

TTempDataDirs::TTempDataDirs() {
  for (int i = 0; i < 3; ++i) {
    fHadOld[i] = qEnvironmentVariableIsSet(kVars[i]);
    fOld[i] = qgetenv(kVars[i]);
    const QString dir = fRoot.path() + "/" + kSub[i];
    qputenv(kVars[i], dir.toUtf8());
  }
}

TTempDataDirs::~TTempDataDirs() {
  for (int i = 0; i < 3; ++i) {
    if (fHadOld[i])
      qputenv(kVars[i], fOld[i]);
    else
      qunsetenv(kVars[i]);
  }
}

QString TTempDataDirs::Common() const { return fRoot.path() + "/common"; }
QString TTempDataDirs::User() const { return fRoot.path() + "/user"; }
QString TTempDataDirs::Projects() const { return fRoot.path() + "/projects"; }

QString TestDataPath(const QString& name) {
  return QDir(QStringLiteral(ALBUMORA_TEST_DATA_DIR)).filePath(name);
}

}  // namespace albumora::test
