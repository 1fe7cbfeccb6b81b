// FormatSingle must give the C standard's "%g" form on every runtime, and FormatText must cut and
// terminate. On Linux glibc already writes that form, correctly rounded with ties to even, so it
// serves as the reference for the sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <string>

#include "core/TextFormat.h"
#include "TestBuffers.h"

namespace {

std::string Single(uint32_t dwBits)
{
    char szBuf[32];
    FormatSingle(szBuf, sizeof szBuf, dwBits);
    return TextIn(szBuf, sizeof szBuf);
}

// Collects where FormatSingle and glibc's "%g" part, reporting only the first few of them.
struct Disagreements {
    size_t      nCount = 0;
    std::string strFirst;

    void Check(uint32_t dwBits)
    {
        float fValue;
        memcpy(&fValue, &dwBits, sizeof fValue);
        char szExpected[32];
        snprintf(szExpected, sizeof szExpected, "%g", static_cast<double>(fValue));
        std::string strActual = Single(dwBits);
        if (strActual != szExpected && nCount++ < 20) {
            char szLine[96];
            snprintf(szLine, sizeof szLine, "0x%08X: \"%s\", glibc \"%s\"\n", dwBits, strActual.c_str(), szExpected);
            strFirst += szLine;
        }
    }
};

} // namespace

TEST(TextFormat, FormatSingleWritesTheStandardGForm)
{
    struct SingleCase {
        uint32_t    dwBits;
        const char* szExpected;
    };
    const SingleCase cases[] = {
        { SingleBits(0.0f), "0" },
        { SingleBits(-0.0f), "-0" },
        { SingleBits(1.5f), "1.5" },
        { SingleBits(2.0f), "2" },
        { SingleBits(-0.25f), "-0.25" },
        { SingleBits(1e10f), "1e+10" },
        { SingleBits(1e-5f), "1e-05" },
        { SingleBits(123456.0f), "123456" },
        { SingleBits(1234567.0f), "1.23457e+06" },
        { SingleBits(100000.0f), "100000" },
        { SingleBits(1e6f), "1e+06" },
        { SingleBits(0.0001f), "0.0001" },
        { SingleBits(0.00001234f), "1.234e-05" },
        { SingleBits(0.1f), "0.1" },
        { SingleBits(-2488.5f), "-2488.5" },
        { SingleBits(3.4028235e38f), "3.40282e+38" },
        { 0x00800000, "1.17549e-38" },   // smallest normal
        { 0x00000001, "1.4013e-45" },    // smallest denormal
        { SingleBits(9.9999995f), "10" }, // six digits round up into the next decade
        { SingleBits(999999.5f), "1e+06" },
        { 0x7F800000, "inf" },
        { 0xFF800000, "-inf" },
        { 0x7FC00000, "nan" },
        { 0x7F800001, "nan" },           // signalling
        { 0xFFC00000, "-nan" },          // glibc's form of a negative not-a-number
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.dwBits);
        EXPECT_EQ(Single(c.dwBits), c.szExpected);
    }
}

TEST(TextFormat, FormatSingleAgreesWithGlibcOverASweep)
{
    Disagreements disagreements;
    // A stride that is odd and prime reaches every exponent, both signs and varied low mantissa bits.
    for (uint64_t qwBits = 0; qwBits <= 0xFFFFFFFF; qwBits += 4099)
        disagreements.Check(static_cast<uint32_t>(qwBits));

    // Around each power of ten and each point where six digits round up into the next decade, both signs.
    for (int nExponent = -46; nExponent <= 38; ++nExponent) {
        const double dPower = std::pow(10.0, nExponent);
        for (double dBase : { 1.0, 9.999995, 1.000005, 9.5 }) {
            const int64_t qwCentre = SingleBits(static_cast<float>(dBase * dPower));
            const int64_t qwLow = std::max<int64_t>(qwCentre - 32, 0);
            const int64_t qwHigh = std::min<int64_t>(qwCentre + 32, 0x7F800000);
            for (int64_t qwBits = qwLow; qwBits <= qwHigh; ++qwBits) {
                disagreements.Check(static_cast<uint32_t>(qwBits));
                disagreements.Check(static_cast<uint32_t>(qwBits) | 0x80000000);
            }
        }
    }
    EXPECT_EQ(disagreements.nCount, 0u) << disagreements.strFirst;
}

// An exact tie at the seventh digit goes to the even sixth digit; msvcrt would round it away from zero.
TEST(TextFormat, FormatSingleRoundsExactTiesToEven)
{
    struct TieCase {
        float       fValue;
        const char* szExpected;
    };
    const TieCase cases[] = {
        { 2488.125f, "2488.12" },       { -2488.125f, "-2488.12" },    { 2488.375f, "2488.38" },
        { 12345.25f, "12345.2" },       { 12345.75f, "12345.8" },      { 100000.5f, "100000" },
        { 100001.5f, "100002" },        { 999999.5f, "1e+06" },        { 1234565.0f, "1.23456e+06" },
        { 1234575.0f, "1.23458e+06" },  { 12345650.0f, "1.23456e+07" }, { 9999995.0f, "1e+07" },
        { 0.0009765625f, "0.000976562" }, { 0.001953125f, "0.00195312" }, { 0.005859375f, "0.00585938" },
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << std::setprecision(12) << c.fValue);
        EXPECT_EQ(Single(SingleBits(c.fValue)), c.szExpected);
    }
}

// Every single whose exact value lies halfway between two six-digit results: (2d + 1) / 2 units of
// the sixth digit, d of six digits. Such a value is a binary fraction only for decimal exponents from
// -4 to 7, and below 5 only when 5^(5 - exponent) divides 2d + 1.
TEST(TextFormat, FormatSingleAgreesWithGlibcOnEveryTie)
{
    Disagreements disagreements;
    size_t nTies = 0;
    for (int nExponent = -4; nExponent <= 7; ++nExponent) {
        const uint32_t dwFives = nExponent < 5 ? static_cast<uint32_t>(std::pow(5.0, 5 - nExponent)) : 1;
        const double dFactor = nExponent < 5 ? std::ldexp(1.0, nExponent - 6)
                                             : std::pow(5.0, nExponent - 5) * std::ldexp(1.0, nExponent - 6);
        for (uint32_t dwOdd = dwFives; dwOdd < 2000000; dwOdd += 2 * dwFives) {
            if (dwOdd < 200001)
                continue;
            const double dValue = (nExponent < 5 ? dwOdd / dwFives : dwOdd) * dFactor;
            const float fValue = static_cast<float>(dValue);
            if (static_cast<double>(fValue) != dValue)
                continue;
            ++nTies;
            disagreements.Check(SingleBits(fValue));
            disagreements.Check(SingleBits(-fValue));
        }
    }
    EXPECT_GT(nTies, 1000000u) << "the ties were not generated";
    EXPECT_EQ(disagreements.nCount, 0u) << disagreements.strFirst;
}

TEST(TextFormat, FormatTextCutsAndTerminates)
{
    struct CutCase {
        size_t      nSize;
        const char* szExpected;
    };
    const CutCase cases[] = {
        { 1, "" }, { 2, "E" }, { 11, "Exception " }, { 18, "Exception 0xc0000" }, { 19, "Exception 0xc00000" },
        { 20, "Exception 0xc000001" }, { 21, "Exception 0xc000001d" }, { 22, "Exception 0xc000001d" },
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.nSize);
        std::unique_ptr<char[]> pszBuf = DirtyBlock(c.nSize);
        FormatText(pszBuf.get(), c.nSize, "%s 0x%x", "Exception", 0xC000001Du);
        EXPECT_EQ(TextIn(pszBuf.get(), c.nSize), c.szExpected);
    }
}
