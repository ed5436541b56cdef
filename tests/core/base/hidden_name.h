#pragma once
// A file whose name is missing for a moment, as a file system in user space
// tells the name of a file another program is renaming over: the file is
// moved aside, and put back right before a given look at its name
// (core/base/missing_name.h), or never (it then stays aside). The file system is taken as one
// that hides names or as one that never does, or asked, as the test says.

#include <cstdio>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <optional>

#include "core/base/missing_name.h"

namespace albumora::test {

class THiddenName {
 public:
  // `mayHide`: what every file system is taken for (nullopt: each is asked).
  THiddenName(const QString& path, std::optional<bool> mayHide)
      : fPath(QFile::encodeName(path)), fAside(fPath + ".aside") {
    AssumeNamesMayHide(mayHide);
    SetNameLookHook([this](const QByteArray& name, int) {
      if (name != fPath) return 0;
      ++fLooks;
      if (fHidden && fMissedLooks >= 0 && fLooksWhileHidden++ == fMissedLooks) PutBack();
      return 0;
    });
  }
  ~THiddenName() {
    SetNameLookHook(nullptr);
    AssumeNamesMayHide(std::nullopt);
  }
  THiddenName(const THiddenName&) = delete;
  THiddenName& operator=(const THiddenName&) = delete;

  // Moves the file aside; it comes back right before the look at its name
  // that follows `missedLooks` looks that missed it (-1: never). True when
  // it was moved.
  bool Hide(int missedLooks) {
    fMissedLooks = missedLooks;
    fLooksWhileHidden = 0;
    fHidden = std::rename(fPath.constData(), fAside.constData()) == 0;
    return fHidden;
  }
  // Looks at the name so far.
  int Looks() const { return fLooks; }

 private:
  void PutBack() {
    if (fHidden) std::rename(fAside.constData(), fPath.constData());
    fHidden = false;
  }

  QByteArray fPath, fAside;
  std::atomic<int> fLooks{0};
  int fMissedLooks = -1;
  int fLooksWhileHidden = 0;
  bool fHidden = false;
};

}  // namespace albumora::test
