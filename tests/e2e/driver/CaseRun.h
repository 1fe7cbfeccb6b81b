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
    bool Start();
    HWND WaitForBoxOrExit();
    void CheckBox(HWND hBox);
    void CheckFileWhileOpen();
    void CheckAfterExit();
    void CheckCrashFiles();
    std::string Output();

    const Case& m_case;
    const Paths& m_paths;
    const ExtendedChecks& m_extended;
    std::vector<std::string> m_failures;
    std::string m_sDir;
    std::string m_sDump;
    std::string m_sMinidump;
    std::string m_sCrashThread;
    std::string m_sOutputPath;
    HDESK m_hHomeDesktop = GetThreadDesktop(GetCurrentThreadId());
    HDESK m_hDesktop = nullptr;
    PROCESS_INFORMATION m_process = {};
};

