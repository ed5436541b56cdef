/*
 * Decodes text files of unknown encoding and splits them into lines. DecodeText picks UTF-8 or
 * UTF-16 from a byte order mark. Without a mark it takes UTF-8 when IsValidUtf8 accepts the bytes,
 * and Windows-1251 through the table below otherwise. EncodeCp1251 searches the same table to
 * write text back.
 */
#include "core/base/textcodec.h"

namespace {
// Unicode code points of the Windows-1251 bytes 0x80..0xFF (0 where undefined).
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
    0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432,
    0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D,
    0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};
}  // namespace

bool IsValidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    // ASCII bytes stand alone; a lead byte sets the sequence length and its payload bits.
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, code points beyond U+10FFFF and surrogate halves are refused; for example,
    // C0 80 spells 0 in two bytes and fails.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

QString DecodeCp1251(const QByteArray& bytes) {
  QString out;
  // Each byte gives one character, so the string is sized once.
  out.resize(bytes.size());
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      d[i] = QChar(c);
    } else {
      const char16_t u = kCp1251High[c - 0x80];
      // Bytes the table leaves undefined become U+FFFD.
      d[i] = QChar(u ? u : 0xFFFD);
    }
  }
  return out;
}

QByteArray EncodeCp1251(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      out.append(static_cast<char>(u));
      continue;
    }
    char b = '?';
    // A linear search of the 128 entries. Its zero entries never match, because code units below
    // 0x80 were handled above. A character not found, including each half of a surrogate pair, is
    // written as "?".
    for (int k = 0; k < 128; ++k) {
      if (kCp1251High[k] == u) {
        b = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.append(b);
  }
  return out;
}

QString DecodeText(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  // The UTF-8 byte order mark is dropped before decoding.
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
    return QString::fromUtf8(bytes.constData() + 3, n - 3);
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    QString s;
    // Little-endian UTF-16 after its mark; an odd last byte is ignored.
    s.resize((n - 2) / 2);
    for (qsizetype i = 0; i < s.size(); ++i) s[i] = QChar(char16_t(p[2 + 2 * i] | (p[3 + 2 * i] << 8)));
    return s;
  }
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    QString s;
    s.resize((n - 2) / 2);
    for (qsizetype i = 0; i < s.size(); ++i) s[i] = QChar(char16_t((p[2 + 2 * i] << 8) | p[3 + 2 * i]));
    return s;
  }
  // Windows-1251 decodes any bytes, so it is the last resort.
  if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes);
  return DecodeCp1251(bytes);
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.append(text.mid(start, i - start));
      // A "\r\n" pair counts as one break.
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // A final break adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and "", and empty
  // text gives none.
  if (start < n) lines.append(text.mid(start));
  return lines;
}

QString DisplayText(const QString& message) {
  QString s = message;
  // Pairs are replaced first, so "\r\n" becomes one "\n", not two.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}
