/*
 * Formats and parses numbers in the "C" locale by switching only the calling thread to it with
 * uselocale for the span of each call, then restoring that thread's previous locale, so other
 * threads keep theirs. One "C" locale object is made on first use and shared by every call.
 */
#include "platform/ui/CLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace ui
{

namespace
{

locale_t CLocaleHandle()
{
    // Made once, on the first call, and never freed.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope
{
public:
    CLocaleScope() : m_Previous(uselocale(CLocaleHandle())) {}
    ~CLocaleScope() { uselocale(m_Previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_Previous;
};

template <class... T>
QString Format(const char* format, T... values)
{
    CLocaleScope scope;
    char buffer[512];
    int length = std::snprintf(buffer, sizeof buffer, format, values...);
    if (length < 0)
        return QString();
    // snprintf returns the full length even when the text was cut, so a 600-character result keeps
    // only its first 511.
    return QString::fromLatin1(buffer, std::min<int>(length, int(sizeof buffer) - 1));
}

}  // namespace

QString FormatC(const char* format, double value)
{
    return Format(format, value);
}

QString FormatC(const char* format, int value)
{
    return Format(format, value);
}

QString FormatC(const char* format, int precision, double value)
{
    return Format(format, precision, value);
}

double StrToDoubleC(const QString& text, qsizetype* consumed)
{
    QByteArray bytes = text.toUtf8();
    CLocaleScope scope;
    char* end = nullptr;
    double value = std::strtod(bytes.constData(), &end);
    if (consumed)
        *consumed = QString::fromUtf8(bytes.constData(), end - bytes.constData()).size();
    return value;
}

char DecimalPointC()
{
    CLocaleScope scope;
    const char* point = std::localeconv()->decimal_point;
    return point && *point ? *point : '.';
}

}  // namespace ui
