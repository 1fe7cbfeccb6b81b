// Runs the host doubles case by case and looks at what a user sees: the crash box (its caption,
// text and one button), the file errordump.txt and the process's exit code, each compared with the
// literal report that the case expects.
//
//   scmcrash_e2e_driver HOST_DOUBLE NO_HOST_DOUBLE PRIVATE_SITE_DOUBLE CRASH_DLL PLUGIN GROUP
//   scmcrash_e2e_driver press-ok
//
// First it checks that the doubles' cases and all of its rows match both ways (CaseLists.h). Then
// it runs the cases whose names start with "GROUP.", each in its own folder below the current one
// and on its own desktop, so that cases of parallel drivers never see each other's windows. After
// each case it checks the extended section and the dump that the crash left (ExtendedChecks.h).
// press-ok presses OK on the crash box open on this desktop, for scripts/demo.sh once it has
// taken the box's picture on a display where nobody can press it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "CaseLists.h"
#include "CaseRun.h"
#include "Cases.h"
#include "DesktopWindows.h"
#include "ExtendedChecks.h"
#include "Files.h"

namespace {

// The demo's Wine prefix runs no other program, so the box of any process is the demo's.
int PressOk()
{
    for (HWND hBox : WindowsOf(GetThreadDesktop(GetCurrentThreadId()), ANY_PROCESS, BOX_CLASS)) {
        if (TextOf(hBox) == BOX_CAPTION) {
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            return 0;
        }
    }
    printf("no crash box is open on this desktop\n");
    return 1;
}

// The lines that the sections must hold, from the test binaries' files; each case that they name
// must be a case of the table, or its lines would never be checked.
bool LoadExtendedChecks(const std::string& sHostDouble, const std::string& sCrashDll, ExtendedChecks& extended)
{
    std::string sHostImage;
    std::string sCrashDllImage;
    std::string sError;
    if (!ReadWholeFile(sHostDouble, sHostImage) || !ReadWholeFile(sCrashDll, sCrashDllImage)) {
        printf("FAIL could not read %s and %s\n", sHostDouble.c_str(), sCrashDll.c_str());
        return false;
    }
    if (!extended.Load(sHostImage, sCrashDllImage, sError)) {
        printf("FAIL %s\n", sError.c_str());
        return false;
    }
    const std::span<const Case> cases = AllCases();
    bool bAllKnown = true;
    for (const std::string& sName : extended.CasesWithLines()) {
        if (std::none_of(cases.begin(), cases.end(), [&](const Case& c) { return sName == c.szName; })) {
            printf("FAIL section lines for %s, which is no case\n", sName.c_str());
            bAllKnown = false;
        }
    }
    return bAllKnown;
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 2 && strcmp(argv[1], "press-ok") == 0)
        return PressOk();
    if (argc != 7) {
        printf("usage: %s HOST_DOUBLE NO_HOST_DOUBLE PRIVATE_SITE_DOUBLE CRASH_DLL PLUGIN GROUP\n       %s press-ok\n",
               argv[0], argv[0]);
        return 2;
    }
    char szCurrent[MAX_PATH];
    GetCurrentDirectoryA(sizeof szCurrent, szCurrent);
    const std::string sHost = WindowsPath(argv[1]);
    const size_t nName = sHost.find_last_of('\\') + 1;
    const Paths paths = { sHost, WindowsPath(argv[2]), WindowsPath(argv[3]), WindowsPath(argv[5]), szCurrent,
                          sHost.substr(0, nName) + "game\\" + sHost.substr(nName) };
    const std::string sPrefix = std::string(argv[6]) + ".";
    ExtendedChecks extended;
    if (!LoadExtendedChecks(paths.sHost, WindowsPath(argv[4]), extended) || !DoublesMatchRows(paths))
        return 2;

    int nPassed = 0;
    int nFailed = 0;
    for (const Case& c : AllCases()) {
        if (std::string(c.szName).rfind(sPrefix, 0) != 0)
            continue;
        if (CaseRun(c, paths, extended).Run())
            ++nPassed;
        else
            ++nFailed;
    }
    if (nPassed + nFailed == 0) {
        printf("no case in group %s\n", argv[6]);
        return 2;
    }
    printf("%d passed, %d failed\n", nPassed, nFailed);
    return nFailed == 0 ? 0 : 1;
}
