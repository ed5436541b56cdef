#include "editor/core/placement_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/inifile.h"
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
  if (folder.isEmpty() || !MakeFolder(folder)) return QString();
  const QString file = ExtractFileName(name);
  if (!IsBareName(file)) return QString();
  const QString target = folder + file;
  if (!QFileInfo::exists(target)) {
    QStringList candidates;
    const QString common = QuillanBeside(CommonAppDir);
    if (!common.isEmpty()) candidates << common + file;
    if (QCoreApplication::instance()) candidates << JoinPath(QCoreApplication::applicationDirPath(), file);
    for (const QString& c : candidates) {
      if (QFileInfo(c).isFile()) {
        QFile::copy(c, target);  // never over an existing file
        break;
      }
    }
  }
  return target;
}

QString DialogPlacementFile() {
  // The same file name as the main settings file, in the other folder.
  const QString main = MainIniFileName();
  return main.isEmpty() ? QString() : GetPlacementIniPath(ExtractFileName(main));
}

void SaveFormPlacement(const QString& section, const TFormPos& place, bool pos, bool size) {
  const QString path = DialogPlacementFile();
  if (path.isEmpty() || section.isEmpty() || !(pos || size)) return;
  TIniFile ini(path);
  if (pos) {
    ini.WriteInteger(section, QStringLiteral("l"), place.Left);
    ini.WriteInteger(section, QStringLiteral("t"), place.Top);
  }
  if (size) {
    ini.WriteInteger(section, QStringLiteral("w"), place.Width);
    ini.WriteInteger(section, QStringLiteral("h"), place.Height);
  }
  ini.UpdateFile();
}

void LoadFormPlacement(const QString& section, TFormPos& place, bool pos, bool size) {
  const QString path = DialogPlacementFile();
  if (path.isEmpty() || section.isEmpty()) return;
  const TIniFile ini(path);
  if (pos) {
    place.Left = ini.ReadInteger(section, QStringLiteral("l"), place.Left);
    place.Top = ini.ReadInteger(section, QStringLiteral("t"), place.Top);
  }
  if (size) {
    place.Width = ini.ReadInteger(section, QStringLiteral("w"), place.Width);
    place.Height = ini.ReadInteger(section, QStringLiteral("h"), place.Height);
  }
}
