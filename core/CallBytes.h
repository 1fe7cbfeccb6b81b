// Whether code bytes end in a call instruction: the test that makes a stack word a likely return
// address. Portable: looks only at the bytes it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LONGEST_CALL = 7;   // FF 94 SIB disp32 and FF 14 SIB disp32

// Whether the nBytes that end at a code address end in a call, that is whether the address is a
// likely return address. pbCode points at the first of the nBytes (at most LONGEST_CALL are used,
// the last ones); fewer bytes than a form needs rule that form out.
bool EndsWithCall(const uint8_t* pbCode, size_t nBytes);
