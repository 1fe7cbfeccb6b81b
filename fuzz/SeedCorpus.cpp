// Writes the seed inputs of the report fuzzer into one directory, emptied first: the camera crash
// of the example report, every known crash site with the registers that make its further test
// hold, every entity kind, and every opcode that has a parameter dump, each with another of the
// named exception codes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzInput.h"

namespace {

uint32_t SingleBits(float fValue)
{
    uint32_t dwBits;
    memcpy(&dwBits, &fValue, sizeof dwBits);
    return dwBits;
}

// The camera crash: the camera follows an entity that the script never created.
CrashInput CameraCrash()
{
    CrashInput input = {};
    input.dwExceptionCode = 0xC0000005;
    input.regs = { 0x00571B73, 0x00000000, 0x00B7CD98, 0x00000001, 0x00000000,
                   CAMERA_OBJECT, 0x00A8B5C0, 0x0177FDE4, 0x0177FDB0 };
    input.lastCommand = { 0x00A8B5C0, 0x009A, { 'i', 'n', 't', 'r', 'o' } };
    const uint32_t dwSlots[SCRIPT_PARAM_SLOTS] = { 4, 105, SingleBits(2488.5f), SingleBits(-1666.75f),
                                                   SingleBits(13.25f) };
    memcpy(input.dwSlots, dwSlots, sizeof dwSlots);
    return input;
}

struct SiteSeed {
    uint32_t dwEip;
    uint32_t dwEax;
    uint32_t dwEcx;
    uint32_t dwEdx;
    uint32_t dwEsi;
};

// Each known crash address, with the register values under which its own text shows.
const SiteSeed g_siteSeeds[] = {
    { 0x00000000, 0, 0x00A8B431, 0, 0 },
    { 0x0000FFFF, 0, 0x00A8B431, 0x0000FFFF, 0 },
    { 0x00405CA4, 0, 0, 0, 0 },
    { 0x00464C21, 0, 0, 0, 0 },
    { 0x00465F3F, 0, 0, 0, 0 },
    { 0x004C666A, 0, 0, 0, 0 },
    { 0x004C9691, 0, 0, 0, 0 },
    { 0x00534134, 0, 0, 0, 0 },
    { 0x00544BC8, 0, 0, 0, 0 },
    { 0x00552A07, 0, 0, 0, 0 },
    { 0x00571B73, 0, 0, 0, CAMERA_OBJECT },
    { 0x005F87AA, 0x00000ABC, 0, 0, 0 },
    { 0x006D1136, 0, 0, 0, 0x00A9B708 },
    { 0x00749B7B, 0, 0, 0x00871E80, 0 },
};

// The kinds of entity that the crash at 0x00749B7B can name.
const uint32_t g_dwEntityKinds[] = {
    0x0086C0A8, 0x0086C120, 0x0086C200, 0x0086C358, 0x00871360,
    0x00871528, 0x00871680, 0x00871E80, 0x008721A0, 0x00872370,
};

struct OpcodeSeed {
    uint16_t wOpcode;
    uint32_t dwExceptionCode;
    uint32_t dwSlots[SCRIPT_PARAM_SLOTS];
};

const OpcodeSeed g_opcodeSeeds[] = {
    { 0x0002, 0xC000001D, { 0xFFFFFFFF } },
    { 0x009A, 0xC000008F, { 5, static_cast<uint32_t>(-3), SingleBits(1.5f), SingleBits(2.0f), SingleBits(-0.25f) } },
    { 0x00A5, 0xC0000093, { 7, SingleBits(100.0f), SingleBits(-0.001f), SingleBits(1e10f) } },
    { 0x00A6, 0xC0000094, { 42 } },
    { 0x00A7, 0xC0000095, { 0x80000000, SingleBits(3.14159f), SingleBits(0.0f), SingleBits(123456.0f) } },
};

bool WriteSeed(const std::filesystem::path& dir, const std::string& strName, const CrashInput& input)
{
    uint8_t record[CRASH_INPUT_SIZE];
    EncodeCrashInput(input, record);
    FILE* pFile = fopen((dir / strName).c_str(), "wb");
    if (pFile == nullptr)
        return false;
    bool bWritten = fwrite(record, 1, sizeof record, pFile) == sizeof record;
    return fclose(pFile) == 0 && bWritten;
}

std::string HexName(const char* szPrefix, int nDigits, uint32_t dwValue)
{
    char szName[32];
    snprintf(szName, sizeof szName, "%s-%0*X", szPrefix, nDigits, dwValue);
    return szName;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    // A fresh directory each time, so that a fixed run starts from the same seeds alone.
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (!std::filesystem::create_directories(dir, error)) {
        fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    bool bOk = WriteSeed(dir, "camera-crash", CameraCrash());
    for (const SiteSeed& site : g_siteSeeds) {
        CrashInput input = CameraCrash();
        input.regs.dwEip = site.dwEip;
        input.regs.dwEax = site.dwEax;
        input.regs.dwEcx = site.dwEcx;
        input.regs.dwEdx = site.dwEdx;
        input.regs.dwEsi = site.dwEsi;
        bOk = WriteSeed(dir, HexName("site", 8, site.dwEip), input) && bOk;
    }
    for (uint32_t dwKind : g_dwEntityKinds) {
        CrashInput input = CameraCrash();
        input.regs.dwEip = 0x00749B7B;
        input.regs.dwEdx = dwKind;
        bOk = WriteSeed(dir, HexName("kind", 8, dwKind), input) && bOk;
    }
    // An 8-character name without a terminator beside the dumps.
    for (const OpcodeSeed& opcode : g_opcodeSeeds) {
        CrashInput input = CameraCrash();
        input.dwExceptionCode = opcode.dwExceptionCode;
        input.lastCommand.wLastOpcode = opcode.wOpcode;
        memcpy(input.lastCommand.szLastThreadName, "mission8", THREAD_NAME_LENGTH);
        memcpy(input.dwSlots, opcode.dwSlots, sizeof opcode.dwSlots);
        bOk = WriteSeed(dir, HexName("opcode", 4, opcode.wOpcode), input) && bOk;
    }
    if (!bOk) {
        fprintf(stderr, "cannot write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
