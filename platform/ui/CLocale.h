// Numbers as text in the "C" locale, whatever locale the desktop gave the process: the program's number rules
// (the framework's and the C runtime's conversions) are those of the "C" locale.
#pragma once

#include <QString>

namespace ui
{

// printf-style formatting of one number in the "C" locale.
QString FormatC(const char* format, double value);
QString FormatC(const char* format, int value);
// With a "*" precision taken from the argument (a negative one counts as none given).
QString FormatC(const char* format, int precision, double value);

// strtod in the "C" locale: the value of the longest number at the start of text (after blanks), 0.0 when
// there is none; *consumed, when given, is the number of characters read (0: no number).
double StrToDoubleC(const QString& text, qsizetype* consumed = nullptr);

// The first character of the "C" locale's decimal-point string.
char DecimalPointC();

}  // namespace ui
