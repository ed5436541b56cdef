#pragma once
// Number text as the program's stored files hold it: integers in decimal or
// Delphi-style hex ("$1F", also "0x1F"), decimals with "," or "." as separator.

#include <QString>
#include <optional>

std::optional<int> ParseInt(const QString& text);
std::optional<int64_t> ParseInt64(const QString& text);
std::optional<double> ParseFloat(const QString& text);  // finite values only

inline int StrToIntDef(const QString& text, int def) { return ParseInt(text).value_or(def); }
inline double StrToFloatDef(const QString& text, double def) { return ParseFloat(text).value_or(def); }

// Shortest text that reads back to the same double, with "." as separator.
QString FloatToStr(double v);

// A number for the Russian interface: "," as the decimal separator.
QString FloatToDisplay(double v, int decimals);
