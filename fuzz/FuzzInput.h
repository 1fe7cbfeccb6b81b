// One input of the report fuzzer: everything the crash filter holds at a crash, as a fixed
// little-endian record. A shorter input reads as if padded with zero bytes; bytes past the record
// are ignored, so every byte string is a valid crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/HostContract.h"
#include "core/FaultDiagnosis.h"

struct CrashInput {
    uint32_t          dwExceptionCode;
    RegisterSet       regs;
    LastCommandRecord lastCommand;                  // any 8 name bytes, with or without a NUL
    uint32_t          dwSlots[SCRIPT_PARAM_SLOTS];  // the host's parameter slots, as raw bits
};

// The record's fields in their order in the byte string; decoding and encoding both walk this,
// so the layout is written down once.
template <typename Input, typename Visit>
constexpr void ForEachField(Input& input, Visit visit)
{
    visit(input.dwExceptionCode);
    visit(input.regs.dwEip);
    visit(input.regs.dwEax);
    visit(input.regs.dwEbx);
    visit(input.regs.dwEcx);
    visit(input.regs.dwEdx);
    visit(input.regs.dwEsi);
    visit(input.regs.dwEdi);
    visit(input.regs.dwEbp);
    visit(input.regs.dwEsp);
    visit(input.lastCommand.pLastThread);
    visit(input.lastCommand.wLastOpcode);
    for (auto& ch : input.lastCommand.szLastThreadName)
        visit(ch);
    for (auto& dwSlot : input.dwSlots)
        visit(dwSlot);
}

constexpr size_t CrashInputSize()
{
    CrashInput input = {};
    size_t nSize = 0;
    ForEachField(input, [&nSize](const auto& field) { nSize += sizeof field; });
    return nSize;
}

constexpr size_t CRASH_INPUT_SIZE = CrashInputSize();

inline CrashInput DecodeCrashInput(const uint8_t* pData, size_t nSize)
{
    uint8_t record[CRASH_INPUT_SIZE] = {};
    if (nSize > 0)
        memcpy(record, pData, nSize < sizeof record ? nSize : sizeof record);

    CrashInput input = {};
    const uint8_t* p = record;
    ForEachField(input, [&p](auto& field) {
        uint32_t dwValue = 0;
        for (size_t i = 0; i < sizeof field; ++i)
            dwValue |= static_cast<uint32_t>(*p++) << (8 * i);
        field = static_cast<std::remove_reference_t<decltype(field)>>(dwValue);
    });
    return input;
}

// Writes the CRASH_INPUT_SIZE bytes of one record to pRecord.
inline void EncodeCrashInput(const CrashInput& input, uint8_t* pRecord)
{
    ForEachField(input, [&pRecord](const auto& field) {
        uint32_t dwValue = static_cast<uint32_t>(field);
        for (size_t i = 0; i < sizeof field; ++i)
            *pRecord++ = static_cast<uint8_t>(dwValue >> (8 * i));
    });
}
