/*
 * Turns the snapshot's code bytes into one line of hex with the byte at EIP in brackets, and adds
 * the function that holds EIP when it has a name for it.
 */
#include "core/CodeAroundEip.h"

#include <cstring>

#include "core/FunctionNames.h"
#include "core/TextFormat.h"

void ComposeCodeAroundEip(TextSink& sink, const CrashSnapshot& snap)
{
    const CodeAroundEip& code = snap.code;
    EmptyLine(sink);
    Line(sink, "Code around EIP (%u bytes before and after, [the byte at EIP], ?? unreadable)",
         static_cast<unsigned>(CODE_BYTES_BEFORE));
    // Each byte takes a space and two characters, and the brackets and terminator three more, so
    // four per byte is enough.
    char szBytes[CODE_BYTES * 4 + 4] = "";
    for (size_t i = 0; i < CODE_BYTES; ++i) {
        char szByte[4] = "??";
        if (code.abReadable[i])
            FormatText(szByte, sizeof szByte, "%02X", code.abBytes[i]);
        const bool bEip = i == CODE_BYTES_BEFORE;
        const size_t nLength = strlen(szBytes);
        FormatText(szBytes + nLength, sizeof szBytes - nLength, " %s%s%s", bEip ? "[" : "", szByte, bEip ? "]" : "");
    }
    // The address is that of the first byte shown, not of EIP.
    Line(sink, "  0x%08X:%s", snap.registers.general.dwEip - static_cast<uint32_t>(CODE_BYTES_BEFORE), szBytes);
    char szFunction[LINE_SIZE / 2];
    FunctionText(szFunction, sizeof szFunction, snap, snap.registers.general.dwEip);
    if (szFunction[0] != '\0')
        Line(sink, "  EIP in:         %s", szFunction);
}
