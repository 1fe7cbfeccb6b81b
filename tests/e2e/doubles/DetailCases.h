// The host double's cases of the section's detail: the kinds of access violation, C++ throws of
// MSVC-built code, patched game code, the likely culprit, registers and memory. The driver checks
// their sections in ExtendedChecks.cpp and MemoryCheck.cpp.
#pragma once

void DetailReadNull();
void DetailWriteModule();
void DetailExecuteData();
void DetailCallNull();
void DetailCxxThrow();
void DetailCxxUnreadable();
void DetailHookedCall();
void DetailPatchedFault();
void DetailSystemBelowPlugin();
void DetailRegisters();
void DetailMemory();
void DetailHostFunctions();
void DetailPdbSymbols();
void DetailUnloadedCode();
void DetailBrokenPdbs();
