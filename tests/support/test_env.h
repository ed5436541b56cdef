#pragma once
// Helpers shared by the tests: private data folders and paths of test data.

#include <QString>
#include <QTemporaryDir>

namespace albumora::test {

// Points the program's three data folders (common, user, projects) at fresh
// temporary folders for the lifetime of the object, so no test touches a real home.
class TTempDataDirs {
 public:
  TTempDataDirs();
  ~TTempDataDirs();
  TTempDataDirs(const TTempDataDirs&) = delete;
  TTempDataDirs& operator=(const TTempDataDirs&) = delete;

  QString Root() const { return fRoot.path(); }
  QString Common() const;
  QString User() const;
  QString Projects() const;

 private:
  QTemporaryDir fRoot;
  QByteArray fOld[3];
  bool fHadOld[3] = {false, false, false};
};

// Absolute path of a file in tests/data.
QString TestDataPath(const QString& name);

}  // namespace albumora::test
