// The host double's cases, each a list of steps that ends in a crash or in checks alone; the case
// table of HostDouble.cpp names them. The extended ones and nodump's are in ExtendedCases.cpp, the
// script part's in ScriptCases.cpp.
#pragma once

void CrashCamera();
void CrashNoCommandYet();
void CrashScriptParsing();
void CrashInexistentOpcode();
void CrashIllegalInstruction();
void CrashDivideByZero();
void CrashOverflowTrap();
void CrashBreakpoint();

void HookName3();
void HookName8();
void HookNameEmpty();
void HookShorterNameAfterLonger();
void HookTwoThreads();
void HookOpcodeTopBit();
void HookCounterWrap();

void StartupPatch();
void StartupReadOnlySite();
void StartupRelocated();
void StartupPreviousFilter();
void StartupOtherReasons();

void DeliveryPlainCrash();
void DeliveryOwnerWindow();

void MendUnload();
void MendSecondThread();
void MendFaultInFilter();
void MendNoHeap();

void FormatExponents();
void FormatSpecialValues();
void FormatPlainValues();

void ExtendedDllFault();
void ExtendedPrivateMemory();
void ExtendedOtherBuild();
void ExtendedShortStack();
void ExtendedEspUnreadable();
void ExtendedStackCut();

void NodumpPlainCrash();

void ScriptEngine();
void ScriptCorrupt();
void ScriptStreamed();
void ScriptDemo();
void ScriptHandles();
void ScriptMissionFound();
void ScriptMissionChanged();
