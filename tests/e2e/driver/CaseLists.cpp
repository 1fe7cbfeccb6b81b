#include "CaseLists.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Text.h"

namespace {

constexpr DWORD LIST_TIMEOUT_MS = 30000;
constexpr Program PROGRAMS[] = { Program::HOST, Program::NO_HOST, Program::PRIVATE_SITE };

struct ScriptCase {
    Program program;
    const char* szName;
};

// Cases that a double holds for a script and no row runs: scripts/demo.sh runs the host double's
// demo, whose steps are those of script.demo, which a row checks.
constexpr ScriptCase SCRIPT_CASES[] = {
    { Program::HOST, "demo" },
};

std::string FileName(const std::string& sPath)
{
    const size_t nSlash = sPath.find_last_of("\\/");
    return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

// The names that `PROGRAM --list-cases` prints, one a line; false when it does not run or fails.
bool ListedCases(const std::string& sProgram, std::vector<std::string>& names)
{
    SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &inherit, 0))
        return false;
    // Only the double's end is inherited, so that the read sees the end of its output.
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);

    std::string sCommandLine = "\"" + sProgram + "\" --list-cases";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = hWrite;
    startup.hStdError = hWrite;
    PROCESS_INFORMATION process = {};
    const BOOL bStarted = CreateProcessA(sProgram.c_str(), sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                         nullptr, &startup, &process);
    CloseHandle(hWrite);
    if (!bStarted) {
        CloseHandle(hRead);
        return false;
    }

    std::string sOutput;
    char buf[4096];
    DWORD dwRead;
    while (ReadFile(hRead, buf, sizeof buf, &dwRead, nullptr) && dwRead != 0)
        sOutput.append(buf, dwRead);
    CloseHandle(hRead);
    DWORD dwExitCode = 1;
    if (WaitForSingleObject(process.hProcess, LIST_TIMEOUT_MS) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &dwExitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    names.clear();
    const std::string sLines = WithoutCr(sOutput);
    for (size_t nStart = 0, nEnd; (nEnd = sLines.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        names.push_back(sLines.substr(nStart, nEnd - nStart));
    return dwExitCode == 0;
}

// The names that the double of the program must list: its rows' and its script cases'.
std::vector<std::string> ExpectedCases(Program program)
{
    std::vector<std::string> names;
    // The copy in its game folder is the host double itself.
    for (const Case& c : AllCases())
        if (c.program == program || (program == Program::HOST && c.program == Program::HOST_IN_GAME))
            names.push_back(c.szName);
    for (const ScriptCase& scriptCase : SCRIPT_CASES)
        if (scriptCase.program == program)
            names.push_back(scriptCase.szName);
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& sName)
{
    return std::find(names.begin(), names.end(), sName) != names.end();
}

} // namespace

bool DoublesMatchRows(const Paths& paths)
{
    bool bMatch = true;
    for (Program program : PROGRAMS) {
        const std::string& sProgram = ProgramPath(program, paths);
        const std::string sDouble = FileName(sProgram);
        std::vector<std::string> listed;
        if (!ListedCases(sProgram, listed)) {
            printf("FAIL could not list the cases of %s\n", sProgram.c_str());
            bMatch = false;
            continue;
        }
        const std::vector<std::string> expected = ExpectedCases(program);
        for (const std::string& sName : listed) {
            if (!Contains(expected, sName)) {
                printf("FAIL %s has the case %s, which no row runs with it\n", sDouble.c_str(), sName.c_str());
                bMatch = false;
            }
        }
        for (const std::string& sName : expected) {
            if (!Contains(listed, sName)) {
                printf("FAIL the row %s names no case of %s\n", sName.c_str(), sDouble.c_str());
                bMatch = false;
            }
        }
    }
    if (bMatch)
        printf("PASS every case of the doubles has a row, and every row a case\n");
    return bMatch;
}
