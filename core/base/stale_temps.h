#pragma once
// Temporary copies of atomic writes. A file is written to a temporary file
// beside it and renamed over it at the end. The copy is named after the file,
// followed by a marker and eight random letters and digits
// ("class.alw.~albumora-tmp~Uf3Ghc9q"), a shape no user gives a file. Where the
// system allows it gets that name only just before the rename; elsewhere it
// has it from the start, and a program killed before the rename leaves the
// copy, as large as the file itself, or empty when it was killed at once.
// From just after the copy is made until it is renamed or removed, the write
// holds an exclusive lock (flock) on it, so another copy of the program, or
// another save of this one, can tell a live copy from a leftover.
//
// The next open of that file, and the next save before it makes its own copy
// (so that a disk a killed write filled has room again), removes leftovers,
// and only those: a name of that shape that nobody holds locked and whose
// content begins as the file's own format does, or that is empty. A copy is
// private to its writer until it has the rights of the file it is to
// replace, and empty until then; an empty copy, or one the remover may not
// open, is removed only while no write of that folder is making its copy
// (writes share a lock of the folder meanwhile, which the remover takes
// alone), and one he may not open only when it is still private to its
// maker. So whoever may remove names in the folder removes another user's
// leftovers too, and a live write's copy is never taken. A write that could
// not lock the folder (one it may not read) finds its copy gone, should
// the remover take it, and makes another. A name of any other shape
// ("class.alw.Backup", "class.alw.123456", the names older versions gave
// their copies) is never touched.

#include <QByteArray>
#include <QString>
#include <functional>

// A new name (without folder) for a temporary copy of a file named
// `targetName`: a different one each call.
QString NewTempName(const QString& targetName);

// Whether `name` (a bare file name) has the shape NewTempName gives the
// temporary copies of `targetName`.
bool IsTempName(const QString& name, const QString& targetName);

// Removes the temporary copies of `target` left in its folder that no write
// holds and that are empty or whose first bytes (up to kStaleTempHeadBytes)
// `isOurs` accepts.
// Returns how many were removed; anything that cannot be checked or removed
// is left alone.
int RemoveStaleTemps(const QString& target, const std::function<bool(const QByteArray& head)>& isOurs);
inline constexpr int kStaleTempHeadBytes = 64;
