// The ini class on any text. What it reads must read the same through every
// lookup, whatever the case of the names, and through the typed reads; the
// text it makes of it (what UpdateFile saves) must read back as the very same
// sections, keys and values; a few writes and removals steered by the input
// must read back as made, there and through the text; and a text it refuses
// must leave it as it was. Nothing touches the disk.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/inifile.h"
#include "core/base/textcodec.h"

namespace {

// What an ini holds, in its order, as its reads give it.
struct TSec {
  QString name;
  QString folded;
  std::vector<std::pair<QString, QString>> keys;  // name, ReadString
  friend bool operator==(const TSec& a, const TSec& b) { return a.name == b.name && a.keys == b.keys; }
};
using TModel = std::vector<TSec>;

// A finding: says which check failed before libFuzzer takes the abort.
[[noreturn]] void Fail(const char* check, int line) {
  std::fprintf(stderr, "ini_file_fuzz.cpp:%d: failed: %s\n", line, check);
  std::abort();
}
#define REQUIRE(ok) ((ok) ? void(0) : Fail(#ok, __LINE__))

// A name folded to one case, code point by code point, a lone surrogate kept
// as it is: the ini matches names so, case-insensitively.
QString Folded(const QString& name) {
  QString out;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
    if (name[i].isSurrogate() && !pair) {
      out += name[i];
    } else {
      out += name.sliced(i, pair ? 2 : 1).toCaseFolded();
      i += pair;
    }
  }
  return out;
}

TModel Snapshot(const TIniFile& ini) {
  TModel m;
  const QStringList sections = ini.ReadSections();
  m.reserve(static_cast<size_t>(sections.size()));
  for (const QString& s : sections) {
    TSec sec{s, Folded(s), {}};
    for (const QString& k : ini.ReadSection(s)) sec.keys.emplace_back(k, ini.ReadString(s, k, QString()));
    m.push_back(std::move(sec));
  }
  return m;
}

// UTF-16 with its mark carries any string unit by unit, lone surrogates too.
QByteArray Utf16Le(const QString& text) {
  QByteArray out("\xFF\xFE", 2);
  out.reserve(2 + 2 * text.size());
  for (const QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return out;
}

// The input's bytes from its end backwards, round and round: they steer the
// edits while the text at its head is what is read.
class TSteer {
 public:
  TSteer(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
  uint8_t Byte() { return fSize ? fData[fSize - 1 - (fNext++ % fSize)] : 0; }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
    return w;
  }

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fNext = 0;
};

// `name` with the case of some of its letters turned, as `mask` picks; only
// turns that fold to the same letter, so the name must still be found.
QString OddCase(const QString& name, uint8_t mask) {
  QString out = name;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (!((mask >> (i % 8)) & 1)) continue;
    const QChar c = out[i];
    const QChar turned = c.isUpper() ? c.toLower() : c.toUpper();
    if (Folded(turned) == Folded(c)) out[i] = turned;
  }
  return out;
}

// A number read must not depend on the default; what is not one gives the
// default; a Boolean is a non-zero integer; a decimal integer reads as the
// same float.
void CheckTypedReads(const TIniFile& ini, const QString& s, const QString& k, const QString& value) {
  const int i1 = ini.ReadInteger(s, k, 1), i2 = ini.ReadInteger(s, k, 2);
  const bool isInt = i1 == i2;
  REQUIRE(isInt || (i1 == 1 && i2 == 2));
  REQUIRE(ini.ReadBool(s, k, false) == (isInt && i1 != 0));
  REQUIRE(ini.ReadBool(s, k, true) == (!isInt || i1 != 0));
  const double f1 = ini.ReadFloat(s, k, 0.5), f2 = ini.ReadFloat(s, k, 1.5);
  const bool isFloat = f1 == f2;
  REQUIRE(isFloat ? std::isfinite(f1) : (f1 == 0.5 && f2 == 1.5));
  const bool hex = value.contains(u'$') || value.contains(u'x') || value.contains(u'X');
  if (isInt && !hex) REQUIRE(isFloat && f1 == i1);
}

// Every section and key is found under its own name and under odd cases of
// it, with the value the snapshot holds; no two names are one name.
void CheckReads(const TIniFile& ini, const TModel& m, TSteer& steer) {
  QStringList folded;
  for (const TSec& sec : m) folded << sec.folded;
  folded.removeDuplicates();
  REQUIRE(size_t(folded.size()) == m.size());
  for (const TSec& sec : m) {
    const QString odd = OddCase(sec.name, steer.Byte());
    REQUIRE(ini.SectionExists(odd));
    QStringList keys;
    for (const auto& [k, v] : sec.keys) {
      keys << Folded(k);
      const QString oddKey = OddCase(k, steer.Byte());
      REQUIRE(ini.ValueExists(odd, oddKey));
      REQUIRE(ini.ReadString(odd, oddKey, QStringLiteral("-")) == v);
      CheckTypedReads(ini, odd, oddKey, v);
    }
    const qsizetype count = keys.size();
    keys.removeDuplicates();
    REQUIRE(keys.size() == count);
  }
}

// The text of `ini` reads back as `want`, and makes the same text again: as
// UTF-16, which holds any string, and as the UTF-8 that UpdateFile writes
// when the text is well-formed (a lone surrogate has no UTF-8 form).
void CheckTextReadsBack(const TIniFile& ini, const TModel& want) {
  const QString text = ini.Text();
  std::vector<QByteArray> forms{Utf16Le(text)};
  if (text.isValidUtf16()) forms.push_back(text.toUtf8());
  for (const QByteArray& bytes : forms) {
    TIniFile back{QString()};
    REQUIRE(back.SetText(bytes) && back.ReadError().isEmpty());
    REQUIRE(Snapshot(back) == want);
    REQUIRE(back.Text() == text);
  }
}

// Whether the saved (UTF-8) text of a section `s`, or of a key `k`, reads
// back as that very name: a name the text cannot carry must not be written.
bool SectionReadsBack(const QString& s) {
  TIniFile probe{QString()};
  probe.SetText((u'[' + s + QStringLiteral("]\r\n")).toUtf8());
  return probe.ReadSections() == QStringList{s};
}

bool KeyReadsBack(const QString& k) {
  TIniFile probe{QString()};
  probe.SetText((QStringLiteral("[s]\r\n") + k + QStringLiteral("=v\r\n")).toUtf8());
  return probe.ReadSection(QStringLiteral("s")) == QStringList{k};
}

// Edits `ini` and `model` alike, checking after each what it touched.
class TEditor {
 public:
  TEditor(TIniFile& ini, TModel& model, const QString& text, TSteer& steer)
      : fIni(ini), fModel(model), fText(text), fSteer(steer) {
    for (const TSec& sec : fModel) fKeys += sec.keys.size();
  }

  void Edit() {
    const QString s = SectionName();
    const QString k = KeyName(s);
    switch (fSteer.Byte() % 6) {
      case 0:
      case 1: {
        const QString v = Slice();
        QString expected = v;
        expected.replace(u'\r', u' ').replace(u'\n', u' ');  // a value stays on one line
        fIni.WriteString(s, k, v);
        Written(s, k, [&] { return fIni.ReadString(s, k, QString()) == expected; });
        break;
      }
      case 2: {
        const int n = int(fSteer.Word());
        fIni.WriteInteger(s, k, n);
        Written(s, k, [&] { return fIni.ReadInteger(s, k, ~n) == n && fIni.ReadFloat(s, k, 0.5) == n; });
        break;
      }
      case 3: {
        const uint64_t high = fSteer.Word();  // apart: the order of the two reads is the compiler's
        const uint64_t bits = high << 32 | fSteer.Word();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) x = double(int32_t(bits));
        fIni.WriteFloat(s, k, x);
        Written(s, k, [&] { return fIni.ReadFloat(s, k, std::nan("")) == x; });
        break;
      }
      case 4: {
        const bool b = fSteer.Byte() & 1;
        fIni.WriteBool(s, k, b);
        Written(s, k, [&] { return fIni.ReadBool(s, k, !b) == b; });
        break;
      }
      case 5:
        if (fSteer.Byte() & 1) {
          Delete(s, k);
        } else {
          Erase(s);
        }
        break;
    }
    REQUIRE(fIni.ReadError().isEmpty());
  }

 private:
  TSec* Find(const QString& s) {
    const QString f = Folded(s);
    for (TSec& sec : fModel)
      if (sec.folded == f) return &sec;
    return nullptr;
  }
  static std::pair<QString, QString>* FindKey(TSec& sec, const QString& k) {
    const QString f = Folded(k);
    for (auto& kv : sec.keys)
      if (Folded(kv.first) == f) return &kv;
    return nullptr;
  }

  // Up to a dozen characters of the text read, line breaks, '=' and ']' too.
  QString Slice() {
    const qsizetype from = qsizetype(fSteer.Word() % uint32_t(fText.size() + 1));
    return fText.mid(from, fSteer.Byte() % 13);
  }
  // Mostly a name the ini holds, in an odd case; else a slice of the text.
  QString SectionName() {
    if (!fModel.empty() && fSteer.Byte() % 4 != 0)
      return OddCase(fModel[fSteer.Word() % fModel.size()].name, fSteer.Byte());
    return Slice();
  }
  QString KeyName(const QString& s) {
    const TSec* sec = Find(s);
    if (sec && !sec->keys.empty() && fSteer.Byte() % 4 != 0)
      return OddCase(sec->keys[fSteer.Word() % sec->keys.size()].first, fSteer.Byte());
    return Slice();
  }

  // After a write of key `k` in section `s`: it is kept, in place or added
  // at the end, when its names read back from the text and it takes the ini
  // past none of its limits; else nothing changed.
  template <typename ReadsBack>
  void Written(const QString& s, const QString& k, ReadsBack readsBack) {
    TSec* sec = Find(s);
    std::pair<QString, QString>* kv = sec ? FindKey(*sec, k) : nullptr;
    const bool kept = kv || (KeyReadsBack(k) && fKeys < size_t(TIniFile::kMaxKeys) &&
                             (sec || (SectionReadsBack(s) && fModel.size() < size_t(TIniFile::kMaxSections))));
    if (kept) {
      REQUIRE(readsBack());
      if (!sec) {
        fModel.push_back({s, Folded(s), {}});
        sec = &fModel.back();
      }
      const QString value = fIni.ReadString(s, k, QString());
      if (kv) {
        kv->second = value;
      } else {
        sec->keys.emplace_back(k, value);
        ++fKeys;
      }
    } else {
      REQUIRE(!fIni.ValueExists(s, k));
    }
    CheckSection(sec ? sec->name : s);
  }

  void Delete(const QString& s, const QString& k) {
    if (TSec* sec = Find(s)) {
      if (auto* kv = FindKey(*sec, k)) {
        sec->keys.erase(sec->keys.begin() + (kv - sec->keys.data()));
        --fKeys;
      }
    }
    fIni.DeleteKey(s, k);
    REQUIRE(!fIni.ValueExists(s, k));
    CheckSection(s);
  }

  void Erase(const QString& s) {
    if (TSec* sec = Find(s)) {
      fKeys -= sec->keys.size();
      fModel.erase(fModel.begin() + (sec - fModel.data()));
    }
    fIni.EraseSection(s);
    REQUIRE(!fIni.SectionExists(s));
    CheckSection(s);
  }

  // The sections in their order, and the keys of `s` with their values, are
  // what the model holds.
  void CheckSection(const QString& s) {
    const QStringList sections = fIni.ReadSections();
    REQUIRE(size_t(sections.size()) == fModel.size());
    for (size_t i = 0; i < fModel.size(); ++i) REQUIRE(sections[qsizetype(i)] == fModel[i].name);
    const TSec* sec = Find(s);
    REQUIRE(fIni.SectionExists(s) == (sec != nullptr));
    if (!sec) return;
    const QStringList keys = fIni.ReadSection(s);
    REQUIRE(size_t(keys.size()) == sec->keys.size());
    for (size_t i = 0; i < sec->keys.size(); ++i) {
      REQUIRE(keys[qsizetype(i)] == sec->keys[i].first);
      REQUIRE(fIni.ReadString(s, keys[qsizetype(i)], QString()) == sec->keys[i].second);
    }
  }

  TIniFile& fIni;
  TModel& fModel;
  const QString& fText;
  TSteer& fSteer;
  size_t fKeys = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Read over what an ini held before: a text refused must leave that as it was.
  TIniFile ini{QString()};
  REQUIRE(ini.SetText("[Kept]\r\nk=1\r\n"));
  const TModel before = Snapshot(ini);
  const QString text = DecodeText(bytes);
  if (!ini.SetText(bytes)) {
    REQUIRE(!ini.ReadError().isEmpty());
    REQUIRE(Snapshot(ini) == before);
    // Only a text of more sections or keys than allowed is refused: it holds
    // more '[' than there may be sections, or more '=' than keys.
    REQUIRE(text.count(u'[') > TIniFile::kMaxSections || text.count(u'=') > TIniFile::kMaxKeys);
    return 0;
  }
  REQUIRE(ini.ReadError().isEmpty());

  // Apart, so that the edits a tail of the input makes do not change with
  // the number of names the text holds.
  TSteer cases(data, size), edits(data, size);
  TModel model = Snapshot(ini);
  CheckReads(ini, model, cases);
  CheckTextReadsBack(ini, model);

  TEditor editor(ini, model, text, edits);
  for (int n = 1 + edits.Byte() % 8; n > 0; --n) editor.Edit();
  REQUIRE(Snapshot(ini) == model);
  CheckReads(ini, model, cases);
  CheckTextReadsBack(ini, model);
  return 0;
}
