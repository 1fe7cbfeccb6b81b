// The dump types and the note that tells at the end of errordump.txt what the dump holds.
#include <gtest/gtest.h>

#include <string>

#include "core/DumpType.h"
#include "TestBuffers.h"

namespace {

// Checks three things that depend on each other: the order of the table of dump types, the mask of
// streams that a type asks for, and the note composed from a dump's outcome. The type's flags
// decide which streams are expected, and a mask of the same stream bits tells the note what was
// left out. Note composes into a block of exactly DUMP_NOTE_SIZE bytes and returns the text in it,
// so each expected text also has to fit that size.
std::string Note(const DumpOutcome& outcome)
{
    std::unique_ptr<char[]> pszBuf = DirtyBlock(DUMP_NOTE_SIZE);
    ComposeDumpNote(pszBuf.get(), DUMP_NOTE_SIZE, outcome);
    return TextIn(pszBuf.get(), DUMP_NOTE_SIZE);
}

} // namespace

TEST(DumpType, TypesGoFromRichestToPlain)
{
    // Each type asks for no more than the one before it, and the last is the plain dump.
    for (size_t i = 1; i < std::size(DUMP_TYPES); ++i) {
        // Clearing the previous type's flags must leave nothing: a flag that the richer type lacks
        // would remain and fail here.
        EXPECT_EQ(DUMP_TYPES[i] & ~DUMP_TYPES[i - 1], 0u) << "type " << i;
        // The check above also lets two equal neighbours pass. Together the two mean that each
        // step drops at least one flag.
        EXPECT_NE(DUMP_TYPES[i], DUMP_TYPES[i - 1]) << "type " << i;
    }
    // As every step drops a flag, nothing can follow 0, so the plain type can stand only at the
    // end.
    EXPECT_EQ(DUMP_TYPES[std::size(DUMP_TYPES) - 1], 0u);
    // The third note case below shows three of these flags as 0x1804; indirect memory and unloaded
    // modules make up the other 0x60.
    EXPECT_EQ(DUMP_TYPES[0], 0x00001864u);   // the dump format's flag values, as its documentation gives them
}

TEST(DumpType, StreamsAskedForFollowTheTypeFlags)
{
    const uint32_t dwComment = DumpStreamBit(COMMENT_STREAM_A);
    const uint32_t dwMemory = DumpStreamBit(MEMORY_INFO_LIST_STREAM);
    const uint32_t dwThreads = DumpStreamBit(THREAD_INFO_LIST_STREAM);
    const uint32_t dwUnloaded = DumpStreamBit(UNLOADED_MODULE_LIST_STREAM);
    const uint32_t dwHandles = DumpStreamBit(HANDLE_DATA_STREAM);
    // Subtracting 1 flips the lowest set bit and those under it, so the AND keeps whatever lies
    // above: 4 & 3 = 0, but 6 & 5 = 4.
    for (uint32_t dwBit : { dwComment, dwMemory, dwThreads, dwUnloaded, dwHandles })
        EXPECT_EQ(dwBit & (dwBit - 1), 0u) << "one bit each";
    // A bit shared by two masks stays in the OR but cancels in the XOR: 4 | 4 = 4, 4 ^ 4 = 0.
    EXPECT_EQ(dwComment | dwMemory | dwThreads | dwUnloaded | dwHandles,
              dwComment ^ dwMemory ^ dwThreads ^ dwUnloaded ^ dwHandles) << "bits apart";
    // A stream that is not tracked has no bit, so adding it to a mask changes nothing and it
    // cannot be reported as left out.
    EXPECT_EQ(DumpStreamBit(3), 0u);   // the thread list is in every dump
    EXPECT_EQ(DumpStreamBit(0), 0u);

    // The comment stream is expected even for the plain type, since no flag governs it.
    EXPECT_EQ(DumpStreamsAskedFor(0), dwComment);
    EXPECT_EQ(DumpStreamsAskedFor(DUMP_WITH_FULL_MEMORY_INFO), dwComment | dwMemory);
    // This flag adds memory to the dump but no tracked stream, so the mask stays that of the plain
    // type.
    EXPECT_EQ(DumpStreamsAskedFor(DUMP_WITH_INDIRECT_MEMORY), dwComment);
    EXPECT_EQ(DumpStreamsAskedFor(DUMP_TYPES[0]), dwComment | dwMemory | dwThreads | dwUnloaded | dwHandles);
}

TEST(DumpType, NoteNamesTheTypeAndWhatWasLeftOutOrAdded)
{
    // The outcomes below are filled by position: result, type, mask of streams left out, whether
    // the memory information was added, error code, bytes written, bytes expected. A new member in
    // the middle would shift the values after it.
    struct NoteCase {
        DumpOutcome outcome;
        const char* szExpected;
    };
    // The type of the case that uses this asks for both streams, so the note lists them in its
    // first line and again as left out.
    const uint32_t dwLeftOut = DumpStreamBit(THREAD_INFO_LIST_STREAM) | DumpStreamBit(HANDLE_DATA_STREAM);
    // A full disk is recognised as the plain error 112 = 0x70 and as 0x80070070, whose low 16 bits
    // are the same 0x70. 0x80070005 is shown as a number alone, and error 0 leaves the brackets
    // out. The size 0xFFFFFFFF has to print as 4294967295, so it must be formatted as unsigned.
    const NoteCase cases[] = {
        { { DumpResult::WRITTEN, DUMP_TYPES[0], 0, false, 0, 0, 0 },
          "\r\nMinidump:         errordump.dmp, type 0x00001864: threads, stacks, modules, exception, indirectly "
          "referenced memory, full memory information, thread information, unloaded modules, handle data\r\n" },
        { { DumpResult::WRITTEN, 0, 0, false, 0, 0, 0 },
          "\r\nMinidump:         errordump.dmp, type 0x00000000: threads, stacks, modules, exception\r\n" },
        { { DumpResult::WRITTEN, DUMP_WITH_FULL_MEMORY_INFO | DUMP_WITH_THREAD_INFO | DUMP_WITH_HANDLE_DATA, dwLeftOut, true,
            0, 0, 0 },
          "\r\nMinidump:         errordump.dmp, type 0x00001804: threads, stacks, modules, exception, full memory "
          "information, thread information, handle data\r\n"
          "  Left out:       thread information, handle data (dbghelp.dll did not write them)\r\n"
          "  Added:          full memory information, from scmcrash's own walk of the address space\r\n" },
        { { DumpResult::WRITTEN, 0, DumpStreamBit(COMMENT_STREAM_A), false, 0, 0, 0 },
          "\r\nMinidump:         errordump.dmp, type 0x00000000: threads, stacks, modules, exception\r\n"
          "  Left out:       the text of errordump.txt as comment (dbghelp.dll did not write them)\r\n" },
        { { DumpResult::NO_WRITER, 0, 0, false, 0, 0, 0 }, "\r\nMinidump:         none: dbghelp.dll could not be loaded\r\n" },
        { { DumpResult::LOADER_LOCKED, 0, 0, false, 0, 0, 0 },
          "\r\nMinidump:         none: another thread holds the loader's lock\r\n" },
        { { DumpResult::NO_FILE, 0, 0, false, 5, 0, 0 },
          "\r\nMinidump:         none: errordump.dmp could not be created (error 5)\r\n" },
        { { DumpResult::CUT, DUMP_TYPES[0], 0, false, 0, 0, 11520 },
          "\r\nMinidump:         none: dbghelp.dll wrote 0 of errordump.dmp's 11520 bytes, the disk may be full; the "
          "cut file was removed\r\n" },
        { { DumpResult::CUT, 0, 0, false, 0, 4096, 0xFFFFFFFF },
          "\r\nMinidump:         none: dbghelp.dll wrote 4096 of errordump.dmp's 4294967295 bytes, the disk may be "
          "full; the cut file was removed\r\n" },
        { { DumpResult::WRITER_FAULTED, DUMP_TYPES[0], 0, false, 0xC0000005, 0, 0 },
          "\r\nMinidump:         none: dbghelp.dll faulted while it wrote errordump.dmp (exception 0xC0000005); the "
          "unfinished file was removed\r\n" },
        { { DumpResult::REFUSED, 0, 0, false, 0, 0, 0 }, "\r\nMinidump:         none: dbghelp.dll refused every dump type\r\n" },
        { { DumpResult::REFUSED, 0, 0, false, 0x80070070, 0, 0 },
          "\r\nMinidump:         none: dbghelp.dll refused every dump type (error 0x80070070, the disk is full)\r\n" },
        { { DumpResult::REFUSED, 0, 0, false, 112, 0, 0 },
          "\r\nMinidump:         none: dbghelp.dll refused every dump type (error 0x00000070, the disk is full)\r\n" },
        { { DumpResult::REFUSED, 0, 0, false, 0x80070005, 0, 0 },
          "\r\nMinidump:         none: dbghelp.dll refused every dump type (error 0x80070005)\r\n" },
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.szExpected);
        // The whole note is compared, so a line too many fails as well as a missing one.
        EXPECT_EQ(Note(c.outcome), c.szExpected);
    }
}
