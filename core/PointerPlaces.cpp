/*
 * Describes what a value points to by trying one kind of place after another and joining the hits
 * with "; ". DataPlaces starts the buffer afresh and adds script data and then globals;
 * PointerPlaces calls it and appends the module. The order of the calls is the order in the text,
 * from specific to general, and an empty buffer at the end means that nothing matched.
 */
#include "core/PointerPlaces.h"

#include "core/EntityPools.h"
#include "core/FunctionNames.h"
#include "core/GlobalNames.h"
#include "core/Modules.h"
#include "core/ScriptLocation.h"
#include "core/TextFormat.h"
#include "core/ThreadKind.h"

namespace {

constexpr size_t PLACE_SIZE = 160;

// The name of the thread whose record starts at dwRecord, as the running list or the last command's
// thread read it; false when neither holds it.
bool RecordName(char* pszBuf, size_t nSize, const ScriptSnapshot& script, uint32_t dwRecord)
{
    // The running list is searched first; the last command's thread is a fallback for a record
    // that is not in it.
    const char* szName = nullptr;
    for (size_t i = 0; i < script.active.nThreads && szName == nullptr; ++i)
        if (script.active.aThreads[i].dwAddress == dwRecord)
            szName = script.active.aThreads[i].record.szName;
    if (szName == nullptr && script.bHaveLastThread && script.dwLastThread == dwRecord)
        szName = script.lastThread.szName;
    if (szName == nullptr)
        return false;
    QuotedName(pszBuf, nSize, szName, THREAD_NAME_LENGTH);
    return true;
}

void AddPlace(char* pszBuf, size_t nSize, const char* szPlace)
{
    // An empty place adds nothing, not even a separator, so callers may pass on a lookup that
    // found none.
    if (szPlace[0] != '\0')
        AppendText(pszBuf, nSize, "%s%s", pszBuf[0] == '\0' ? "" : "; ", szPlace);
}

void ScriptPlaces(char* pszBuf, size_t nSize, const ScriptSnapshot& script, uint32_t dwValue)
{
    char szPlace[PLACE_SIZE];
    if (PoolPointerText(szPlace, sizeof szPlace, script.pools, dwValue))
        AddPlace(pszBuf, nSize, szPlace);
    const RecordPlace record = RecordPlaceOf(dwValue);
    if (record.bInArray) {
        char szName[THREAD_NAME_LENGTH + 8];
        // Taking off the offset into the record gives its start, the address the thread names are
        // filed under. A value 0x10 bytes into record 2 reads "record 2+0x10", followed by the
        // thread's name if one is known.
        const uint32_t dwRecord = dwValue - record.dwIntoRecord;
        FormatText(szPlace, sizeof szPlace, "record %u", record.dwIndex);
        if (record.dwIntoRecord != 0)
            AppendText(szPlace, sizeof szPlace, "+0x%X", record.dwIntoRecord);
        if (RecordName(szName, sizeof szName, script, dwRecord))
            AppendText(szPlace, sizeof szPlace, ", thread %s", szName);
        AddPlace(pszBuf, nSize, szPlace);
    }
    // The script space is tested independently of the thread array, so one value can be given
    // several places.
    if (ScriptLocationOf(dwValue, script.memory).area != ScriptArea::OUTSIDE) {
        ScriptLocationText(szPlace, sizeof szPlace, dwValue, script.memory);
        AddPlace(pszBuf, nSize, szPlace);
    }
}

} // namespace

bool DataPlaces(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwValue)
{
    // The places are appended, so the buffer has to be a valid empty string before the first of
    // them.
    pszBuf[0] = '\0';
    char szPlace[PLACE_SIZE];
    // Script places are looked up only for this build; for others the text rests on globals and
    // modules.
    if (snap.host.build == GameBuild::V10_US)
        ScriptPlaces(pszBuf, nSize, snap.script, dwValue);
    GlobalText(szPlace, sizeof szPlace, snap, dwValue);
    AddPlace(pszBuf, nSize, szPlace);
    return pszBuf[0] != '\0';
}

bool PointerPlaces(char* pszBuf, size_t nSize, const CrashSnapshot& snap, uint32_t dwValue)
{
    char szPlace[PLACE_SIZE];
    // The result is ignored because a module may still be added; the buffer is tested once at the
    // end.
    DataPlaces(pszBuf, nSize, snap, dwValue);
    if (FindModule(snap.aModules, snap.nModules, dwValue) != nullptr) {
        CodeAddressText(szPlace, sizeof szPlace, snap, dwValue);
        AddPlace(pszBuf, nSize, szPlace);
    }
    return pszBuf[0] != '\0';
}
