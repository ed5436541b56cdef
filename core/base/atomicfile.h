#pragma once
// Writing a file never destroys the previous good one: the data goes to a
// temporary file in the same folder, which replaces the target only after every
// byte was written and flushed to the disk. Any failure before the rename
// leaves the old file byte for byte and removes the temporary one. After the
// rename the folder is synced too, so that a write told done survives a
// crash of the system; should that sync fail, the write fails with a reason
// that says the new file is in place.
//
// The new file gets what the old one had besides its bytes: its owner and
// group where the system lets the writer keep them (root keeps both, a
// member of the file's group keeps the group), its whole mode with the
// setgid bit, its access list and its extended attributes. What the old file
// has is read from the file itself, opened once, so that another program
// replacing it meanwhile never fails the write (it is looked at again).
// Where the owner or the group cannot be kept (a colleague saving another's
// project), the new file is given access list entries where needed so that
// every person has exactly the rights they had: a user the file names with
// the groups the system gives him, anybody else whichever groups he is in
// (core/base/file_access.h); where no new file could do that, or the file
// system takes no such list and somebody would gain or lose without it, the
// write is refused with a reason that names them, and nothing changes. A
// write the system allows is never refused where nobody gains or loses
// anything. The copy is readable and writable by its writer alone until it
// has all this, before its first byte; before the rename its owner, group,
// mode, list and attributes are read back, and one the file system would
// not take fails the write and keeps the old file. An access list or
// attribute that cannot be read or set fails the write likewise; only names
// that need rights an ordinary user has not (trusted.*, security.*) may be
// left behind.
//
// The temporary file has a name of our own (core/base/stale_temps.h) and stays
// locked while it is written, so that the removal of leftovers of killed
// writes, here or in another copy of the program, never takes it. A name
// that is not a regular file (a named pipe, a device, a socket) is refused,
// never replaced or opened; a symbolic link keeps leading to the written file,
// which is the one the system opens under the name given.

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/base/file_access.h"
#include <utility>
#include <vector>

class TAtomicFile {
 public:
  // With `isOurs`, the leftovers of killed writes of this file whose first
  // bytes it accepts (core/base/stale_temps.h) are removed at Open, before
  // the new copy takes room on the disk.
  explicit TAtomicFile(const QString& path, std::function<bool(const QByteArray& head)> isOurs = {});
  ~TAtomicFile();  // cancels an uncommitted write
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open();
  bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
  bool Write(const char* data, qint64 size);
  // Flushes, renames over the target and syncs the folder. False when
  // anything failed on the way.
  bool Commit();
  QString ErrorString() const { return fError; }

  // For a writer that opens the file by name itself (a library that is
  // given only a file name): after Open, the name under which the open copy
  // can be opened and written, and the copy's own descriptor, for reading
  // back what that writer left. Whatever was written there is what Commit
  // puts in place.
  QString CopyPath() const;
  int Handle() const { return fFd; }

 private:
  bool Fail(int systemError);
  bool Fail(const QString& reason);
  bool WriteAll(const char* data, qint64 size);
  bool Flush();
  bool NameTemp();
  bool LookAtOldFile();
  bool MakeCopy(mode_t mode);
  void HoldFolder();
  void ReleaseFolder();
  // What became of the copy's owner, group, list and mode: given; failed
  // (with the reason); or the mode not taken, where a copy made with it
  // (`mayRemake`) would give nobody more than the new file.
  enum class TGiven { Given, Failed, OnlyAtCreation };
  TGiven GiveAttributes(bool mayRemake);
  TGiven Refuse(int systemError);
  TGiven Refuse(const QString& reason);
  static std::vector<gid_t> WriterGroups();
  bool CheckAttributes();
  void Discard();

  QString fPath;
  std::function<bool(const QByteArray& head)> fIsOurs;
  QByteArray fTarget;   // the file replaced, symbolic links followed
  QByteArray fFolder;   // where the temporary file is, with a trailing "/"
  QString fTargetName;  // the replaced file's own name, which the temporary one's begins with
  QByteArray fTemp;     // the temporary file's name; empty while it has none
  int fFd = -1;
  int fFolderFd = -1;  // the folder, locked shared while a named copy is private to its writer
  uid_t fMadeOwner = 0;  // the copy's owner and group as it was made
  gid_t fMadeGroup = 0;
  std::vector<char> fBuffer;
  // What the replaced file had besides its bytes, for the new one.
  bool fReplaces = false;
  uid_t fOldOwner = 0;
  gid_t fOldGroup = 0;
  mode_t fOldMode = 0;
  QByteArray fOldAcl;                                         // empty: none
  std::vector<std::pair<QByteArray, QByteArray>> fOldXattrs;  // name, value; the access list apart
  // What the new file is to have, as given to the copy.
  uid_t fNewOwner = 0;
  gid_t fNewGroup = 0;
  mode_t fNewMode = 0;
  QByteArray fNewAcl;
  std::vector<std::pair<QByteArray, QByteArray>> fNewXattrs;
  QString fError;
  bool fFailed = false;
};

// The whole of `bytes` into `path`, atomically. False (with a reason) on failure.
bool SaveFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The file a write of `path` replaces, as the system resolves the name: its
// folder with every link in it resolved, and the file itself, or where its
// symbolic links lead (each read from the folder that really holds it), also
// when a link leads to a file not yet there. `path` itself when the links go
// round in a circle or further than the system follows them.
QString AtomicWriteTarget(const QString& path);

// Why a write failed that could not give the new file what the old one had
// (an access list or attribute the system would not read or set).
QString AttributesNotKeptReason(int systemError);

// Why a write is refused whose new file would give those named in `change`
// other rights than the old one: with `listRefused`, because the file system
// would not take the access list that keeps them; otherwise because no new
// file of the writer's could.
QString AccessWouldChangeReason(const TAccessChange& change, bool listRefused);

// Why a write is refused whose new file the file system would not give the
// old one's mode (`wanted`; it left `got`).
QString ModeNotKeptReason(mode_t wanted, mode_t got);

// Why a write is refused whose new file cannot keep the setgid bit: the
// writer is not one of the file's group `gid`.
QString SetgidNotKeptReason(gid_t gid);

// Why a write failed whose new file took the old one's name, but whose folder
// could not be synced (`systemError`).
QString FolderNotSyncedReason(int systemError);

// For tests: the next sync of a folder after a rename fails with
// `systemError` (0: none does).
void InjectFolderSyncFailure(int systemError);

// For tests: the next `count` atomic writes fail as on a full disk (after part of
// the data was written to the temporary file).
void InjectAtomicWriteFailures(int count);

// For tests: whether a temporary file may start without a name where the
// system allows it (the usual way); off, each is named from its creation, as on
// file systems that have no unnamed files.
void UseUnnamedTempFiles(bool allowed);

// For tests: called where a write starts the background thread that closes a
// large file it replaced; what it throws stands for a thread that cannot start.
void SetCloserThreadStartHook(std::function<void()> hook);

// For tests: called where a write has just made a copy named from its
// creation, before it locks it.
void SetNamedTempCreatedHook(std::function<void()> hook);

// For tests: called where a write has just opened the file it is to replace,
// before it reads what that file has besides its bytes.
void SetOldFileOpenedHook(std::function<void()> hook);
