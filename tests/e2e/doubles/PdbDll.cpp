// A mod that ships its debug symbols: a DLL with its PDB beside it, built with clang and lld (the
// MinGW linker writes no PDB), whose debug directory names the PDB by its file name alone. clang puts
// the export that hands out the function's address first in the code, at the image's base + 0x1000,
// and the function, which is not exported, 16 bytes after it, where the host double jumps with
// ECX = 0: the store faults. By its exports alone the fault lies in the export before it.

namespace {

__attribute__((noinline, fastcall)) void PdbStep(volatile char* pTarget)
{
    *pTarget = 0;
}

} // namespace

extern "C" __declspec(dllexport) void* PdbStepAddress()
{
    return reinterpret_cast<void*>(&PdbStep);
}
