#include "win/TakeCrashDetail.h"

#include "core/ExceptionDetail.h"
#include "win/AddressSpace.h"
#include "win/CheckedRead.h"
#include "win/HostCodeFile.h"
#include "win/NtLayout.h"
#include "win/ThrowType.h"

namespace {

constexpr DWORD FXSAVE_MXCSR = 24;   // offset of MXCSR in the FXSAVE image of ExtendedRegisters

void TakeException(ExceptionFacts& exception, const EXCEPTION_RECORD* pRecord)
{
    EXCEPTION_RECORD record;
    if (!ReadStruct(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pRecord)), record))
        return;
    exception.bHave = true;
    exception.dwCode = record.ExceptionCode;
    exception.nParams = record.NumberParameters < MAX_EXCEPTION_PARAMS ? record.NumberParameters : MAX_EXCEPTION_PARAMS;
    for (size_t i = 0; i < exception.nParams; ++i)
        exception.adwParams[i] = static_cast<uint32_t>(record.ExceptionInformation[i]);
    if (exception.dwCode == CXX_EXCEPTION_CODE)
        TakeThrowType(exception);
}

void TakeRegisters(RegisterFacts& regs, const CONTEXT& context)
{
    const uint32_t adwGeneral[] = { context.Eax, context.Ebx, context.Ecx, context.Edx, context.Esi,
                                    context.Edi, context.Ebp, context.Esp, context.Eip };
    static_assert(sizeof adwGeneral == sizeof regs.adwGeneral);
    memcpy(regs.adwGeneral, adwGeneral, sizeof adwGeneral);
    regs.dwEflags = context.EFlags;
    const uint16_t awSegments[] = { static_cast<uint16_t>(context.SegCs), static_cast<uint16_t>(context.SegDs),
                                    static_cast<uint16_t>(context.SegEs), static_cast<uint16_t>(context.SegFs),
                                    static_cast<uint16_t>(context.SegGs), static_cast<uint16_t>(context.SegSs) };
    static_assert(sizeof awSegments == sizeof regs.awSegments);
    memcpy(regs.awSegments, awSegments, sizeof awSegments);

    regs.bHaveX87 = (context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT;
    regs.x87.wControl = static_cast<uint16_t>(context.FloatSave.ControlWord);
    regs.x87.wStatus = static_cast<uint16_t>(context.FloatSave.StatusWord);
    regs.x87.wTag = static_cast<uint16_t>(context.FloatSave.TagWord);
    static_assert(sizeof regs.x87.abStack == sizeof context.FloatSave.RegisterArea);
    memcpy(regs.x87.abStack, context.FloatSave.RegisterArea, sizeof regs.x87.abStack);
    regs.bHaveMxcsr = (context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS;
    memcpy(&regs.dwMxcsr, context.ExtendedRegisters + FXSAVE_MXCSR, sizeof regs.dwMxcsr);
}

void TakeCodeAroundEip(CodeAroundEip& code, uint32_t dwEip)
{
    const uint32_t dwFirst = dwEip - static_cast<uint32_t>(CODE_BYTES_BEFORE);
    for (size_t i = 0; i < CODE_BYTES; ++i)
        code.abReadable[i] = CopyReadable(dwFirst + static_cast<uint32_t>(i), &code.abBytes[i], 1) == 1;
}

} // namespace

void TakeCrashDetail(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo)
{
    CrashDetail& detail = snap.detail;
    uint32_t dwPeb;
    if (ReadStruct(CurrentThreadBlock() + TEB_PEB, dwPeb))
        ReadStruct(dwPeb + PEB_IMAGE_BASE, detail.dwImageBase);
    const UINT nFolder = GetWindowsDirectoryA(detail.szWindowsFolder, FOLDER_SIZE);
    if (nFolder == 0 || nFolder >= FOLDER_SIZE)
        detail.szWindowsFolder[0] = '\0';

    TakeException(detail.exception, exceptionInfo.ExceptionRecord);
    TakeRegisters(detail.registers, *exceptionInfo.ContextRecord);
    TakeCodeAroundEip(detail.code, snap.dwEip);
    TakePatchedCode(snap);
    TakeMemoryFacts(detail.memory, detail.dwImageBase);
}
