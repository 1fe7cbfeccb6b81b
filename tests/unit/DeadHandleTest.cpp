// The last command's parameters decoded from its bytes, and the culprit's line that names the one
// that held a dead or absent handle at the game's entity site. Each case writes the command's bytes,
// its slots and its pools itself.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/CommandOperands.h"
#include "core/DeadHandle.h"
#include "TestSnapshots.h"

namespace {

// Checks the dead-handle line at two levels, each from a table of cases. DecodeOperands turns a
// command's bytes into operands, which OperandText puts into words. ComposeDeadHandle gets a whole
// crash snapshot built by EntityCrash, and its output is compared in full. Such a snapshot ties
// together the command's bytes, the values in the parameter slots and the pool states, so a case
// that changes one of them must keep the others in step.
struct DecodeCase {
    const char*          szWhat;
    std::vector<uint8_t> vbBytes;   // opcode first
    size_t               nEnd;
    bool                 bDecoded;
    std::string          strOperands;   // each OperandText, joined by ", "
};

// nEnd counts from the first opcode byte: the first case has 2 + 3 + 2 + 2 = 9. Values are
// little-endian, so 0xD2, 0x04 reads as 0x04D2 = 1234. In the fourth case the parameter fills
// offsets 2 to 4 and would end at 5, so an end of 4 cuts it.
const DecodeCase g_decodeCases[] = {
    { "0159 2@ 15 2", { 0x59, 0x01, 0x03, 0x02, 0x00, 0x04, 0x0F, 0x04, 0x02 }, 9, true,
      "2@, a number in the script, a number in the script" },
    { "a global, an int32, an int16, a float",
      { 0x00, 0x01, 0x02, 0xD2, 0x04, 0x01, 1, 2, 3, 4, 0x05, 1, 2, 0x06, 0, 0, 0x80, 0x3F }, 18, true,
      "&1234, a number in the script, a number in the script, a number in the script" },
    { "no parameter", { 0x01, 0x00 }, 2, true, "" },
    { "the thread stood inside a parameter", { 0x59, 0x01, 0x03, 0x02, 0x00, 0x04 }, 4, false, "" },
    { "a type that no slot takes", { 0x59, 0x01, 0x09, 'a', 'b' }, 5, false, "" },
    { "the end before the opcode's end", { 0x59, 0x01 }, 1, false, "" },
    { "the end past the bytes kept", { 0x59, 0x01, 0x04, 0x00 }, 6, false, "" },
};

TEST(DecodeOperands, TheParametersUpToWhereTheThreadStood)
{
    for (const DecodeCase& c : g_decodeCases) {
        CommandOperands operands;
        // An ASSERT, because the text below is built from the decoded operands; the first wrong
        // result ends the test and later cases do not run.
        ASSERT_EQ(DecodeOperands(c.vbBytes.data(), c.vbBytes.size(), c.nEnd, operands), c.bDecoded) << c.szWhat;
        if (!c.bDecoded)
            continue;
        std::string strOperands;
        for (size_t i = 0; i < operands.nOperands; ++i) {
            char szText[64];
            OperandText(szText, sizeof szText, operands.aOperands[i]);
            strOperands += (i == 0 ? "" : ", ") + std::string(szText);
        }
        EXPECT_EQ(strOperands, c.strOperands) << c.szWhat;
    }
}

constexpr uint32_t THREAD = 0x00A8B5F0;
constexpr uint32_t INSTRUCTION = 0x00A7AAD1;

// A crash at the entity site after the thread's command at INSTRUCTION, whose bytes the case gives;
// the thread stands past them. Ped slot 10 holds generation 7; every other slot is free, of generation 0.
std::unique_ptr<CrashSnapshot> EntityCrash(const std::vector<uint8_t>& vbBytes, std::initializer_list<uint32_t> slots)
{
    auto pSnap = PartSnapshot();
    CrashSnapshot& snap = *pSnap;
    snap.registers.general.dwEip = 0x00571B73;
    ScriptSnapshot& script = snap.script;
    script.nHistory = 1;
    script.aHistory[0] = { THREAD, INSTRUCTION, 0x0159, 0 };
    script.dwLastThread = THREAD;
    script.bHaveLastThread = true;
    // The thread's distance from the command's start equals the number of bytes kept: nine bytes
    // put it at 0x00A7AADA.
    script.lastThread.dwInstructionAddress = INSTRUCTION + static_cast<uint32_t>(vbBytes.size());
    script.nCommandBytes = vbBytes.size();
    memcpy(script.abCommand, vbBytes.data(), vbBytes.size());
    script.bHaveParamSlots = true;
    size_t i = 0;
    for (uint32_t dwSlot : slots)
        script.adwParamSlots[i++] = dwSlot;
    for (EntityPool& pool : script.pools.aPools) {
        // The pool is assigned before its states are filled: the fill takes its length from
        // nStates, and a later assignment would overwrite the states.
        pool = { true, 0x10000000, 0x0F000000, 140, 140, {}, true, 0x0E000000 };
        memset(pool.abStates, POOL_SLOT_FREE, pool.nStates);
    }
    script.pools.aPools[0].abStates[10] = 7;
    // A handle is slot << 8 | generation. 12 << 8 | 7 = 3079 asks for generation 7 and meets the 9
    // set here, while 10 << 8 | 7 = 2567 matches slot 10.
    script.pools.aPools[0].abStates[12] = 9;
    return pSnap;
}

struct EntityCase {
    const char*           szWhat;
    std::vector<uint8_t>  vbBytes;
    std::vector<uint32_t> vdwSlots;
    const char*           szLine;   // "" for none
};

// Must stay above g_entityCases, which copies it while the globals of this file are initialised in
// order of definition.
const std::vector<uint8_t> CAMERA_ON_2 = { 0x59, 0x01, 0x03, 0x02, 0x00, 0x04, 0x0F, 0x04, 0x02 };

// In the third case parameter 1 is the live handle 2567, so the line passes over it and names
// parameter 2. The last case has a 0 in its first slot as well, but gives no line because its
// bytes do not decode.
const EntityCase g_entityCases[] = {
    { "a variable never set", CAMERA_ON_2, { 0, 15, 2 }, "Entity:           0159 got 2@ = 0 as its parameter 1: no entity (0)\r\n" },
    { "a ped deleted and its slot reused", CAMERA_ON_2, { 12 << 8 | 7, 15, 2 },
      "Entity:           0159 got 2@ = 3079 as its parameter 1: no live entity: ped slot 12 now holds a newer ped "
      "(generation 9, the handle's 7): deleted and its slot reused\r\n" },
    { "a live ped first, then a number written as 0", { 0x59, 0x01, 0x03, 0x02, 0x00, 0x04, 0x00 }, { 10 << 8 | 7, 0 },
      "Entity:           0159 got the number 0, written in the script, as its parameter 2: no entity (0)\r\n" },
    { "every parameter a live ped or no handle", CAMERA_ON_2, { 10 << 8 | 7, 15, 2 }, "" },
    { "bytes that do not decode", { 0x59, 0x01, 0x09, 0, 0, 0, 0, 0, 0 }, { 0, 15, 2 }, "" },
};

TEST(ComposeDeadHandle, TheParameterAndTheVariableThatHeldTheDeadHandle)
{
    for (const EntityCase& c : g_entityCases) {
        // The slots are filled in below, since a vector cannot be passed as an initializer_list.
        auto pSnap = EntityCrash(c.vbBytes, {});
        for (size_t i = 0; i < c.vdwSlots.size(); ++i)
            pSnap->script.adwParamSlots[i] = c.vdwSlots[i];
        EXPECT_EQ(ComposePart(ComposeDeadHandle, *pSnap), c.szLine) << c.szWhat;
    }
}

TEST(ComposeDeadHandle, NothingAwayFromTheEntitySiteOrForAnotherBuild)
{
    auto pSnap = EntityCrash(CAMERA_ON_2, { 0, 15, 2 });
    // One byte past the entity site. The same command and slots give a line in the first entity
    // case, so the empty text comes from the address.
    pSnap->registers.general.dwEip = 0x00571B74;
    EXPECT_EQ(ComposePart(ComposeDeadHandle, *pSnap), "");
    // A fresh snapshot puts the site's address back, which leaves the build as the reason for the
    // empty text.
    pSnap = EntityCrash(CAMERA_ON_2, { 0, 15, 2 });
    pSnap->host.build = GameBuild::V101_EU;
    EXPECT_EQ(ComposePart(ComposeDeadHandle, *pSnap), "");
}

} // namespace
