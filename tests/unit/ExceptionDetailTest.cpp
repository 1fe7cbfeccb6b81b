// The exception in plain words: the kinds of access violation, the thrown C++ type, and the line
// of each common code.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/ExceptionDetail.h"
#include "TestSnapshots.h"

namespace {

// Checks the exception part of the report by filling the exception record of a snapshot and
// comparing the composed text. ExceptionSnapshot starts from PartSnapshot and adds a code with its
// parameters, ExceptionText runs ComposeException over the result, and the tables hold the line
// expected for each input. The text opens with an empty line and the heading, then the code line,
// then at most one line of detail that depends on the code. The parameter list must fit in
// adwParams, as nothing here checks its length.
std::unique_ptr<CrashSnapshot> ExceptionSnapshot(uint32_t dwCode, std::initializer_list<uint32_t> dwParams)
{
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    ExceptionFacts& e = pSnap->exception;
    e.bHave = true;
    e.dwCode = dwCode;
    // nParams doubles as the write index, so it must be 0 in what PartSnapshot returns, and it
    // ends as the number of parameters given.
    for (uint32_t dw : dwParams)
        e.adwParams[e.nParams++] = dw;
    return pSnap;
}

std::string ExceptionText(const CrashSnapshot& snap)
{
    return ComposePart(ComposeException, snap);
}

struct AccessCase {
    uint32_t    dwKind;
    uint32_t    dwAddress;
    const char* szLine;
};

// The null pointer range ends at 0x0000FFFF; 0x00010000 is already an ordinary address. Kind 3 has
// no wording of its own and falls back to "accessing". In the last row both names describe one
// address: 0x00B6F980 less the executable's base 0x00400000 is 0x76F980.
const AccessCase g_accessCases[] = {
    { 0, 0x00000010, "  Access:         reading 0x00000010, a null pointer" },
    { 1, 0x00000000, "  Access:         writing 0x00000000, a null pointer" },
    { 8, 0x0000FFFF, "  Access:         executing (data execution prevention) 0x0000FFFF, a null pointer" },
    { 0, 0x00010000, "  Access:         reading 0x00010000, no module" },
    { 1, 0x10000123, "  Access:         writing 0x10000123, scripts\\foo.asi+0x123" },
    { 8, 0x06000000, "  Access:         executing (data execution prevention) 0x06000000, no module" },
    { 0, 0x7B600008, "  Access:         reading 0x7B600008, C:\\windows\\system32\\kernel32.dll+0x8" },
    { 3, 0x00B6F980, "  Access:         accessing 0x00B6F980, TheCamera+0x958; gta_sa.exe+0x76F980" },
};

TEST(ComposeException, SaysWhatAnAccessViolationTouched)
{
    for (const AccessCase& c : g_accessCases) {
        EXPECT_EQ(ExceptionText(*ExceptionSnapshot(0xC0000005, { c.dwKind, c.dwAddress })),
                  "\r\nException\r\n"
                  "  Code:           0xC0000005, access violation: a bad or stale pointer\r\n" +
                      std::string(c.szLine) + "\r\n")
            << c.szLine;
    }
}

TEST(ComposeException, AnAccessViolationWithoutItsParameters)
{
    // One parameter gives the kind but no address, so not even "writing" may be claimed.
    const std::vector<std::string> vstrLines = PartLines(ExceptionText(*ExceptionSnapshot(0xC0000005, { 1 })));
    // An assertion that stops the test, because the next line indexes the fourth element: the
    // empty line, the heading and the code line come first.
    ASSERT_EQ(vstrLines.size(), 4u);
    EXPECT_EQ(vstrLines[3], "  Access:         unknown");
}

TEST(ComposeException, NamesTheThrownTypeOrSaysItWasUnreadable)
{
    std::unique_ptr<CrashSnapshot> pSnap = ExceptionSnapshot(CXX_EXCEPTION_CODE, { 0x19930520, 0x0019FE00, 0x00800000 });
    pSnap->exception.throwType = ThrowType::READ;
    // The decorated name is expected in the report just as it was read, not turned into C++
    // spelling.
    strcpy(pSnap->exception.szThrowType, ".?AVruntime_error@std@@");
    EXPECT_EQ(ExceptionText(*pSnap), "\r\nException\r\n"
                                     "  Code:           0xE06D7363, C++ exception (MSVC) that nothing caught\r\n"
                                     "  Thrown type:    .?AVruntime_error@std@@\r\n");
    // szThrowType still holds the name from above; the state alone must decide that it is not
    // shown.
    pSnap->exception.throwType = ThrowType::UNREADABLE;
    EXPECT_EQ(PartLines(ExceptionText(*pSnap))[3], "  Thrown type:    unreadable");
}

struct CodeCase {
    uint32_t    dwCode;
    const char* szLine;
};

const CodeCase g_codeCases[] = {
    { 0xC00000FD, "  Code:           0xC00000FD, stack overflow: often endless recursion" },
    { 0xC0000374, "  Code:           0xC0000374, heap corruption: an overrun or a double free, often earlier" },
    { 0xC000001D, "  Code:           0xC000001D, illegal instruction: a jump into data or damaged code" },
    { 0xC0000096, "  Code:           0xC0000096, privileged instruction" },
    { 0xC0000094, "  Code:           0xC0000094, integer divide by zero" },
    { 0xC0000095, "  Code:           0xC0000095, integer overflow" },
    { 0xC000008D, "  Code:           0xC000008D, x87 denormal operand" },
    { 0xC000008E, "  Code:           0xC000008E, x87 divide by zero" },
    { 0xC000008F, "  Code:           0xC000008F, x87 inexact result" },
    { 0xC0000090, "  Code:           0xC0000090, x87 invalid operation" },
    { 0xC0000091, "  Code:           0xC0000091, x87 overflow" },
    { 0xC0000092, "  Code:           0xC0000092, x87 stack check" },
    { 0xC0000093, "  Code:           0xC0000093, x87 underflow" },
    { 0x80000003, "  Code:           0x80000003, breakpoint" },
    { 0xE046525A, "  Code:           0xE046525A, no exception: the game froze, and the player ended it (scmcrash's own code)" },
    { 0x80000004, "  Code:           0x80000004, not a common code" },
    { 0x00000000, "  Code:           0x00000000, not a common code" },
};

TEST(ComposeException, OneLineForEachCommonCode)
{
    // The parameters 0 and 0x10 would read as a null pointer access under 0xC0000005. The exact
    // comparison proves that no access line appears for the other codes.
    for (const CodeCase& c : g_codeCases)
        EXPECT_EQ(ExceptionText(*ExceptionSnapshot(c.dwCode, { 0, 0x10 })),
                  "\r\nException\r\n" + std::string(c.szLine) + "\r\n") << c.szLine;
}

TEST(ComposeException, FailFastWithItsCode)
{
    const char* szHead = "\r\nException\r\n"
                         "  Code:           0xC0000409, fail-fast: a security check failed\r\n";
    // The first parameter becomes a line of its own. Without parameters that line is left out,
    // unlike the access violation, which then says "unknown".
    EXPECT_EQ(ExceptionText(*ExceptionSnapshot(0xC0000409, { 2 })), std::string(szHead) + "  Fail-fast code: 2\r\n");
    EXPECT_EQ(ExceptionText(*ExceptionSnapshot(0xC0000409, {})), szHead);
}

TEST(ComposeException, NoRecord)
{
    // The snapshot is used as PartSnapshot leaves it: bHave was not set, so the part says so and
    // writes no code line.
    std::unique_ptr<CrashSnapshot> pSnap = PartSnapshot();
    EXPECT_EQ(ExceptionText(*pSnap), "\r\nException\r\n  Record:         unreadable\r\n");
}

} // namespace
