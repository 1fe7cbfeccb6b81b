#include "win/TakeCrashDetail.h"

#include "core/ExceptionDetail.h"
#include "win/AddressSpace.h"
#include "win/CheckedRead.h"
#include "win/ExportNames.h"
#include "win/HostCodeFile.h"
#include "win/ThrowType.h"

namespace {

constexpr DWORD FXSAVE_MXCSR = 24;   // offset of MXCSR in the FXSAVE image of ExtendedRegisters

// The record and the context come from the platform's dispatch: they are read as they are.
void TakeException(ExceptionFacts& exception, const EXCEPTION_RECORD& record)
{
    exception.bHave = true;
    exception.dwCode = record.ExceptionCode;
    exception.nParams = record.NumberParameters < MAX_EXCEPTION_PARAMS ? record.NumberParameters : MAX_EXCEPTION_PARAMS;
    for (size_t i = 0; i < exception.nParams; ++i)
        exception.adwParams[i] = static_cast<uint32_t>(record.ExceptionInformation[i]);
    if (exception.dwCode == CXX_EXCEPTION_CODE)
        TakeThrowType(exception);
}

void TakeCodeAroundEip(CodeAroundEip& code, uint32_t dwEip)
{
    const uint32_t dwFirst = dwEip - static_cast<uint32_t>(CODE_BYTES_BEFORE);
    for (size_t i = 0; i < CODE_BYTES; ++i)
        code.abReadable[i] = CopyReadable(dwFirst + static_cast<uint32_t>(i), &code.abBytes[i], 1) == 1;
}

} // namespace

void TakeRegisters(RegisterFacts& regs, const CONTEXT& context)
{
    regs.general = { context.Eip, context.Eax, context.Ebx, context.Ecx, context.Edx,
                     context.Esi, context.Edi, context.Ebp, context.Esp };
    regs.dwEflags = context.EFlags;
    uint16_t* pw = regs.awSegments;
    pw[0] = static_cast<uint16_t>(context.SegCs);
    pw[1] = static_cast<uint16_t>(context.SegDs);
    pw[2] = static_cast<uint16_t>(context.SegEs);
    pw[3] = static_cast<uint16_t>(context.SegFs);
    pw[4] = static_cast<uint16_t>(context.SegGs);
    pw[5] = static_cast<uint16_t>(context.SegSs);

    regs.bHaveX87 = (context.ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT;
    regs.x87.wControl = static_cast<uint16_t>(context.FloatSave.ControlWord);
    regs.x87.wStatus = static_cast<uint16_t>(context.FloatSave.StatusWord);
    regs.x87.wTag = static_cast<uint16_t>(context.FloatSave.TagWord);
    static_assert(sizeof regs.x87.abStack == sizeof context.FloatSave.RegisterArea);
    memcpy(regs.x87.abStack, context.FloatSave.RegisterArea, sizeof regs.x87.abStack);
    // The extended registers end the context: one handed in by a caller that claims them but is
    // shorter, or lies on a page that is gone, must not fault before the report is in the file.
    const uint32_t dwMxcsr = PointerAddress(context.ExtendedRegisters + FXSAVE_MXCSR);
    regs.bHaveMxcsr = (context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS &&
                      ReadStruct(dwMxcsr, regs.dwMxcsr);
}

void TakeCrashDetail(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo)
{
    const UINT nFolder = GetWindowsDirectoryA(snap.szWindowsFolder, FOLDER_SIZE);
    if (nFolder == 0 || nFolder >= FOLDER_SIZE)
        snap.szWindowsFolder[0] = '\0';

    TakeException(snap.exception, *exceptionInfo.ExceptionRecord);
    TakeCodeAroundEip(snap.code, snap.registers.general.dwEip);
    TakePatchedCode(snap);
    TakeMemoryFacts(snap.memory);
    TakeExportNames(snap);
}
