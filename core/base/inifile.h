#pragma once
// Ini files with Windows semantics: sections and keys match case-insensitively,
// the first occurrence of a section or key wins, values are trimmed, Booleans are
// written as 1/0 and read as "non-zero integer", integers may be Delphi hex ("$FF").
// The whole file is read at construction; writes change the copy in memory and
// UpdateFile() puts it on disk atomically (a failed write keeps the old file).
//
// Sections and keys are found through hashes of their names folded to one
// case, kept beside the lists that hold them in file order: a lookup takes
// the same time in a file of thousands of sections as in one of ten.
//
// The file is read as every outside file is (core/base/file_read.h): a named
// pipe, a device or a socket in its place is refused at once, never waited
// on. A file that is there but cannot be read is never written over.
//
// Text with more sections or keys than any ini file of the program holds is
// refused after one pass over its lines, before anything is built for them:
// a file of the allowed size made of millions of tiny sections would
// otherwise take hundreds of megabytes and seconds to take in.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fFileName; }
  // Why the file, which is there, could not be read ("" when it was read or
  // is not there). Such a file reads as empty and UpdateFile leaves it alone.
  const QString& ReadError() const { return fReadError; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  double ReadFloat(const QString& section, const QString& key, double def) const;

  // A value reads back as written, but for line breaks, which become blanks:
  // one with a blank at an end, or itself in a pair of double quotes, is held
  // in quotes that the reads take off. A new section or key whose name would
  // not read back as itself from the text (a line break, a blank at an end,
  // "]" in a section, "=" in a key, a key that would read as a comment or a
  // section, a lone surrogate) is not written: nothing changes. Nor is a new
  // key or section past kMaxKeys or kMaxSections: the file must read back.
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
  // Returns false, keeping the old file, when it cannot be written or could
  // not be read (ReadError).
  bool UpdateFile();
  bool Modified() const { return fModified; }

  // Parses ini text (any encoding DecodeText accepts) in place of the file's.
  // Text with more than kMaxSections sections or kMaxKeys keys is refused:
  // false, the ini keeps what it held, and ReadError() says why (so that
  // UpdateFile() leaves the file alone).
  bool SetText(const QByteArray& bytes);
  // Far beyond any real file: the old ini projects hold a few thousand
  // sections of a few dozen keys each, the settings files a few dozen.
  static constexpr qsizetype kMaxSections = 16384;
  static constexpr qsizetype kMaxKeys = 262144;
  QString Text() const;

  // For tests: how many section and key names the lookups of every ini file
  // have compared with each other so far.
  static qint64 NameComparisons();

 private:
  // A section or key name as it is looked up: folded to one case.
  struct TName {
    QString folded;
    explicit TName(const QString& name) : folded(Fold(name)) {}
    static QString Fold(const QString& name);
    static void CountComparison();
    friend bool operator==(const TName& a, const TName& b) {
      CountComparison();
      return a.folded == b.folded;
    }
    friend size_t qHash(const TName& n, size_t seed) { return qHash(n.folded, seed); }
  };
  struct TEntry {
    QString key;
    QString value;
  };
  struct TSection {
    QString name;
    std::vector<TEntry> entries;
    QHash<TName, size_t> keys;  // where each key is in `entries`

    const TEntry* Find(const QString& key) const;
    TEntry* Find(const QString& key);
    void Add(const QString& key, const QString& value);
    void IndexKeys();
  };
  const TSection* FindSection(const QString& section) const;
  TSection* FindSection(const QString& section);
  TSection& AddSection(const QString& section);

  QString fFileName;
  QString fReadError;
  std::vector<TSection> fSections;
  QHash<TName, size_t> fSectionIndex;  // where each section is in `fSections`
  qsizetype fKeyCount = 0;              // of all sections
  bool fModified = false;
};
