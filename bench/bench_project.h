#pragma once
// Class projects for the benchmarks: persons added as an import adds them.

#include <QByteArray>
#include <memory>

#include "core/document/project.h"

// Appends a person with the photo `jpeg`, numbered and named after its place
// in the list ("00000007.jpg"), at `level` (0 teachers, 1 pupils), with the
// usual 25 x 31.25 mm frame; the caller sets the rest.
inline TalbPerson& AddBenchPerson(TalbProject& project, const QByteArray& jpeg, int level) {
  const int number = project.FileList().Count();
  auto person = std::make_unique<TalbPerson>(project.FileName(), 25.0, 31.25, project.FileList().Root());
  person->JPEGBuf = jpeg;
  person->FileName = QStringLiteral("%1.jpg").arg(number, 8, 10, QLatin1Char('0'));
  person->Number = number;
  person->SetLevel(level);
  TalbPerson& added = *person;
  project.FileList().Add(std::move(person));
  return added;
}
