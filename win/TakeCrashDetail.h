// Collects the extended section's detail at crash time: the exception record, the registers, the
// code around EIP, the host code against its file and the address space.
#pragma once

#include <windows.h>

#include "core/Snapshot.h"

// The registers from the crash's context, taken once and first: the report reads them, and the
// section's parts after it.
void TakeRegisters(RegisterFacts& regs, const CONTEXT& context);

// After TakeCrashSnapshot, whose modules, frames and image base it uses.
void TakeCrashDetail(CrashSnapshot& snap, const EXCEPTION_POINTERS& exceptionInfo);
