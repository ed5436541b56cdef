#include "core/base/inifile.h"

#include <atomic>
#include <cerrno>

#include "core/base/atomicfile.h"
#include "core/base/file_read.h"
#include "core/base/strconv.h"
#include "core/base/sysreason.h"
#include "core/base/textcodec.h"

namespace {
std::atomic<qint64> gNameComparisons{0};

// What a line of ini text is. Lines are trimmed; a comment, an empty line and
// a line with no name before its "=" are skipped.
struct TIniLine {
  enum TKind { Skip, Section, Key } kind = Skip;
  QStringView name;   // the section's or the key's, trimmed
  QStringView value;  // a key's, trimmed
};

TIniLine ParseLine(QStringView raw) {
  const QStringView line = raw.trimmed();
  if (line.isEmpty() || line.front() == u';') return {};
  if (line.front() == u'[') {
    const qsizetype close = line.indexOf(u']');
    return {TIniLine::Section, (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed(), {}};
  }
  const qsizetype eq = line.indexOf(u'=');
  if (eq <= 0) return {};
  return {TIniLine::Key, line.first(eq).trimmed(), line.sliced(eq + 1).trimmed()};
}

// Calls `fn` with each line of `text` (ended by CR LF, LF or CR) as a view
// into it: no line is copied.
template <typename F>
void ForEachLine(QStringView text, F&& fn) {
  const QChar* const begin = text.data();
  const QChar* const end = begin + text.size();
  const QChar* start = begin;
  for (const QChar* p = begin; p != end; ++p) {
    if (*p != u'\r' && *p != u'\n') continue;
    fn(QStringView(start, p));
    if (*p == u'\r' && p + 1 != end && p[1] == u'\n') ++p;
    start = p + 1;
  }
  if (start != end) fn(QStringView(start, end));
}

// Whether a new section or key name reads back as itself from the line the
// writer makes of it, in the UTF-8 it saves. A line break, a blank at an end,
// "]" in a section, "=" in a key, a key read as a comment or as a section, or
// a lone surrogate would make it another name: one that hides a key written
// after it, or a section that takes the keys after it.
bool SectionReadsBack(const QString& name) {
  if (name.contains(u'\r') || name.contains(u'\n') || !name.isValidUtf16()) return false;
  const QString text = u'[' + name + u']';
  const TIniLine line = ParseLine(text);
  return line.kind == TIniLine::Section && line.name == name;
}

bool KeyReadsBack(const QString& name) {
  if (name.contains(u'\r') || name.contains(u'\n') || !name.isValidUtf16()) return false;
  const QString text = name + u'=';
  const TIniLine line = ParseLine(text);
  return line.kind == TIniLine::Key && line.name == name;
}

// A value as the file holds it. The reader trims a value and takes a pair of
// double quotes off it: one with a blank at an end, or itself in quotes, is
// put in quotes to read back as it was written. Any other value is held as it
// is, as the files have always held it.
QString StoredValue(const QString& value) {
  if (value.isEmpty()) return value;
  const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
  if (!quoted && !value.front().isSpace() && !value.back().isSpace()) return value;
  return u'"' + value + u'"';
}

}  // namespace

qint64 TIniFile::NameComparisons() { return gNameComparisons.load(); }

// QString::toCaseFolded turns a lone surrogate (a broken UTF-16 file) into
// U+FFFD, but only once a letter before it has changed: the same name in
// another case folded to another name, and names that differ only in a lone
// surrogate folded to one. A lone surrogate is kept as it is.
QString TIniFile::TName::Fold(const QString& name) {
  if (name.isValidUtf16()) return name.toCaseFolded();
  QString out;
  out.reserve(name.size());
  qsizetype start = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!name[i].isSurrogate()) continue;
    if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    out += name.sliced(start, i - start).toCaseFolded();
    out += name[i];
    start = i + 1;
  }
  out += name.sliced(start).toCaseFolded();
  return out;
}

void TIniFile::TName::CountComparison() { gNameComparisons.fetch_add(1, std::memory_order_relaxed); }

TIniFile::TIniFile(const QString& fileName) : fFileName(fileName) {
  if (fileName.isEmpty()) return;
  TReadFile file;
  if (!file.Open(fileName)) {
    // A file not there yet reads as empty and is made by the first write.
    if (file.SystemError() != ENOENT) fReadError = file.ErrorString();
    return;
  }
  // Settings files are small; refuse to slurp something absurd put in their place.
  constexpr int64_t kMaxIniBytes = 16 * 1024 * 1024;
  if (file.Size() > kMaxIniBytes) {
    fReadError = SystemReasonText(EFBIG);
    return;
  }
  QByteArray bytes;
  if (!file.ReadAll(bytes)) {
    fReadError = file.ErrorString();
    return;
  }
  // A refused text leaves its reason in fReadError.
  SetText(bytes);
}

const TIniFile::TEntry* TIniFile::TSection::Find(const QString& key) const {
  const auto it = keys.constFind(TName(key));
  return it == keys.constEnd() ? nullptr : &entries[*it];
}

TIniFile::TEntry* TIniFile::TSection::Find(const QString& key) {
  const auto it = keys.constFind(TName(key));
  return it == keys.constEnd() ? nullptr : &entries[*it];
}

void TIniFile::TSection::Add(const QString& key, const QString& value) {
  keys.insert(TName(key), entries.size());
  entries.push_back({key, value});
}

void TIniFile::TSection::IndexKeys() {
  keys.clear();
  for (size_t i = 0; i < entries.size(); ++i) keys.insert(TName(entries[i].key), i);
}

bool TIniFile::SetText(const QByteArray& bytes) {
  const QString text = DecodeText(bytes);
  // Counted first, from views into the text: a refused text costs no more
  // than the text itself.
  qsizetype sections = 0, keys = 0;
  ForEachLine(text, [&](QStringView raw) {
    const TIniLine line = ParseLine(raw);
    if (line.kind == TIniLine::Section) ++sections;
    if (line.kind == TIniLine::Key && sections > 0) ++keys;
  });
  if (sections > kMaxSections || keys > kMaxKeys) {
    fReadError = sections > kMaxSections
                     ? QStringLiteral("В файле больше %1 разделов").arg(kMaxSections)
                     : QStringLiteral("В файле больше %1 ключей").arg(kMaxKeys);
    return false;
  }
  // Built aside and swapped in whole.
  TIniFile read{QString()};
  read.fSections.reserve(static_cast<size_t>(sections));
  TSection* current = nullptr;
  ForEachLine(text, [&](QStringView raw) {
    const TIniLine line = ParseLine(raw);
    if (line.kind == TIniLine::Section) {
      const QString name = line.name.toString();
      current = read.FindSection(name);
      if (!current) current = &read.AddSection(name);
    } else if (line.kind == TIniLine::Key && current) {
      const QString key = line.name.toString();
      if (!current->Find(key)) {
        current->Add(key, line.value.toString());
        ++read.fKeyCount;
      }
    }
  });
  fSections.swap(read.fSections);
  fSectionIndex.swap(read.fSectionIndex);
  fKeyCount = read.fKeyCount;
  return true;
}

QString TIniFile::Text() const {
  QString out;
  for (const TSection& s : fSections) {
    out += u'[' + s.name + QStringLiteral("]\r\n");
    for (const TEntry& e : s.entries) out += e.key + u'=' + e.value + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n");
  }
  return out;
}

const TIniFile::TSection* TIniFile::FindSection(const QString& section) const {
  const auto it = fSectionIndex.constFind(TName(section));
  return it == fSectionIndex.constEnd() ? nullptr : &fSections[*it];
}

TIniFile::TSection* TIniFile::FindSection(const QString& section) {
  const auto it = fSectionIndex.constFind(TName(section));
  return it == fSectionIndex.constEnd() ? nullptr : &fSections[*it];
}

TIniFile::TSection& TIniFile::AddSection(const QString& section) {
  fSectionIndex.insert(TName(section), fSections.size());
  fSections.push_back({section, {}, {}});
  return fSections.back();
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const TSection* s = FindSection(section);
  const TEntry* e = s ? s->Find(key) : nullptr;
  if (!e) return def;
  // A value in a pair of double quotes is read without them, as the Windows
  // reader of these files reads it.
  if (e->value.size() >= 2 && e->value.front() == u'"' && e->value.back() == u'"')
    return e->value.mid(1, e->value.size() - 2);
  return e->value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  return StrToIntDef(ReadString(section, key, QString()), def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
  return StrToFloatDef(ReadString(section, key, QString()), def);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // A value cannot hold a line break in this format; keep it on one line.
  QString v = value;
  v.replace(u'\r', u' ').replace(u'\n', u' ');
  v = StoredValue(v);
  TSection* s = FindSection(section);
  if (TEntry* e = s ? s->Find(key) : nullptr) {
    if (e->value != v) {
      e->value = v;
      fModified = true;
    }
    return;
  }
  // A new name is written only if the file will read it back; names already
  // there were read from the text or passed this. Nor is one written past
  // the limits of the reader, which would refuse the whole file.
  if (!KeyReadsBack(key) || fKeyCount >= kMaxKeys) return;
  if (!s) {
    if (!SectionReadsBack(section) || qsizetype(fSections.size()) >= kMaxSections) return;
    s = &AddSection(section);
  }
  s->Add(key, v);
  ++fKeyCount;
  fModified = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
  WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  const TSection* s = FindSection(section);
  return s && s->Find(key);
}

QStringList TIniFile::ReadSections() const {
  QStringList out;
  for (const TSection& s : fSections) out << s.name;
  return out;
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList out;
  if (const TSection* s = FindSection(section))
    for (const TEntry& e : s->entries) out << e.key;
  return out;
}

void TIniFile::EraseSection(const QString& section) {
  const auto it = fSectionIndex.constFind(TName(section));
  if (it == fSectionIndex.constEnd()) return;
  fKeyCount -= qsizetype(fSections[*it].entries.size());
  fSections.erase(fSections.begin() + qsizetype(*it));
  // The sections after it moved up by one.
  fSectionIndex.clear();
  for (size_t i = 0; i < fSections.size(); ++i) fSectionIndex.insert(TName(fSections[i].name), i);
  fModified = true;
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
  TSection* s = FindSection(section);
  const TEntry* e = s ? s->Find(key) : nullptr;
  if (!e) return;
  s->entries.erase(s->entries.begin() + (e - s->entries.data()));
  --fKeyCount;
  s->IndexKeys();
  fModified = true;
}

bool TIniFile::UpdateFile() {
  // A file that is there but was not read would lose whatever it holds.
  if (fFileName.isEmpty() || !fReadError.isEmpty()) return false;
  if (!SaveFileAtomic(fFileName, Text().toUtf8())) return false;
  fModified = false;
  return true;
}
