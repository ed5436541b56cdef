/*
 * Resolves the dialog placement file's path in a Quillan folder beside the user data folder. It
 * creates the folder and fills in a missing file from the first shipped copy found, and routes
 * form position loads and saves through that path.
 */
#include "editor/core/placement_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/paths.h"

namespace {

// "Tarnwell/Quillan/" beside a data folder ".../Tarnwell/Albumora/".
QString QuillanBeside(const QString& dataDir) {
  if (dataDir.isEmpty()) return QString();
  return IncludeTrailingSlash(QDir::cleanPath(dataDir + QStringLiteral("/../Quillan")));
}

}  // namespace

QString GetPlacementIniPath(const QString& name) {
  const QString folder = QuillanBeside(UserAppDir);
  // An empty result stops here, so loading and saving get an empty file name whenever the folder
  // is unknown or cannot be made.
  if (folder.isEmpty() || !MakeFolder(folder)) return QString();
  const QString file = ExtractFileName(name);
  if (!IsBareName(file)) return QString();
  const QString target = folder + file;
  if (!QFileInfo::exists(target)) {
    QStringList candidates;
    const QString common = QuillanBeside(CommonAppDir);
    if (!common.isEmpty()) candidates << common + file;
    // applicationDirPath needs an application object, so the program's folder is a candidate only
    // when one exists; the common folder's copy is tried first.
    if (QCoreApplication::instance()) candidates << JoinPath(QCoreApplication::applicationDirPath(), file);
    for (const QString& c : candidates) {
      if (QFileInfo(c).isFile()) {
        QFile::copy(c, target);  // never over an existing file
        break;
      }
    }
  }
  // The path is returned even when no candidate was found or the copy did not happen.
  return target;
}

QString DialogPlacementFile() {
  // The same file name as the main settings file, in the other folder.
  const QString main = MainIniFileName();
  return main.isEmpty() ? QString() : GetPlacementIniPath(ExtractFileName(main));
}

void SaveFormPlacement(const QString& section, const TFormPos& place, bool pos, bool size) {
  SaveFormPosTo(DialogPlacementFile(), section, place, pos, size);
}

void LoadFormPlacement(const QString& section, TFormPos& place, bool pos, bool size) {
  LoadFormPosFrom(DialogPlacementFile(), section, place, pos, size);
}
