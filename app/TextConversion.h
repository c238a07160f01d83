// The program's 8-bit texts as the windows show them. Exception messages, device texts and file texts are UTF-8 on
// this system (the thread's code page of the original is the locale's, which is UTF-8 here); malformed bytes show as
// U+FFFD rather than being dropped.
#pragma once

#include <QString>

#include <string_view>

inline QString FromAnsi(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
