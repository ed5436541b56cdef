#pragma once
// Leftovers of atomic writes. A file is written to a temporary name beside it
// and renamed over it at the end; a program killed between the two leaves the
// temporary copy, as large as the file itself, under the file's name followed
// by a dot and six random letters and digits ("class.alw.UFSGhc"). The next
// save or open of that file removes such copies, and only those: a name of
// that shape whose content begins as the file's own format does.

#include <QByteArray>
#include <QString>
#include <functional>

// Whether `name` (a bare file name) is one our atomic writes of `target`'s
// file name give their temporary copies.
bool IsStaleTempName(const QString& name, const QString& targetName);

// Removes the temporary copies of `target` left in its folder whose first
// bytes (up to kStaleTempHeadBytes) `isOurs` accepts. Returns how many were
// removed; files that cannot be removed are left alone.
int RemoveStaleTemps(const QString& target, const std::function<bool(const QByteArray& head)>& isOurs);
inline constexpr int kStaleTempHeadBytes = 64;
