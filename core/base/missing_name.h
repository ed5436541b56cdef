#pragma once
// Telling a name that is gone from one hidden for a moment. Another program
// saving a file renames its new copy over the name. On a local disk whoever
// looks at the name meanwhile finds the old file or the new one, so a name
// told missing there is gone, and is taken so at once. A file system in user
// space (or one over a network) may instead say for a moment that there is no
// such name; there a name told missing is looked at a few more times, a little
// longer apart each time, and is gone only when every look says so. Which kind
// a file system is, it is asked (statfs) only once a name is missed, so that a
// name found at the first look costs nothing more.
//
// Opens and saves alike decide here whether a name is really missing.

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// One name looked at as often as its user needs.
class TNameLook {
 public:
  explicit TNameLook(QByteArray path) : fPath(std::move(path)) {}

  // Looks at the name as stat() does (links followed): 0, with `st`, when it
  // leads somewhere; ENOENT only once it is really gone; any other failure as
  // the system told it. Where names may hide, each look after the first waits
  // a little longer than the one before, also the first look of a later call:
  // a name found here but missing again for the caller's own use of it (an
  // open) is given time to come back.
  int Stat(struct stat* st);

 private:
  bool MayHide();

  QByteArray fPath;
  int fLooks = 0;         // of this name, so far
  int fMissesInRow = 0;
  std::optional<bool> fMayHide;  // asked at the first need
};

// Whether `path` is really not there (TNameLook): an empty name never is.
// A name out of reach for any other reason (a folder not to be entered, a
// loop of links) is not missing; whatever uses it tells why.
bool NameGone(const QString& path);

// Whether the file system that holds `path` (or would hold it, when it is
// not there) may tell a name missing for a moment while another program
// renames a file over it: only file systems known to be local are taken
// to keep their names.
bool NamesMayHide(const QByteArray& path);

// For tests: the answer taken for every file system (`true`: all may hide
// names, `false`: none does) instead of each one's own (nullopt).
void AssumeNamesMayHide(std::optional<bool> answer);

// For tests: called right before each look at a name, with the name and the
// number of the look (0: the first of its TNameLook), standing for another
// program renaming over it meanwhile, or for a file system that answers the
// look itself: 0 lets the look go on, any other number is the error the look
// gets instead (ENOENT, ESTALE, ...). Null: nothing is called.
using TNameLookHook = std::function<int(const QByteArray& path, int look)>;
void SetNameLookHook(TNameLookHook hook);
