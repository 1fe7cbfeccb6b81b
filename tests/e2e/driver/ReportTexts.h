// The heads of the expected texts that many rows of the case tables share (Cases.cpp,
// DumpRows.cpp): still written out literally, never produced by plugin code.
#pragma once

// The two headings that every report opens with.
#define REPORT_OPENING                                                                                           \
    "GTA:SA Crashed, Debug Info Follows:\r\n"                                                                    \
    "\r\n"                                                                                                       \
    "GTA Info:\r\n"                                                                                              \
    "\r\n"

// The report of the camera crash (CrashAtCamera in HostSteps.cpp) up to its last lines, which each
// row adds.
#define CAMERA_CRASH_HEAD                                                                                        \
    REPORT_OPENING                                                                                               \
    "Error: Inexistant entity referenced by camera.\r\n"                                                         \
    "Recommendation: Check entity with camera attached exists (note: the SCM should create the player in the first run).\r\n" \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: 0x00571B73\r\n"                                                                       \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "EAX: 0x00000000\tEBX: 0x00B7CD98\r\n"                                                                       \
    "ECX: 0x00000001\tEDX: 0x00000000\r\n"                                                                       \
    "ESI: 0x00B6F980\tEDI: 0x00A8B5F0\r\n"                                                                       \
    "EBP: 0x00EFFDE4\tESP: 0x00EFFDB0\r\n"                                                                       \
    "\r\n"

// The start of a report with the given error lines, at a given address, up to its registers.
#define ERROR_WITH(errorLines, address, codeLine)                                                                \
    REPORT_OPENING                                                                                               \
    errorLines                                                                                                   \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: " address "\r\n"                                                                      \
    "Exception Code: " codeLine "\r\n"                                                                           \
    "\r\n"                                                                                                       \
    "Registers:\r\n"

// The start of an "Unknown" crash.
#define UNKNOWN_ERROR_WITH(address, codeLine) ERROR_WITH("Error: Unknown\r\n", address, codeLine)

#define UNKNOWN_ERROR_AT(address) UNKNOWN_ERROR_WITH(address, "0xc0000005 (EXCEPTION_ACCESS_VIOLATION)")

// The registers of CrashUnknown (HostSteps.cpp) with a given ESP.
#define UNKNOWN_CRASH_REGISTERS(esp)                                                                             \
    "EAX: 0x11111111\tEBX: 0x22222222\r\n"                                                                       \
    "ECX: 0x33333333\tEDX: 0x44444444\r\n"                                                                       \
    "ESI: 0x55555555\tEDI: 0x66666666\r\n"                                                                       \
    "EBP: 0x00EFFF00\tESP: " esp "\r\n"                                                                          \
    "\r\n"

// The crash of CrashUnknown at a given address and with a given ESP, for the extended cases that
// move one of them; the registers of the rest stay as it sets them.
#define UNKNOWN_CRASH_AT(address, esp) UNKNOWN_ERROR_AT(address) UNKNOWN_CRASH_REGISTERS(esp)

// The report of CrashUnknown, which most cases end in, up to its last lines, which each row adds.
#define UNKNOWN_CRASH_HEAD UNKNOWN_CRASH_AT("0x00401234", "0x00EFFEF0")

// The crash of the processes that are not the game (NoHostDouble.cpp): no command ever ran.
#define NO_HOST_REPORT                                                                                           \
    REPORT_OPENING                                                                                               \
    "Error: Inexistant opcode used in 0A8C-0AEF range. Tried to use NUVA without it installed?\r\n"              \
    "\r\n"                                                                                                       \
    "Assembly Info:\r\n"                                                                                         \
    "\r\n"                                                                                                       \
    "Exception At Address: 0x0000FFFF\r\n"                                                                       \
    "Exception Code: 0xc0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"                                                \
    "\r\n"                                                                                                       \
    "Registers:\r\n"                                                                                             \
    "EAX: 0x00000000\tEBX: 0x00000000\r\n"                                                                       \
    "ECX: 0x00A8B5F0\tEDX: 0x0000FFFF\r\n"                                                                       \
    "ESI: 0x00000000\tEDI: 0x00000000\r\n"                                                                       \
    "EBP: 0x0043FD10\tESP: 0x0043FD00\r\n"                                                                       \
    "\r\n"                                                                                                       \
    "Last Opcode: 0000 in thread '' (0x0)\r\n"

// The host double's line for one script command that came back as it should.
#define COMMAND(opcode, thread, before, after) \
    "PASS command " opcode " in " thread ": EBX ESI EDI EBP ESP kept, back at +7, counter " before " -> " after "\n"

// The start of most outputs: the plugin loaded, then the first command, in thread 'intro'.
#define LOADED_THEN_COMMAND(opcode) "PASS plugin loaded\n" COMMAND(opcode, "0x00A8B5F0", "0000", "0001")

#define PATCH_CHECKS                                   \
    "PASS site holds mov eax, hook; call eax\n"        \
    "PASS hook address lies in the plugin's image\n"   \
    "PASS hook address is executable code\n"           \
    "PASS the game's code after the site is untouched\n"

// The hand-made C++ exception of DetailCases.cpp, raised with CrashUnknown's registers; the report
// knows no name for its code.
#define CXX_THROW_REPORT                                                                                         \
    UNKNOWN_ERROR_WITH("0x00401234", "0xe06d7363 (UNKNOWN)")                                                     \
    UNKNOWN_CRASH_REGISTERS("0x00EFFEF0")                                                                        \
    "Last Opcode: 0000 in thread '' (0x0)\r\n"

// The crash of the delivery cases, CrashUnknown after one command in thread 'deliver'.
#define DELIVERY_REPORT UNKNOWN_CRASH_HEAD "Last Opcode: 0001 in thread 'deliver' (0xA8B5F0)\r\n"
#define DELIVERY_OUTPUT LOADED_THEN_COMMAND("0001")
