// The known crash sites of the host and the texts that modders search for; every text stays exactly
// as players have seen it, typos included.
#include "core/FaultDiagnosis.h"

#include "core/TextFormat.h"
#include "host/HostContract.h"

namespace {

// What decides the text of a site: a further test that picks one of two texts, or a register value
// that goes between the two pieces of the text.
enum SiteCheck {
    TEXT_ONLY,
    TEST_SCRIPT_THREAD_ECX,  // Ecx strictly inside the script-thread area
    TEST_OPCODE_RANGE,       // Edx == Eip, and Ecx strictly inside the script-thread area
    TEST_CAMERA_ESI,         // Esi is the camera object
    INSERT_EAX_HEX,          // the wanted-structure pointer, as %X
    INSERT_MODEL_ID,         // the model ID at which Esi points, as %d
    INSERT_ENTITY_KIND,      // the kind word for Edx
};

struct CrashSite {
    uint32_t    dwEip;
    SiteCheck   check;
    const char* szText;      // the text, the text when the test holds, or the piece before the value
    const char* szOther;     // the text when the test fails, or the piece after the value
};

// In ascending order of crash address.
const CrashSite g_crashSites[] = {
    { 0x00000000, TEST_SCRIPT_THREAD_ECX,
      "Unknown error in script parsing.\r\nRecommendation: Ensure all opcodes used in the SCM exist and have the correct number and type of parameters.",
      "Unknown" },
    { 0x0000FFFF, TEST_OPCODE_RANGE,
      "Inexistant opcode used in 0A8C-0AEF range. Tried to use NUVA without it installed?",
      "Unknown" },
    { 0x00405CA4, TEXT_ONLY, "Invalid IDE Reference", nullptr },
    { 0x00464C21, TEXT_ONLY,
      "Failed to retrieve previous running script pointer from script data.\r\n:Recommendation: Check the script limit hasn't been exceeded",
      nullptr },
    { 0x00465F3F, TEXT_ONLY,
      "Error writing result to return variable while parsing a math opcode.\r\nRecommendation: Ensure the last opcode parsed uses a correct return variable.",
      nullptr },
    { 0x004C666A, TEXT_ONLY, "Car Mod Limit Breached", nullptr },
    { 0x004C9691, TEXT_ONLY,
      "Possible attempt to create unloaded vehicle.\r\nRecommendation: Check SCM for errors.",
      nullptr },
    { 0x00534134, TEXT_ONLY, "ID Limit Breached", nullptr },
    { 0x00544BC8, TEXT_ONLY, "SCM Object Limit Breached", nullptr },
    { 0x00552A07, TEXT_ONLY, "IPL Limit Breached", nullptr },
    { 0x00571B73, TEST_CAMERA_ESI,
      "Inexistant entity referenced by camera.\r\nRecommendation: Check entity with camera attached exists (note: the SCM should create the player in the first run).",
      "Inexistant entity referenced.\r\nRecommendation: Check all used entities exist." },
    { 0x005F87AA, INSERT_EAX_HEX,
      "Error while retrieving value from wanted structure (pointer value: 0x",
      "). Pointer is probably incorrect.\r\nRecommendation: Make sure player 1 exists." },
    { 0x006D1136, INSERT_MODEL_ID,
      "Bad model ID (",
      ") used when attempting to set vehicle model.\r\nRecommendation: Check model exists, is loaded and is a valid vehicle model." },
    { 0x00749B7B, INSERT_ENTITY_KIND,
      "Possible attempt to create unloaded ",
      ".\r\nRecommendation: Check SCM for errors." },
};

struct EntityKind {
    uint32_t    dwEdx;
    const char* szWord;
};

// In ascending order of kind value.
const EntityKind g_entityKinds[] = {
    { 0x0086C0A8, "civillian ped" },
    { 0x0086C120, "cop ped" },
    { 0x0086C200, "emergency ped" },
    { 0x0086C358, "ped" },
    { 0x00871360, "bike" },
    { 0x00871528, "bmx" },
    { 0x00871680, "heli" },
    { 0x00871E80, "vehicle" },
    { 0x008721A0, "boat" },
    { 0x00872370, "train" },
};

const char* const UNKNOWN_TEXT = "Unknown";
const char* const UNKNOWN_KIND = "entity";

bool InScriptThreadArea(uint32_t dwAddress)
{
    return dwAddress > SCRIPT_THREADS_BEGIN && dwAddress < SCRIPT_THREADS_END;
}

const char* EntityKindWord(uint32_t dwEdx)
{
    for (const EntityKind& kind : g_entityKinds)
        if (kind.dwEdx == dwEdx)
            return kind.szWord;
    return UNKNOWN_KIND;
}

} // namespace

void DiagnoseFault(const RegisterSet& regs, char* pszErrorDesc)
{
    const CrashSite* pSite = nullptr;
    for (const CrashSite& site : g_crashSites)
        if (site.dwEip == regs.dwEip)
            pSite = &site;

    if (pSite == nullptr) {
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s", UNKNOWN_TEXT);
        return;
    }

    switch (pSite->check) {
    case TEXT_ONLY:
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s", pSite->szText);
        break;
    case TEST_SCRIPT_THREAD_ECX:
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s",
                   InScriptThreadArea(regs.dwEcx) ? pSite->szText : pSite->szOther);
        break;
    case TEST_OPCODE_RANGE:
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s",
                   regs.dwEdx == regs.dwEip && InScriptThreadArea(regs.dwEcx) ? pSite->szText : pSite->szOther);
        break;
    case TEST_CAMERA_ESI:
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s",
                   regs.dwEsi == CAMERA_OBJECT ? pSite->szText : pSite->szOther);
        break;
    case INSERT_EAX_HEX:
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s%X%s", pSite->szText, regs.dwEax, pSite->szOther);
        break;
    case INSERT_MODEL_ID: {
        // Index of the 32-bit entry at which Esi points; wraps below the table and so is never negative.
        uint32_t dwModelId = (regs.dwEsi - MODEL_INFO_TABLE) >> 2;
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s%d%s", pSite->szText, static_cast<int>(dwModelId),
                   pSite->szOther);
        break;
    }
    case INSERT_ENTITY_KIND:
        FormatText(pszErrorDesc, ERROR_DESC_SIZE, "%s%s%s", pSite->szText, EntityKindWord(regs.dwEdx),
                   pSite->szOther);
        break;
    }
}
