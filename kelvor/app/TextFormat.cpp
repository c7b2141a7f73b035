#include "app/TextFormat.h"

#include <cstdio>
#include <string>

namespace textformat {

bool IsFlag(char ch)
{
    return ch == '-' || ch == '+' || ch == ' ' || ch == '#' || ch == '0';
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Formats one integer with the flags and width of its conversion. The conversion
// is rebuilt from checked characters only, and the width is bounded so the
// buffer cannot overflow.
std::string FormatOne(const std::string& sFlags, int32_t nWidth, int32_t nValue)
{
    char conversion[16];
    std::snprintf(conversion, sizeof(conversion), "%%%s*d", sFlags.c_str());
    char out[kFormattedTextMax + 16];
    std::snprintf(out, sizeof(out), conversion, static_cast<int>(nWidth), static_cast<int>(nValue));
    return out;
}

} // namespace textformat

CString FormatTextWithNumbers(const CString& sText, int32_t nFirst, int32_t nSecond)
{
    const char* p = sText;
    const size_t nLength = static_cast<size_t>(sText.GetLength());
    const int32_t values[2] = {nFirst, nSecond};
    int32_t nUsed = 0;
    std::string out;
    size_t i = 0;
    while (i < nLength && out.size() < static_cast<size_t>(kFormattedTextMax)) {
        const char ch = p[i];
        if (ch != '%') {
            out.push_back(ch);
            ++i;
            continue;
        }
        if (i + 1 < nLength && p[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // Scan flags and width; only an integer conversion is filled.
        size_t j = i + 1;
        std::string sFlags;
        while (j < nLength && textformat::IsFlag(p[j])) {
            // A flag repeated adds nothing; keep each once so the conversion stays short.
            if (sFlags.find(p[j]) == std::string::npos) {
                sFlags.push_back(p[j]);
            }
            ++j;
        }
        int32_t nWidth = 0;
        while (j < nLength && textformat::IsDigit(p[j])) {
            if (nWidth < kFormattedTextMax) {
                nWidth = nWidth * 10 + (p[j] - '0');
            }
            ++j;
        }
        if (nUsed < 2 && j < nLength && (p[j] == 'd' || p[j] == 'i')) {
            if (nWidth > kFormattedTextMax) {
                nWidth = kFormattedTextMax;
            }
            out += textformat::FormatOne(sFlags, nWidth, values[nUsed]);
            ++nUsed;
            i = j + 1;
            continue;
        }
        // Anything else: the percent sign is copied and the rest follows as text.
        out.push_back('%');
        ++i;
    }
    if (out.size() > static_cast<size_t>(kFormattedTextMax)) {
        out.resize(static_cast<size_t>(kFormattedTextMax));
    }
    return CString(out.c_str());
}
