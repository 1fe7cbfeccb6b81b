// One case's run: its folder made ready, its double started on a desktop of its own, the crash box
// read and closed, then the exit code, errordump.txt, the double's output and the files that the
// extended checks read, each compared with what the case expects.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Cases.h"
#include "ExtendedChecks.h"

// Where the programs are, as Windows paths, and the folder that holds a folder for each case.
struct Paths {
    std::string sHost;
    std::string sNoHost;
    std::string sPrivateSite;
    std::string sPlugin;
    std::string sCases;
    std::string sHostInGame;   // the host double's copy in the folder game beside it
};

const std::string& ProgramPath(Program program, const Paths& paths);

class CaseRun {
public:
    CaseRun(const Case& c, const Paths& paths, const ExtendedChecks& extended)
        : m_case(c), m_paths(paths), m_extended(extended) {}
    ~CaseRun();
    bool Run();

private:
    void Fail(const std::string& sWhy) { m_failures.push_back(sWhy); }
    bool Prepare();
    bool PrepareTempFolder();
    bool MeasureOpenErrors();
    bool Start();
    HWND WaitForBoxOrExit();
    std::string ExpectedReport(const char* szReport);
    std::string ExpectedBoxText(const std::string& sReport) const;
    void CheckBox(HWND hBox);
    void CheckFileWhileOpen();
    void WaitForDumpWhileOpen();
    void CheckWatcher();
    void CheckAfterExit();
    void CheckReportFiles();
    void CheckEndInTime();
    void CheckCrashFiles();
    std::string Output();
    HWND AwaitFreezeBox();
    void RunFreeze();
    void CheckFreezeBox(HWND hBox);
    void WaitForBoxToClose(HWND hBox);

    const Case& m_case;
    const Paths& m_paths;
    const ExtendedChecks& m_extended;
    std::vector<std::string> m_failures;
    std::string m_sDir;
    std::string m_sDump;
    std::string m_sTempDir;        // the temp folder that the case's process is given
    std::string m_sTempDump;       // errordump.txt in it
    std::string m_sReportFile;     // where the case's report must be: one of the two, or neither
    std::string m_sReport;         // the report that the box showed, of the one or two the row allows
    std::string m_sOtherFilterMark;
    std::string m_sCrashTime;
    std::string m_sFreezeStart;
    DWORD m_dwFolderError = 0;     // what the platform says when errordump.txt is opened as the plugin does
    DWORD m_dwTempError = 0;
    HANDLE m_hHeldOpen = INVALID_HANDLE_VALUE;
    ULONGLONG m_qwOkTime = 0;      // file time of the press of OK
    std::string m_sMinidump;
    std::string m_sCrashThread;
    std::string m_sOutputPath;
    HDESK m_hHomeDesktop = GetThreadDesktop(GetCurrentThreadId());
    HDESK m_hDesktop = nullptr;
    PROCESS_INFORMATION m_process = {};
};

