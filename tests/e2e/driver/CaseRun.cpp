#include "CaseRun.h"

#include <cstdio>
#include <cstring>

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

// An earlier report, longer than any of the new ones, that must be replaced whole.
const std::string OLD_REPORT = [] {
    std::string s;
    for (int i = 0; i < 400; ++i)
        s += "An older report, longer than the new one, that must leave no byte behind.\r\n";
    return s;
}();

} // namespace

const std::string& ProgramPath(Program program, const Paths& paths)
{
    switch (program) {
    case Program::NO_HOST:
        return paths.sNoHost;
    case Program::PRIVATE_SITE:
        return paths.sPrivateSite;
    case Program::HOST:
        break;
    }
    return paths.sHost;
}

CaseRun::~CaseRun()
{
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
    m_sDump = m_sDir + "\\errordump.txt";
    m_sOutputPath = m_sDir + "\\host-output.txt";
    m_sMinidump = m_sDir + "\\errordump.dmp";
    m_sCrashThread = m_sDir + "\\crash-thread.txt";
    CreateDirectoryA(m_sDir.c_str(), nullptr);
    DeleteFileA(m_sDump.c_str());
    RemoveDirectoryA(m_sDump.c_str());
    DeleteFileA(m_sOutputPath.c_str());
    // What an earlier run left must not pass for this run's dump.
    DeleteFileA(m_sMinidump.c_str());
    DeleteFileA(m_sCrashThread.c_str());
    DeleteFileA((m_sDir + "\\memory-walk.txt").c_str());
    for (const std::string& sPath : { m_sDump, m_sMinidump, m_sCrashThread }) {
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

std::string CaseRun::Output()
{
    std::string s;
    ReadWholeFile(m_sOutputPath, s);
    return WithoutCr(s);
}

void CaseRun::CheckFileWhileOpen()
{
    std::string sContent;
    switch (m_case.before) {
    case Before::NOTHING:
        if (Exists(m_sDump))
            Fail("errordump.txt exists while the box is open");
        break;
    case Before::OLD_LONGER_FILE:
        if (!ReadWholeFile(m_sDump, sContent) || sContent != OLD_REPORT)
            Fail("the older errordump.txt changed while the box is open");
        break;
    case Before::DIRECTORY:
        if (!IsDirectory(m_sDump) || !DirectoryIsEmpty(m_sDump))
            Fail("the directory errordump.txt changed while the box is open");
        break;
    }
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
    if (szText != std::string(m_case.szReport))
        Fail("box text differs\n" + Diff(m_case.szReport, szText));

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
            Fail("box is not owned by the host's window with an empty title");
    }

    CheckFileWhileOpen();
}

void CaseRun::CheckAfterExit()
{
    DWORD dwExitCode = 0;
    GetExitCodeProcess(m_process.hProcess, &dwExitCode);
    if (dwExitCode != m_case.dwExitCode)
        Fail("exit code " + Hex32(dwExitCode) + ", expected " + Hex32(m_case.dwExitCode));

    std::string sContent;
    const bool bExpectFile = m_case.szReport != nullptr && m_case.before != Before::DIRECTORY;
    if (m_case.before == Before::DIRECTORY) {
        if (!IsDirectory(m_sDump) || !DirectoryIsEmpty(m_sDump))
            Fail("the directory errordump.txt is gone or not empty");
    } else if (!bExpectFile) {
        if (Exists(m_sDump))
            Fail("errordump.txt was written");
    } else if (!ReadWholeFile(m_sDump, sContent)) {
        Fail("errordump.txt is missing");
    } else if (m_case.before == Before::OLD_LONGER_FILE && sContent.find("An older report") != std::string::npos) {
        Fail("errordump.txt still holds bytes of the older report");
    } else if (!FileStartsWithReport(sContent, m_case.szReport)) {
        Fail("errordump.txt does not start with the report, one empty line and the extended section\n" +
             Diff(m_case.szReport, sContent.substr(0, strlen(m_case.szReport))));
    }

    const std::string sOutput = Output();
    if (sOutput != m_case.szOutput)
        Fail("host double's output differs\n" + Diff(m_case.szOutput, sOutput));
    CheckCrashFiles();
}

// The section and the dump, for every case: also those without a report must have left no dump.
void CaseRun::CheckCrashFiles()
{
    CrashFiles files = {};
    if (IsDirectory(m_sDump))
        files.report = CrashFiles::Report::DIRECTORY;
    else if (ReadWholeFile(m_sDump, files.sReport))
        files.report = CrashFiles::Report::PLAIN_FILE;
    else
        files.report = CrashFiles::Report::NONE;
    files.bDump = ReadWholeFile(m_sMinidump, files.sDump);
    files.bCrashThread = ReadWholeFile(m_sCrashThread, files.sCrashThread);
    files.bMemoryWalk = ReadWholeFile(m_sDir + "\\memory-walk.txt", files.sMemoryWalk);
    for (const std::string& sFailure : m_extended.Check(m_case.szName, files))
        Fail(sFailure);
    for (const std::string& sFailure : CheckDumpContent(m_case.szName, files))
        Fail(sFailure);
}

bool CaseRun::Run()
{
    if (Prepare() && Start()) {
        HWND hBox = WaitForBoxOrExit();
        if (hBox != nullptr && m_case.szReport == nullptr) {
            Fail("a box opened, but none was expected");
        } else if (hBox == nullptr && m_case.szReport != nullptr) {
            Fail("no box opened");
        } else if (hBox != nullptr) {
            CheckBox(hBox);
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        }
        if (WaitForSingleObject(m_process.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0)
            Fail("the process did not end");
        else
            CheckAfterExit();
    }

    printf("%s %s\n", m_failures.empty() ? "PASS" : "FAIL", m_case.szName);
    for (const std::string& sFailure : m_failures)
        printf("  %s\n", sFailure.c_str());
    return m_failures.empty();
}
