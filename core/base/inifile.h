#pragma once
// Ini files with Windows semantics: sections and keys match case-insensitively,
// the first occurrence of a section or key wins, values are trimmed, Booleans are
// written as 1/0 and read as "non-zero integer", integers may be Delphi hex ("$FF").
// The whole file is read at construction; writes change the copy in memory and
// UpdateFile() puts it on disk atomically (a failed write keeps the old file).

#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  double ReadFloat(const QString& section, const QString& key, double def) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);
  void WriteFloat(const QString& section, const QString& key, double value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;  // the keys, in file order
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

  // Writes the file (UTF-8) through a temporary file renamed over the target.
  // Returns false, keeping the old file, when it cannot be written.
  bool UpdateFile();
  bool Modified() const { return fModified; }

  // Parses ini text (any encoding DecodeText accepts) in place of the file's.
  void SetText(const QByteArray& bytes);
  QString Text() const;

 private:
  struct TEntry {
    QString key;
    QString value;
  };
  struct TSection {
    QString name;
    std::vector<TEntry> entries;
  };
  const TSection* FindSection(const QString& section) const;
  TSection* FindSection(const QString& section);

  QString fFileName;
  std::vector<TSection> fSections;
  bool fModified = false;
};
