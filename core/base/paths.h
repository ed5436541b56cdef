#pragma once
// File names as the program handles them: joined with "/", backslashes from old
// files turned into "/", bare names from files looked up case-insensitively and
// never allowed to reach outside their folder.

#include <QString>
#include <QStringList>

// Joins a folder and a name with exactly one "/" between them.
QString JoinPath(const QString& folder, const QString& name);

// Backslashes become "/".
QString NormalizeSeparators(const QString& path);

// Ensures a folder path ends with "/" (an empty path stays empty).
QString IncludeTrailingSlash(const QString& folder);

// The last component of a path ("a/b/c.jpg" -> "c.jpg"), backslashes included.
QString ExtractFileName(const QString& path);
// The folder part with its trailing "/" ("a/b/c.jpg" -> "a/b/").
QString ExtractFilePath(const QString& path);
// The extension with its dot ("c.JPG" -> ".JPG"), empty when there is none.
QString ExtractFileExt(const QString& path);
// The name with its extension replaced (ext includes the dot, may be empty).
QString ChangeFileExt(const QString& path, const QString& ext);

// True when `name` is a plain file name: not empty, no folder part, not "." or "..".
bool IsBareName(const QString& name);

// A name read from a file reduced to a bare name (its last component after
// separators are normalised), or an empty string when nothing usable is left.
QString SafeBareName(const QString& name);

// The path of the file in `folder` whose name equals `bareName` ignoring case
// (an exact match is preferred), or an empty string. Names that are not bare
// never match.
QString FindFileNoCase(const QString& folder, const QString& bareName);

// The files (not folders) of `folder` whose extension equals `ext` ignoring case
// (`ext` with its dot; empty lists every file), as full paths sorted by name
// ignoring case.
QStringList ListFilesByExt(const QString& folder, const QString& ext);
