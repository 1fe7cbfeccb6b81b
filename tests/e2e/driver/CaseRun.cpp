#include "CaseRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tlhelp32.h>

#include "DesktopWindows.h"
#include "DumpChecks.h"
#include "Files.h"
#include "Text.h"

namespace {

constexpr DWORD START_TIMEOUT_MS = 30000;       // until the box shows or the process ends
constexpr DWORD EXIT_TIMEOUT_MS = 30000;        // from OK until the process ends
constexpr DWORD SECOND_CRASH_GRACE_MS = 1500;   // for a second box to show, if it would
constexpr DWORD POLL_MS = 20;
constexpr const char* HOST_WINDOW_CLASS = "ScmcrashHostWindow";
constexpr const char* SECOND_CRASH_LINE = "second thread crashes while the box is open\n";
constexpr DWORD DUMP_TIMEOUT_MS = 60000;            // for the dump while the box is open
constexpr const char* DUMP_NOTE_START = "\r\nMinidump:";
constexpr const char* RAISED_EIP = "{EIP}";
constexpr const char* RAISED_REGISTERS = "{REGISTERS}";
constexpr DWORD WATCHER_SILENT_MS = 2000;     // a silent watcher ends at once with the game
constexpr DWORD WATCHER_GONE_MS = 5000;       // after OK on its box
constexpr const char* FREEZE_CAPTION = "The game froze";
// From the freeze's start to its box: the watch's 5 s of still samples, a step of 0.25 s, the
// window's 0.1 s and the facts; and from the game's move to the box's close: a step and a margin.
constexpr DWORD FREEZE_BOX_BOUND_MS = 6500;
constexpr DWORD FREEZE_CLOSE_BOUND_MS = 1000;
constexpr DWORD FREEZE_SECOND_HANG_MS = 12000;   // the double's hang that ends by itself
constexpr UINT ENDED_FROM_OUTSIDE_CODE = 1;     // as the task manager ends a program

// An earlier report, longer than any of the new ones, that must be replaced whole.
const std::string OLD_REPORT = [] {
    std::string s;
    for (int i = 0; i < 400; ++i)
        s += "An older report, longer than the new one, that must leave no byte behind.\r\n";
    return s;
}();

ULONGLONG FileTimeValue(const FILETIME& time)
{
    return (ULONGLONG{ time.dwHighDateTime } << 32) | time.dwLowDateTime;
}

ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FileTimeValue(now);
}

// What the platform says when the file is created as the plugin creates it, 0 when that works.
DWORD OpenError(const std::string& sPath)
{
    HANDLE hFile = CreateFileA(sPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(hFile);
    DeleteFileA(sPath.c_str());
    return 0;
}

void Replace(std::string& s, const std::string& sMarker, const std::string& sValue)
{
    const size_t nAt = s.find(sMarker);
    if (nAt != std::string::npos)
        s.replace(nAt, sMarker.size(), sValue);
}

std::string Seconds(ULONGLONG qwFileTime)
{
    char sz[32];
    snprintf(sz, sizeof sz, "%.1f s", static_cast<double>(qwFileTime) / 1e7);
    return sz;
}

// The watcher that the process started: the rundll32.exe whose parent it is; 0 for none.
DWORD WatcherOf(DWORD dwProcessId)
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD dwWatcher = 0;
    for (BOOL b = Process32First(hSnapshot, &entry); b; b = Process32Next(hSnapshot, &entry))
        if (entry.th32ParentProcessID == dwProcessId && _stricmp(entry.szExeFile, "rundll32.exe") == 0)
            dwWatcher = entry.th32ProcessID;
    CloseHandle(hSnapshot);
    return dwWatcher;
}

} // namespace

const std::string& ProgramPath(Program program, const Paths& paths)
{
    switch (program) {
    case Program::NO_HOST:
        return paths.sNoHost;
    case Program::PRIVATE_SITE:
        return paths.sPrivateSite;
    case Program::HOST_IN_GAME:
        return paths.sHostInGame;
    case Program::HOST:
        break;
    }
    return paths.sHost;
}

CaseRun::~CaseRun()
{
    if (m_hHeldOpen != INVALID_HANDLE_VALUE)
        CloseHandle(m_hHeldOpen);
    if (m_process.hProcess != nullptr) {
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.hProcess, 1);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    if (m_hDesktop != nullptr) {
        SetThreadDesktop(m_hHomeDesktop);
        CloseDesktop(m_hDesktop);
    }
}

bool CaseRun::Prepare()
{
    m_sDir = m_paths.sCases + "\\" + m_case.szName;
    const std::string sFilesDir = m_case.szMovedTo != nullptr ? m_sDir + "\\" + m_case.szMovedTo : m_sDir;
    m_sDump = sFilesDir + "\\errordump.txt";
    m_sOutputPath = m_sDir + "\\host-output.txt";
    m_sMinidump = sFilesDir + "\\errordump.dmp";
    m_sCrashThread = m_sDir + "\\crash-thread.txt";
    m_sOtherFilterMark = m_sDir + "\\other-filter.txt";
    m_sCrashTime = m_sDir + "\\crash-time.txt";
    m_sFreezeStart = m_sDir + "\\freeze-start.txt";
    CreateDirectoryA(m_sDir.c_str(), nullptr);
    RemoveFile(m_sDump);
    RemoveDirectoryA(m_sDump.c_str());
    DeleteFileA(m_sOutputPath.c_str());
    DeleteFileA(m_sOtherFilterMark.c_str());
    DeleteFileA(m_sCrashTime.c_str());
    DeleteFileA(m_sFreezeStart.c_str());
    // What an earlier run left must not pass for this run's dump.
    RemoveFile(m_sMinidump);
    DeleteFileA(m_sCrashThread.c_str());
    DeleteFileA((m_sDir + "\\memory-walk.txt").c_str());
    DeleteFileA((m_sDir + "\\site-time.txt").c_str());
    DeleteFileA((m_sDir + "\\errordump-older.txt").c_str());
    for (const std::string& sPath : { m_sDump, m_sMinidump, m_sCrashThread, m_sOtherFilterMark, m_sCrashTime }) {
        if (Exists(sPath)) {
            Fail("could not clear " + sPath);
            return false;
        }
    }
    if (m_case.before == Before::OLD_LONGER_FILE && !WriteWholeFile(m_sDump, OLD_REPORT)) {
        Fail("could not write the older report");
        return false;
    }
    if (m_case.before == Before::DIRECTORY && !CreateDirectoryA(m_sDump.c_str(), nullptr)) {
        Fail("could not make the directory errordump.txt");
        return false;
    }
    if (m_case.before == Before::HELD_OPEN) {
        m_hHeldOpen = CreateFileA(m_sDump.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_hHeldOpen == INVALID_HANDLE_VALUE) {
            Fail("could not hold errordump.txt open");
            return false;
        }
    }
    return PrepareTempFolder() && MeasureOpenErrors();
}

// A temp folder of the case's own, given to its process through TMP and TEMP, which it inherits.
bool CaseRun::PrepareTempFolder()
{
    m_sTempDir = m_sDir + "\\temp";
    m_sTempDump = m_sTempDir + "\\errordump.txt";
    DeleteFileA(m_sTempDump.c_str());
    DeleteFileA((m_sTempDir + "\\errordump.dmp").c_str());
    if (m_case.bNoTempFolder)
        RemoveDirectoryA(m_sTempDir.c_str());
    else
        CreateDirectoryA(m_sTempDir.c_str(), nullptr);
    if (Exists(m_sTempDump) || IsDirectory(m_sTempDir) == m_case.bNoTempFolder) {
        Fail("could not prepare the temp folder " + m_sTempDir);
        return false;
    }
    SetEnvironmentVariableA("TMP", m_sTempDir.c_str());
    SetEnvironmentVariableA("TEMP", m_sTempDir.c_str());
    switch (m_case.saved) {
    case Saved::GAME_FOLDER: m_sReportFile = m_sDump; break;
    case Saved::TEMP_FOLDER: m_sReportFile = m_sTempDump; break;
    case Saved::NOWHERE: m_sReportFile.clear(); break;
    }
    // The dump goes beside the report; without one, to the current folder.
    if (m_case.saved == Saved::TEMP_FOLDER)
        m_sMinidump = m_sTempDir + "\\errordump.dmp";
    return true;
}

// The error codes that the box's last line must name, as the platform gives them to this program.
bool CaseRun::MeasureOpenErrors()
{
    if (m_case.saved == Saved::GAME_FOLDER)
        return true;
    m_dwFolderError = OpenError(m_sDump);
    m_dwTempError = m_case.saved == Saved::NOWHERE ? OpenError(m_sTempDump) : 0;
    if (m_dwFolderError == 0 || (m_case.saved == Saved::NOWHERE && m_dwTempError == 0)) {
        Fail("errordump.txt can be written where the case needs it not to be");
        return false;
    }
    return true;
}

bool CaseRun::Start()
{
    const std::string sDesktop = "scmcrash-" + std::string(m_case.szName) + "-" + std::to_string(GetCurrentProcessId());
    m_hDesktop = CreateDesktopA(sDesktop.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // Visibility is told only to threads on the window's own desktop.
    if (m_hDesktop == nullptr || !SetThreadDesktop(m_hDesktop)) {
        Fail("could not create and enter desktop " + sDesktop);
        return false;
    }

    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    HANDLE hOutput = CreateFileA(m_sOutputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string& sProgram = ProgramPath(m_case.program, m_paths);
    std::string sCommandLine = "\"" + sProgram + "\" \"" + m_paths.sPlugin + "\" " + m_case.szName;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = const_cast<char*>(sDesktop.c_str());
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = hOutput;
    startup.hStdError = hOutput;
    const BOOL bStarted = CreateProcessA(sProgram.c_str(), sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                         m_sDir.c_str(), &startup, &m_process);
    CloseHandle(hOutput);
    if (!bStarted) {
        Fail("could not start " + sCommandLine + " (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    return true;
}

HWND CaseRun::WaitForBoxOrExit()
{
    for (DWORD dwWaited = 0; dwWaited < START_TIMEOUT_MS; dwWaited += POLL_MS) {
        std::vector<HWND> boxes = WindowsOf(m_hDesktop, m_process.dwProcessId, BOX_CLASS);
        if (!boxes.empty())
            return boxes.front();
        if (WaitForSingleObject(m_process.hProcess, POLL_MS) == WAIT_OBJECT_0)
            return nullptr;
    }
    return nullptr;
}

// The row's report; the registers that a raise handed to the handlers come from the double.
std::string CaseRun::ExpectedReport(const char* szReport)
{
    std::string sReport = szReport;
    if (sReport.find(RAISED_EIP) == std::string::npos)
        return sReport;
    std::string sContext;
    unsigned adw[9] = {};
    if (!ReadWholeFile(m_sDir + "\\raised-context.txt", sContext) ||
        sscanf(sContext.c_str(), "%x %x %x %x %x %x %x %x %x", &adw[0], &adw[1], &adw[2], &adw[3], &adw[4], &adw[5],
               &adw[6], &adw[7], &adw[8]) != 9) {
        Fail("the double left no raised-context.txt");
        return sReport;
    }
    char szEip[16];
    char szRegisters[160];
    snprintf(szEip, sizeof szEip, "0x%08X", adw[0]);
    snprintf(szRegisters, sizeof szRegisters,
             "EAX: 0x%08X\tEBX: 0x%08X\r\nECX: 0x%08X\tEDX: 0x%08X\r\nESI: 0x%08X\tEDI: 0x%08X\r\n"
             "EBP: 0x%08X\tESP: 0x%08X\r\n",
             adw[1], adw[2], adw[3], adw[4], adw[5], adw[6], adw[7], adw[8]);
    Replace(sReport, RAISED_EIP, szEip);
    Replace(sReport, RAISED_REGISTERS, szRegisters);
    return sReport;
}

// The report, and the line that says where errordump.txt went when not to the game's folder.
std::string CaseRun::ExpectedBoxText(const std::string& sReport) const
{
    if (m_case.saved == Saved::GAME_FOLDER)
        return sReport;
    const bool bLineEnded = sReport.size() >= 2 && sReport.compare(sReport.size() - 2, 2, "\r\n") == 0;
    std::string sText = sReport + (bLineEnded ? "" : "\r\n");
    if (m_case.saved == Saved::TEMP_FOLDER)
        return sText + "Not saved in the game's folder (error " + std::to_string(m_dwFolderError) +
               "): saved as " + m_sTempDump;
    return sText + "No errordump.txt could be written: error " + std::to_string(m_dwFolderError) +
           " in the game's folder, error " + std::to_string(m_dwTempError) + " in the temp folder";
}

std::string CaseRun::Output()
{
    std::string s;
    ReadWholeFile(m_sOutputPath, s);
    return WithoutCr(s);
}

// The report is in its file before the box comes up; the other module's filter runs only after OK.
void CaseRun::CheckFileWhileOpen()
{
    std::string sContent;
    if (!m_sReportFile.empty() && (!ReadWholeFile(m_sReportFile, sContent) || !FileStartsWithReport(sContent, m_sReport)))
        Fail(m_sReportFile + " does not hold the report and the section while the box is open");
    if (m_case.before == Before::DIRECTORY && (!IsDirectory(m_sDump) || !DirectoryIsEmpty(m_sDump)))
        Fail("the directory errordump.txt changed while the box is open");
    if (Exists(m_sOtherFilterMark))
        Fail("the other module's filter ran while the box is open");
}

void CaseRun::CheckBox(HWND hBox)
{
    if (m_case.bSecondCrash) {
        DWORD dwWaited = 0;
        while (Output().find(SECOND_CRASH_LINE) == std::string::npos && dwWaited < START_TIMEOUT_MS) {
            Sleep(POLL_MS);
            dwWaited += POLL_MS;
        }
        Sleep(SECOND_CRASH_GRACE_MS);
    }
    const size_t nBoxes = WindowsOf(m_hDesktop, m_process.dwProcessId, BOX_CLASS).size();
    if (nBoxes != 1)
        Fail(std::to_string(nBoxes) + " boxes open at once");

    if (TextOf(hBox) != BOX_CAPTION)
        Fail("box caption is \"" + TextOf(hBox) + "\"");

    static char szText[16384];
    szText[0] = '\0';
    GetDlgItemTextA(hBox, BOX_TEXT_ID, szText, sizeof szText);
    if (m_case.szOtherReport != nullptr && szText == ExpectedBoxText(ExpectedReport(m_case.szOtherReport)))
        m_sReport = ExpectedReport(m_case.szOtherReport);
    if (szText != ExpectedBoxText(m_sReport))
        Fail("box text differs\n" + Diff(ExpectedBoxText(m_sReport), szText));

    // Only the text and one OK button: no icon, no other control.
    size_t nButtons = 0;
    for (HWND hControl : VisibleControlsOf(hBox)) {
        const std::string sClass = ClassOf(hControl);
        const int nId = GetDlgCtrlID(hControl);
        if (sClass == "Button") {
            ++nButtons;
            if (nId != IDOK || TextOf(hControl) != "OK")
                Fail("box has a button \"" + TextOf(hControl) + "\" with id " + std::to_string(nId));
        } else if (sClass == "Static" && nId != BOX_TEXT_ID) {
            // The box keeps its icon control even without an icon: it must hold none.
            if (SendMessageA(hControl, STM_GETICON, 0, 0) != 0)
                Fail("box shows an icon");
        } else if (nId != BOX_TEXT_ID) {
            Fail("box shows a " + sClass + " control with id " + std::to_string(nId));
        }
    }
    if (nButtons != 1)
        Fail("box has " + std::to_string(nButtons) + " buttons");

    const HWND hOwner = GetWindow(hBox, GW_OWNER);
    if (m_case.owner == Owner::NONE && hOwner != nullptr)
        Fail("box is owned by a window of class " + ClassOf(hOwner));
    if (m_case.owner == Owner::HOST_WINDOW) {
        std::vector<HWND> hostWindows = WindowsOf(m_hDesktop, m_process.dwProcessId, HOST_WINDOW_CLASS);
        if (hostWindows.size() != 1 || hOwner != hostWindows.front())
            Fail("box is owned by " + (hOwner != nullptr ? "a window of class " + ClassOf(hOwner) : std::string("none")) +
                 ", not by the host's window with an empty title");
    }

    CheckFileWhileOpen();
    WaitForDumpWhileOpen();
}

// The plugin writes the dump while the box is open and waits for it after OK only so long, which a
// big dump on a busy machine may take: OK waits until the dump is done, as the note at the end of
// errordump.txt says, or, without a report file, until the dump file is closed.
void CaseRun::WaitForDumpWhileOpen()
{
    if (m_case.dump == Dump::NONE || m_case.dump == Dump::AFTER_OK || m_case.bOkAtOnce)
        return;
    for (DWORD dwWaited = 0; dwWaited < DUMP_TIMEOUT_MS; dwWaited += POLL_MS) {
        std::string sContent;
        if (!m_sReportFile.empty() && ReadWholeFile(m_sReportFile, sContent) &&
            sContent.find(DUMP_NOTE_START) != std::string::npos)
            return;
        HANDLE hDump = m_sReportFile.empty() ? CreateFileA(m_sMinidump.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                           FILE_ATTRIBUTE_NORMAL, nullptr)
                                             : INVALID_HANDLE_VALUE;
        if (hDump != INVALID_HANDLE_VALUE) {
            const DWORD dwSize = GetFileSize(hDump, nullptr);
            CloseHandle(hDump);
            if (dwSize != 0 && dwSize != INVALID_FILE_SIZE)
                return;
        }
        Sleep(POLL_MS);
    }
    Fail("the dump was not done within " + std::to_string(DUMP_TIMEOUT_MS / 1000) + " s of the box");
}

// After the game's end its watcher ends at once, or shows the report that the row expects and ends
// after OK: no watcher outlives a case.
void CaseRun::CheckWatcher()
{
    const DWORD dwWatcher = WatcherOf(m_process.dwProcessId);
    HANDLE hWatcher = dwWatcher != 0 ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, dwWatcher) : nullptr;
    const bool bSilent = hWatcher == nullptr || WaitForSingleObject(hWatcher, WATCHER_SILENT_MS) == WAIT_OBJECT_0;
    if (bSilent) {
        if (m_case.szWatcherReport != nullptr)
            Fail("the watcher ended without its report");
    } else {
        std::vector<HWND> boxes;
        for (DWORD dwWaited = 0; boxes.empty() && dwWaited < START_TIMEOUT_MS; dwWaited += POLL_MS) {
            boxes = WindowsOf(m_hDesktop, dwWatcher, BOX_CLASS);
            Sleep(boxes.empty() ? POLL_MS : 0);
        }
        static char szText[16384];
        szText[0] = '\0';
        if (!boxes.empty())
            GetDlgItemTextA(boxes.front(), BOX_TEXT_ID, szText, sizeof szText);
        if (m_case.szWatcherReport == nullptr)
            Fail("the watcher reported the game's end:\n" + std::string(szText));
        else if (szText != std::string(m_case.szWatcherReport))
            Fail("the watcher's box text differs\n" + Diff(m_case.szWatcherReport, szText));
        if (!boxes.empty())
            PostMessageA(boxes.front(), WM_COMMAND, IDOK, 0);
        // One that hangs is ended here, so that no case leaves a process behind.
        if (WaitForSingleObject(hWatcher, WATCHER_GONE_MS) != WAIT_OBJECT_0) {
            Fail(boxes.empty() ? "the watcher neither ended nor showed a box" : "the watcher did not end after OK");
            TerminateProcess(hWatcher, 1);
        }
    }
    if (hWatcher != nullptr)
        CloseHandle(hWatcher);
}

void CaseRun::CheckAfterExit()
{
    DWORD dwExitCode = 0;
    GetExitCodeProcess(m_process.hProcess, &dwExitCode);
    if (dwExitCode != m_case.dwExitCode)
        Fail("exit code " + Hex32(dwExitCode) + ", expected " + Hex32(m_case.dwExitCode));
    if (m_hHeldOpen != INVALID_HANDLE_VALUE)
        CloseHandle(m_hHeldOpen);
    m_hHeldOpen = INVALID_HANDLE_VALUE;
    CheckReportFiles();

    std::string sMark;
    const bool bMark = ReadWholeFile(m_sOtherFilterMark, sMark);
    if (m_case.szOtherFilterMark == nullptr && bMark)
        Fail("other-filter.txt was written");
    else if (m_case.szOtherFilterMark != nullptr && sMark != m_case.szOtherFilterMark)
        Fail(bMark ? "other-filter.txt holds \"" + sMark + "\"" : std::string("the other module's filter did not run"));

    const std::string sOutput = Output();
    if (sOutput != m_case.szOutput)
        Fail("host double's output differs\n" + Diff(m_case.szOutput, sOutput));
    CheckEndInTime();
    CheckCrashFiles();
}

// errordump.txt where the row says, and nowhere else; what was in the game's folder before stays
// when the file could not be written there.
void CaseRun::CheckReportFiles()
{
    std::string sContent;
    if (m_case.szWatcherReport != nullptr) {
        if (!ReadWholeFile(m_sDump, sContent) || !FileStartsWithReport(sContent, m_case.szWatcherReport))
            Fail("errordump.txt does not start with the watcher's report");
        return;
    }
    const bool bReport = m_case.szReport != nullptr && !m_sReportFile.empty();
    if (m_case.before == Before::DIRECTORY) {
        if (!IsDirectory(m_sDump) || !DirectoryIsEmpty(m_sDump))
            Fail("the directory errordump.txt is gone or not empty");
    } else if (m_case.before == Before::HELD_OPEN) {
        if (!ReadWholeFile(m_sDump, sContent) || !sContent.empty())
            Fail("the errordump.txt held open changed");
    } else if (m_case.before == Before::OLD_LONGER_FILE && !bReport) {
        if (!ReadWholeFile(m_sDump, sContent) || sContent != OLD_REPORT)
            Fail("the older errordump.txt is not there as it was");
    } else if (!bReport || m_sReportFile != m_sDump) {
        if (Exists(m_sDump))
            Fail("errordump.txt was written in the game's folder");
    }
    // A freeze's report sets an older one aside while the player is asked: it gets its name back when
    // the report is withdrawn, and keeps the other where the report stands.
    const std::string sOlder = m_sDir + "\\errordump-older.txt";
    const bool bOlderAside = m_case.before == Before::OLD_LONGER_FILE && m_case.freezeBox != FreezeBox::NONE && bReport;
    std::string sOlderContent;
    if (bOlderAside && (!ReadWholeFile(sOlder, sOlderContent) || sOlderContent != OLD_REPORT))
        Fail("errordump-older.txt does not hold the older report as it was");
    if (!bOlderAside && Exists(sOlder))
        Fail("errordump-older.txt was left");
    if ((!bReport || m_sReportFile != m_sTempDump) && Exists(m_sTempDump))
        Fail("errordump.txt was written in the temp folder");
    for (const char* szFile : { "errordump.txt", "errordump.dmp" })
        if (m_case.szMovedTo != nullptr && Exists(m_sDir + "\\" + szFile))
            Fail(std::string(szFile) + " was written in the game's folder of load time, not in the current one");
    if (m_case.saved == Saved::TEMP_FOLDER && Exists(m_sDir + "\\errordump.dmp"))
        Fail("errordump.dmp was written in the game's folder, not beside errordump.txt");
    if (!bReport)
        return;

    if (!ReadWholeFile(m_sReportFile, sContent))
        Fail(m_sReportFile + " is missing");
    else if (m_case.before == Before::OLD_LONGER_FILE && sContent.find("An older report") != std::string::npos)
        Fail("errordump.txt still holds bytes of the older report");
    else if (m_case.bNoSection && sContent != m_sReport)
        Fail(m_sReportFile + " does not hold the report alone\n" + Diff(m_sReport, sContent));
    else if (!m_case.bNoSection && !FileStartsWithReport(sContent, m_sReport))
        Fail(m_sReportFile + " does not start with the report, one empty line and the extended section\n" +
             Diff(m_sReport, sContent.substr(0, m_sReport.size())));
}

// The process ended by itself within the bound: after OK, or, without a box, after the crash.
void CaseRun::CheckEndInTime()
{
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(m_process.hProcess, &creation, &exit, &kernel, &user)) {
        Fail("could not read the process's end time");
        return;
    }
    const ULONGLONG qwEnd = FileTimeValue(exit);
    std::string sCrashTime;
    ULONGLONG qwFrom = m_qwOkTime;
    const char* szFrom = "OK";
    if (qwFrom == 0 && ReadWholeFile(m_sCrashTime, sCrashTime)) {
        qwFrom = strtoull(sCrashTime.c_str(), nullptr, 10);
        szFrom = "the crash";
    }
    // OK at once: the rest of the dump is the plugin's to wait for, and Wine's writer needs 1.3 to 1.5 s
    // of it on an idle machine, twice that on a loaded one. The end counts from the dump's last write
    // then: a dump not done within the plugin's 5 s after OK is discarded, which the dump's check sees,
    // so the bound still ends before the crash path's deadline of 8 s after OK.
    WIN32_FILE_ATTRIBUTE_DATA dump;
    if (m_case.bOkAtOnce && GetFileAttributesExA(m_sMinidump.c_str(), GetFileExInfoStandard, &dump) &&
        FileTimeValue(dump.ftLastWriteTime) > qwFrom) {
        qwFrom = FileTimeValue(dump.ftLastWriteTime);
        szFrom = "the dump's last write";
    }
    const ULONGLONG qwBound = ULONGLONG{ m_case.dwEndMs } * 10000;   // in file time
    if (qwFrom != 0 && qwEnd > qwFrom + qwBound)
        Fail("the process ended " + Seconds(qwEnd - qwFrom) + " after " + szFrom + ", more than " + Seconds(qwBound));
}

// The section and the dump, for every case: also those without a report must have left no dump.
void CaseRun::CheckCrashFiles()
{
    CrashFiles files = {};
    if (m_case.szWatcherReport != nullptr)
        files.report = CrashFiles::Report::NONE;   // the watcher's, checked with its box
    else if (m_sReportFile == m_sDump && IsDirectory(m_sDump))
        files.report = CrashFiles::Report::DIRECTORY;
    else if (m_case.szReport != nullptr && !m_sReportFile.empty() && ReadWholeFile(m_sReportFile, files.sReport))
        files.report = CrashFiles::Report::PLAIN_FILE;   // not an older file that a case keeps
    else
        files.report = CrashFiles::Report::NONE;
    files.bDump = ReadWholeFile(m_sMinidump, files.sDump);
    if (m_case.bNoSection) {
        if (files.bDump)
            Fail("errordump.dmp was written, though the report's work ended at its section");
        return;
    }
    files.bCrashThread = ReadWholeFile(m_sCrashThread, files.sCrashThread);
    files.bMemoryWalk = ReadWholeFile(m_sDir + "\\memory-walk.txt", files.sMemoryWalk);
    files.bSiteTime = ReadWholeFile(m_sDir + "\\site-time.txt", files.sSiteTime);
    for (const std::string& sFailure : m_extended.Check(m_case.szName, files, m_case.dump))
        Fail(sFailure);
    for (const std::string& sFailure : CheckDumpContent(m_case.szName, files))
        Fail(sFailure);
}

// The freeze box: its caption, its text with where the game stands, and the buttons Yes and No.
void CaseRun::CheckFreezeBox(HWND hBox)
{
    if (TextOf(hBox) != FREEZE_CAPTION)
        Fail("box caption is \"" + TextOf(hBox) + "\"");
    static char szText[16384];
    szText[0] = '\0';
    GetDlgItemTextA(hBox, BOX_TEXT_ID, szText, sizeof szText);
    const std::string sExpected = ResolveHex(m_case.szFreezeText, szText);
    if (szText != sExpected)
        Fail("box text differs\n" + Diff(sExpected, szText));
    std::string sButtons;
    for (HWND hControl : VisibleControlsOf(hBox))
        if (ClassOf(hControl) == "Button")
            sButtons += (sButtons.empty() ? "" : ", ") + TextOf(hControl) + " " + std::to_string(GetDlgCtrlID(hControl));
    if (sButtons != "&Yes 6, &No 7")
        Fail("box has the buttons " + sButtons + ", not Yes (6) and No (7)");
    if (GetWindow(hBox, GW_OWNER) != nullptr)
        Fail("the freeze box has an owner: the game's window takes no message");
}

// The game moves again: the box goes by itself, and soon.
void CaseRun::WaitForBoxToClose(HWND hBox)
{
    std::string sStart;
    ReadWholeFile(m_sFreezeStart, sStart);
    const ULONGLONG qwMoved = strtoull(sStart.c_str(), nullptr, 10) + ULONGLONG{ FREEZE_SECOND_HANG_MS } * 10000;
    while (IsWindow(hBox) && IsWindowVisible(hBox) && Now() < qwMoved + ULONGLONG{ EXIT_TIMEOUT_MS } * 10000)
        Sleep(POLL_MS);
    const ULONGLONG qwClosed = Now();
    if (IsWindow(hBox) && IsWindowVisible(hBox))
        Fail("the box did not close when the game moved again");
    else if (qwClosed > qwMoved + ULONGLONG{ FREEZE_CLOSE_BOUND_MS } * 10000)
        Fail("the box closed " + Seconds(qwClosed - qwMoved) + " after the game moved again");
    else
        printf("  the box closed %s after the game moved again\n", Seconds(qwClosed - qwMoved).c_str());
}

// The freeze box in time after the freeze that the double noted last, saying where the game stands.
HWND CaseRun::AwaitFreezeBox()
{
    const HWND hBox = WaitForBoxOrExit();
    const ULONGLONG qwBox = Now();
    std::string sStart;
    if (hBox == nullptr) {
        Fail("no box opened");
        return nullptr;
    }
    if (!ReadWholeFile(m_sFreezeStart, sStart)) {
        Fail("the double left no freeze-start.txt");
        return hBox;
    }
    const ULONGLONG qwAfter = qwBox - strtoull(sStart.c_str(), nullptr, 10);
    printf("  the box came %s after the freeze's start\n", Seconds(qwAfter).c_str());
    if (qwAfter > ULONGLONG{ FREEZE_BOX_BOUND_MS } * 10000)
        Fail("the box came more than " + Seconds(ULONGLONG{ FREEZE_BOX_BOUND_MS } * 10000) + " after the freeze");
    CheckFreezeBox(hBox);
    return hBox;
}

// The double freezes the game and notes when; the box must come in time, say where the game
// stands, and then be answered, go by itself, or stay up while the game is ended from outside.
void CaseRun::RunFreeze()
{
    HWND hBox = AwaitFreezeBox();
    if (hBox != nullptr && m_case.freezeBox == FreezeBox::NO_THEN_YES) {
        // No: the game stands on, then moves and freezes again; only the second freeze asks again.
        PostMessageA(hBox, WM_COMMAND, IDNO, 0);
        while (IsWindow(hBox) && IsWindowVisible(hBox))
            Sleep(POLL_MS);
        hBox = AwaitFreezeBox();
    }
    if (hBox != nullptr && m_case.freezeBox == FreezeBox::CLOSES_BY_ITSELF)
        WaitForBoxToClose(hBox);
    else if (hBox != nullptr && m_case.freezeBox == FreezeBox::ENDED_FROM_OUTSIDE)
        TerminateProcess(m_process.hProcess, ENDED_FROM_OUTSIDE_CODE);
    else if (hBox != nullptr) {
        m_qwOkTime = Now();
        PostMessageA(hBox, WM_COMMAND, IDYES, 0);
    }
    if (WaitForSingleObject(m_process.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0) {
        Fail("the process did not end");
        return;
    }
    std::string sContent;
    if (m_case.szReport != nullptr && ReadWholeFile(m_sReportFile, sContent))
        m_sReport = ResolveHex(m_case.szReport, sContent.substr(0, std::string(m_case.szReport).size() + 64));
    if (m_case.szFileHas != nullptr && sContent.find(m_case.szFileHas) == std::string::npos)
        Fail("errordump.txt does not hold\n" + std::string(m_case.szFileHas) + "\n" + Diff(m_case.szFileHas, sContent));
    CheckAfterExit();
}

bool CaseRun::Run()
{
    if (m_case.freezeBox != FreezeBox::NONE) {
        if (Prepare() && Start())
            RunFreeze();
    } else if (Prepare() && Start()) {
        const bool bBoxExpected = m_case.szReport != nullptr && !m_case.bNoBox;
        HWND hBox = WaitForBoxOrExit();
        if (m_case.szReport != nullptr)
            m_sReport = ExpectedReport(m_case.szReport);
        if (hBox != nullptr && !bBoxExpected) {
            Fail("a box opened, but none was expected");
        } else if (hBox == nullptr && bBoxExpected) {
            Fail("no box opened");
        } else if (hBox != nullptr) {
            CheckBox(hBox);
            if (m_case.dwOkAfterMs != 0 && WaitForSingleObject(m_process.hProcess, m_case.dwOkAfterMs) == WAIT_OBJECT_0)
                Fail("the process ended while the box was open, before OK");
            m_qwOkTime = Now();
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        }
        if (WaitForSingleObject(m_process.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0) {
            Fail("the process did not end");
        } else {
            CheckWatcher();
            CheckAfterExit();
        }
    }

    printf("%s %s\n", m_failures.empty() ? "PASS" : "FAIL", m_case.szName);
    for (const std::string& sFailure : m_failures)
        printf("  %s\n", sFailure.c_str());
    return m_failures.empty();
}
