#include "core/base/inifile.h"

#include <QFile>

#include "core/base/atomicfile.h"
#include "core/base/strconv.h"
#include "core/base/textcodec.h"

namespace {
bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

TIniFile::TIniFile(const QString& fileName) : fFileName(fileName) {
  QFile f(fileName);
  // Settings files are small; refuse to slurp something absurd put in their place.
  constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;
  if (!fileName.isEmpty() && f.open(QIODevice::ReadOnly) && f.size() <= kMaxIniBytes) SetText(f.readAll());
}

void TIniFile::SetText(const QByteArray& bytes) {
  fSections.clear();
  TSection* current = nullptr;
  for (const QString& raw : SplitLines(DecodeText(bytes))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
      current = FindSection(name);
      if (!current) {
        fSections.push_back({name, {}});
        current = &fSections.back();
      }
      continue;
    }
    if (!current) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    bool exists = false;
    for (const TEntry& e : current->entries)
      if (SameText(e.key, key)) exists = true;
    if (!exists) current->entries.push_back({key, value});
  }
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
  for (const TSection& s : fSections)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const QString& section) {
  for (TSection& s : fSections)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  if (const TSection* s = FindSection(section))
    for (const TEntry& e : s->entries)
      if (SameText(e.key, key)) {
        // A value in a pair of double quotes is read without them, as the
        // Windows reader of these files reads it.
        if (e.value.size() >= 2 && e.value.front() == u'"' && e.value.back() == u'"') return e.value.mid(1, e.value.size() - 2);
        return e.value;
      }
  return def;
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
  TSection* s = FindSection(section);
  if (!s) {
    fSections.push_back({section, {}});
    s = &fSections.back();
  }
  for (TEntry& e : s->entries) {
    if (SameText(e.key, key)) {
      if (e.value != v) {
        e.value = v;
        fModified = true;
      }
      return;
    }
  }
  s->entries.push_back({key, v});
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
  if (const TSection* s = FindSection(section))
    for (const TEntry& e : s->entries)
      if (SameText(e.key, key)) return true;
  return false;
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
  for (auto it = fSections.begin(); it != fSections.end(); ++it) {
    if (SameText(it->name, section)) {
      fSections.erase(it);
      fModified = true;
      return;
    }
  }
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
  if (TSection* s = FindSection(section)) {
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
      if (SameText(it->key, key)) {
        s->entries.erase(it);
        fModified = true;
        return;
      }
    }
  }
}

bool TIniFile::UpdateFile() {
  if (fFileName.isEmpty()) return false;
  if (!SaveFileAtomic(fFileName, Text().toUtf8())) return false;
  fModified = false;
  return true;
}
