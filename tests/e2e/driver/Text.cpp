/*
 * Prepares texts for the driver's comparisons and describes where two of them differ. Diff cuts
 * both into lines and prints them with control characters made visible, while ResolveHex fills the
 * open places of a pattern first, so that a literal comparison can follow. The functions share no
 * changing state.
 */
#include "Text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

std::string Visible(const std::string& s)
{
    std::string sOut;
    for (char c : s) {
        if (c == '\r')
            sOut += "\\r";
        else if (c == '\t')
            sOut += "\\t";
        else
            sOut += c;
    }
    return sOut;
}

std::vector<std::string> Lines(const std::string& s)
{
    // Begins with one empty line, so "a" gives one line and "a\n" gives two, the second empty: a
    // missing last line end therefore shows as a difference.
    std::vector<std::string> lines(1);
    for (char c : s) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

} // namespace

std::string Diff(const std::string& sExpected, const std::string& sActual)
{
    const std::vector<std::string> expected = Lines(sExpected);
    const std::vector<std::string> actual = Lines(sActual);
    size_t nLine = 0;
    // Stops at the end of the shorter text; the longer one's next line is then shown against "(no
    // such line)".
    while (nLine < expected.size() && nLine < actual.size() && expected[nLine] == actual[nLine])
        ++nLine;
    auto LineOf = [nLine](const std::vector<std::string>& lines) {
        return nLine < lines.size() ? "\"" + Visible(lines[nLine]) + "\"" : std::string("(no such line)");
    };
    std::string s = "    first difference in line " + std::to_string(nLine + 1) + " (\\n ends a line)\n";
    s += "      expected: " + LineOf(expected) + "\n";
    s += "      actual:   " + LineOf(actual) + "\n";
    s += "    actual, whole:\n";
    for (const std::string& sLine : actual)
        s += "      |" + Visible(sLine) + "\n";
    return s;
}

std::string WithoutCr(const std::string& s)
{
    std::string sOut;
    for (char c : s)
        if (c != '\r')
            sOut += c;
    return sOut;
}

bool FileStartsWithReport(const std::string& sFile, const std::string& sReport)
{
    // "A" needs two line ends and "A\r\n" one more; both lead to "A\r\n\r\nscmcrash ".
    const bool bLineEnded = sReport.size() >= 2 && sReport.compare(sReport.size() - 2, 2, "\r\n") == 0;
    const std::string sHead = sReport + (bLineEnded ? "\r\n" : "\r\n\r\n") + "scmcrash ";
    return sFile.compare(0, sHead.size(), sHead) == 0;
}

std::string Hex32(DWORD dwValue)
{
    char sz[16];
    snprintf(sz, sizeof sz, "0x%08lX", dwValue);
    return sz;
}

std::string Format(const char* szFormat, ...)
{
    char sz[256];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(sz, sizeof sz, szFormat, args);
    va_end(args);
    sz[sizeof sz - 1] = '\0';   // msvcrt's leaves a text that it cuts unterminated
    return sz;
}

std::string ResolveHex(const std::string& sPattern, const std::string& sActual)
{
    static const std::string HEX = "{HEX}";
    std::string sResolved;
    size_t nActual = 0;
    for (size_t n = 0; n < sPattern.size();) {
        if (sPattern.compare(n, HEX.size(), HEX) == 0) {
            const size_t nStart = nActual;
            // Takes as many digits as there are, so a pattern must not go on with a hex digit:
            // "{HEX}A" against "1FA" uses up all three.
            while (nActual < sActual.size() && isxdigit(static_cast<unsigned char>(sActual[nActual])))
                ++nActual;
            sResolved += nActual > nStart ? sActual.substr(nStart, nActual - nStart) : HEX;
            n += HEX.size();
        } else if (nActual < sActual.size() && sActual[nActual] == sPattern[n]) {
            sResolved += sPattern[n++];
            ++nActual;
        } else {
            // From the first mismatch on, the pattern stays as written, later {HEX} included.
            return sResolved + sPattern.substr(n);
        }
    }
    return sResolved;
}
