// The exception in plain words: what an access violation touched, which C++ type was thrown, and
// a line on what the common codes mean. Portable: text from the snapshot's exception record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/SectionText.h"

constexpr uint32_t CXX_EXCEPTION_CODE = 0xE06D7363;   // "msc": a C++ throw of MSVC-built code
constexpr uint32_t CXX_THROW_INFO_PARAM = 2;         // ExceptionInformation[2]: the ThrowInfo
constexpr uint32_t NULL_POINTER_LIMIT = 0x10000;      // the lowest 64 KiB are never mapped

void ComposeException(TextSink& sink, const CrashSnapshot& snap);
