#pragma once
// A folder shown again through bindfs, a file system in user space, for the
// tests of writes on such mounts: with options that refuse or ignore changes
// of the mode ("--chmod-ignore", "--chmod-deny") or of extended attributes
// ("--xattr-ro"). Mounting needs /dev/fuse and the right to mount (root
// here); where either is missing, Error() says why and the test skips.

#include <sys/mount.h>
#include <sys/statfs.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace albumora::test {

class TBindMount {
 public:
  // Shows `source` at `mountPoint` (made if missing) with the given options.
  TBindMount(const QString& source, const QString& mountPoint, const QStringList& options)
      : fMountPoint(mountPoint) {
    const QString bindfs = QStringLiteral("/usr/bin/bindfs");
    if (!QFileInfo(bindfs).isExecutable()) {
      fError = QStringLiteral("bindfs is not installed");
      return;
    }
    if (!QFileInfo(QStringLiteral("/dev/fuse")).exists()) {
      fError = QStringLiteral("no /dev/fuse");
      return;
    }
    QDir().mkpath(mountPoint);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(bindfs, options + QStringList{source, mountPoint});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      fError = QStringLiteral("bindfs did not mount: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
      return;
    }
    struct statfs fs {};
    constexpr long kFuseMagic = 0x65735546;
    if (::statfs(QFile::encodeName(mountPoint).constData(), &fs) != 0 || long(fs.f_type) != kFuseMagic) {
      fError = QStringLiteral("no FUSE mount came up");
      return;
    }
    fMounted = true;
  }
  ~TBindMount() {
    if (!fMounted) return;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/fusermount"), {QStringLiteral("-u"), fMountPoint});
    const bool unmounted = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Something still open there: the mount goes once it is let go.
    if (!unmounted) ::umount2(QFile::encodeName(fMountPoint).constData(), MNT_DETACH);
  }
  TBindMount(const TBindMount&) = delete;
  TBindMount& operator=(const TBindMount&) = delete;

  bool Mounted() const { return fMounted; }
  QString Error() const { return fError; }

 private:
  QString fMountPoint;
  QString fError;
  bool fMounted = false;
};

}  // namespace albumora::test
