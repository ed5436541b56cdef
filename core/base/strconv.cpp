/*
 * Parses and prints numbers in the stored files' formats. ParseInt64 does the digit work, ParseInt
 * narrows its result to 32 bits, and ParseFloat takes either decimal separator. The printers write
 * "." for files and "," for display.
 */
#include "core/base/strconv.h"

#include <QLocale>
#include <cmath>
#include <limits>

std::optional<int64_t> ParseInt64(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  qsizetype i = 0;
  bool negative = false;
  if (s[i] == u'-' || s[i] == u'+') {
    negative = s[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it, as in "-" or "$", fails.
  if (i >= s.size()) return std::nullopt;
  // Hex text may spell the full 64-bit pattern; decimal must fit.
  unsigned long long value = 0;
  // Decimal may reach 2^63 so that "-9223372036854775808" parses; the positive case is cut back
  // below.
  const unsigned long long limit = base == 16 ? std::numeric_limits<unsigned long long>::max()
                                              : static_cast<unsigned long long>(INT64_MAX) + 1;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return std::nullopt;
    // Rejects any digit that would push value*base+d over the limit, without overflowing in the
    // test itself.
    if (value > (limit - d) / base) return std::nullopt;
    value = value * base + d;
  }
  if (base == 10) {
    if (!negative && value > static_cast<unsigned long long>(INT64_MAX)) return std::nullopt;
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  }
  // Negated as an unsigned pattern: "-$8000000000000000" would overflow a
  // signed negation.
  return static_cast<int64_t>(negative ? 0 - value : value);
}

std::optional<int> ParseInt(const QString& text) {
  const QString s = text.trimmed();
  // Any "$", "x" or "X" anywhere in the text selects the hex range below.
  const bool hex = s.contains(u'$') || s.contains(u'x') || s.contains(u'X');
  const auto v = ParseInt64(s);
  if (!v) return std::nullopt;
  if (hex) {
    // "$FFFFFFFF" is -1 as a 32-bit value, as Delphi reads it.
    const int64_t x = *v;
    if (x >= INT32_MIN && x <= static_cast<int64_t>(UINT32_MAX)) return static_cast<int32_t>(static_cast<uint32_t>(x));
    return std::nullopt;
  }
  if (*v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<double> ParseFloat(const QString& text) {
  QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  s.replace(u',', u'.');
  bool ok = false;
  const double v = s.toDouble(&ok);
  // NaN and infinity are refused.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString FloatToStr(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

QString FloatToDisplay(double v, int decimals) {
  // For example, 2.5 with 2 decimals gives "2,50".
  QString s = QString::number(v, 'f', decimals);
  s.replace(u'.', u',');
  return s;
}
