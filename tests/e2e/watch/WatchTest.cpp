// The watcher's end-to-end cases: the watch double ends in each way a game can end, and this
// program checks what the player sees afterwards: the watcher's box and errordump.txt where no
// crash handler ran, the in-process report alone where one did, nothing after a normal end, and no
// watcher left a few seconds after the end. One PASS or FAIL line per check, named after the case.
//
//   scmcrash_watch_test DOUBLE PLUGIN CASES_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../driver/DesktopWindows.h"
#include "../driver/Files.h"

namespace {

// Longer than the 10 s the double itself spends looking for its watcher, so a double that finds
// none still gets to write "watcher 0" and WaitReady fails on that id instead of on the timeout.
constexpr DWORD READY_TIMEOUT_MS = 20000;     // the double's plugin loaded, its commands run, its watcher started
constexpr DWORD END_TIMEOUT_MS = 20000;       // a game that ends by itself
constexpr DWORD BOX_TIMEOUT_MS = 10000;       // the watcher's box after the end, the in-process one after the crash
constexpr DWORD WATCHER_GONE_MS = 5000;       // the watcher never outlives the game by more
constexpr DWORD NO_BOX_GRACE_MS = 2000;       // for a box that must not come
constexpr DWORD POLL_MS = 20;
constexpr UINT OUTSIDE_CODE = 0x1234;         // TerminateProcess from this program
// Has to equal the double's own constant: the expected reports print it, as 0xA8B5F0 in the last
// command's line and as 0x00A8B5F0 in the section's lines.
constexpr uint32_t THREAD_INTRO = 0x00A8B5F0; // the double's script thread
constexpr uint32_t CRASH_EIP = 0x00401234;    // the double's access violation (CrashUnknown)

// Decides which path RunRow takes. WATCHER_REPORT expects a box owned by the watcher's process,
// GAME_REPORT one owned by the game's process with the watcher silent, and NOTHING neither a box
// nor a file.
enum class Seen { NOTHING, WATCHER_REPORT, GAME_REPORT };

// One expected ending. szCase serves as the double's CASE argument, the folder's name and the
// label of the printed lines. szName may have 8 characters at most, or the double refuses to
// start. A WATCHER_REPORT row must set szError and szCode, which are formatted with %s; a
// GAME_REPORT row must set szWatcherLine with {ID} in it.
struct Row {
    const char* szCase;
    const char* szName;           // the double's script thread
    DWORD dwExitCode;
    Seen seen;
    const char* szError = nullptr;    // the watcher's error line and recommendation
    const char* szCode = nullptr;     // the name after the exit code
    bool bDetached = false;           // the game's detach ran (ExitProcess)
    bool bFromOutside = false;        // this program ends the game
    const char* szWatcherLine = nullptr;   // the game's own section on its watcher; {ID}: its process id
};

// The exit codes must agree with what ends the game: 0x2A is the code the double passes to
// TerminateProcess, OUTSIDE_CODE the one RunRow passes. The fail-fast row has to stay first, since
// main hands ROWS[0] to RunTwoGames.
const Row ROWS[] = {
    { "watch.fail_fast", "intro", 0xC0000409, Seen::WATCHER_REPORT,
      "The game was ended at once by a fail-fast, which no crash handler sees.\r\n"
      "Recommendation: A mod or plugin built with a current compiler usually raises it: its C runtime's abort(), "
      "a failed security check (a buffer overrun on the stack), an invalid parameter to the C runtime or an "
      "exception thrown out of a noexcept function. Remove the mods and plugins added last, one at a time.",
      "STATUS_STACK_BUFFER_OVERRUN, fail-fast" },
    { "watch.terminate_self", "selfend", 0x2A, Seen::WATCHER_REPORT,
      "The game was ended at once by another program or by a mod, without a crash.\r\n"
      "Recommendation: An anti-cheat, a launcher, the task manager or a mod that ends the game on an error does "
      "this; check which program ended it.",
      "the game's exit code" },
    { "watch.terminated_outside", "victim", OUTSIDE_CODE, Seen::WATCHER_REPORT,
      "The game was ended at once by another program or by a mod, without a crash.\r\n"
      "Recommendation: An anti-cheat, a launcher, the task manager or a mod that ends the game on an error does "
      "this; check which program ended it.",
      "the game's exit code", false, true },
    { "watch.abort", "aborter", 3, Seen::WATCHER_REPORT,
      "The game ended through the C runtime's abort().\r\n"
      "Recommendation: A mod's code called abort(): a failed assertion or a C++ exception that nothing caught. "
      "Remove the mods and plugins added last, one at a time.",
      "the exit code of abort()", true },
    { "watch.normal_return", "main", 0, Seen::NOTHING },
    { "watch.exit_zero", "main", 0, Seen::NOTHING },
    { "watch.access_violation", "crasher", 0xC0000005, Seen::GAME_REPORT, nullptr, nullptr, false, false,
      "Watcher:          running as process {ID} beside the game" },
    { "watch.watcher_killed", "crasher", 0xC0000005, Seen::GAME_REPORT, nullptr, nullptr, false, false,
      "Watcher:          not running (process {ID} was ended by another program)" },
};

int g_nFailures;

// Failures only add to the count and the run goes on; callers return by themselves where later
// checks would make no sense. The detail is printed on a PASS too, when it isn't empty.
void Result(bool bOk, const std::string& sCase, const std::string& sWhat, const std::string& sDetail = "")
{
    printf("%s %s: %s%s%s\n", bOk ? "PASS" : "FAIL", sCase.c_str(), sWhat.c_str(), sDetail.empty() ? "" : ": ",
           sDetail.c_str());
    if (!bOk)
        ++g_nFailures;
}

// Zero-padded to eight digits, as the reports print addresses: 0x2A gives "0x0000002A", and
// CRASH_EIP gives "0x00401234".
std::string Hex(uint32_t dwValue)
{
    char sz[16];
    snprintf(sz, sizeof sz, "0x%08X", dwValue);
    return sz;
}

// The watcher's report, from the row and the double's steps: its last command was 0159 of THREAD_INTRO.
std::string WatcherReport(const Row& row, const char* szName)
{
    // The name is a parameter of its own because the two-games case uses the fail-fast row with
    // "gameA" in place of "intro". The number formats are part of the expected text: %lx writes
    // the code in lower case without padding, so 0xC0000409 becomes 0xc0000409 and 0x2A becomes
    // 0x2a, while %X writes the thread as 0xA8B5F0.
    char sz[4096];
    snprintf(sz, sizeof sz,
             "GTA:SA Crashed, Debug Info Follows:\r\n\r\nGTA Info:\r\n\r\nError: %s\r\n\r\nAssembly Info:\r\n\r\n"
             "Exception At Address: unknown (the game had ended)\r\nException Code: 0x%lx (%s)\r\nRegisters:\r\n"
             "EAX: unknown\tEBX: unknown\r\nECX: unknown\tEDX: unknown\r\nESI: unknown\tEDI: unknown\r\n"
             "EBP: unknown\tESP: unknown\r\n\r\nLast Opcode: 0159 in thread '%s' (0x%X)\r\n",
             row.szError, static_cast<unsigned long>(row.dwExitCode), row.szCode, szName, THREAD_INTRO);
    return sz;
}

// The section's lines that the record and the end give, from the double's steps: three commands at
// main.scm+0x0, +0x10 and +0x20 of one thread.
std::vector<std::string> WatcherSectionLines(const Row& row)
{
    // The exit code appears in hexadecimal and decimal: 0x2A gives "exit code 0x0000002A (42)".
    // The offsets below follow from the double's loop, which moves the script position by 0x10 for
    // each command: 0, 16 and 32 bytes from the start of main.scm.
    char szEnded[160];
    snprintf(szEnded, sizeof szEnded, "How it ended:     exit code 0x%08lX (%lu), %s",
             static_cast<unsigned long>(row.dwExitCode), static_cast<unsigned long>(row.dwExitCode),
             row.bDetached ? "through ExitProcess: the game's detach ran" : "at once: the game's detach did not run");
    return { szEnded,
             "Crash:            none that scmcrash's crash path saw",
             "Script commands (the last 3 recorded, oldest first; where they lie as of the keeper's last look)",
             "  0001  thread 0x00A8B5F0 at main.scm+0x0 (0)",
             "  00A4  thread 0x00A8B5F0 at main.scm+0x10 (16)",
             "  0159  thread 0x00A8B5F0 at main.scm+0x20 (32)",
             "  Script site:    scmcrash's hook" };
}

// Owns its three handles and closes them when the case ends, so it is passed by reference: a copy
// would close the same handles twice. Members start out null, which lets a case return early,
// before the game or the watcher was opened.
struct Game {
    PROCESS_INFORMATION process = {};
    std::string sOutput;
    DWORD dwWatcher = 0;
    HANDLE hWatcher = nullptr;

    ~Game()
    {
        for (HANDLE h : { process.hProcess, process.hThread, hWatcher })
            if (h != nullptr)
                CloseHandle(h);
    }
};

// One case in its own folder and on its own desktop. Prepare comes first, then Start and
// WaitReady, then the checks; the window searches need the desktop that Prepare makes. The folder
// is fixed by the constructor, so a later change of m_sCase doesn't move it.
class WatchRun {
public:
    WatchRun(const std::string& sCase, const std::string& sDouble, const std::string& sPlugin, const std::string& sFolder)
        : m_sCase(sCase), m_sDouble(sDouble), m_sPlugin(sPlugin), m_sFolder(sFolder + "\\" + sCase) {}

    ~WatchRun()
    {
        // The thread has to go back to its first desktop before the close, because CloseDesktop
        // fails on a desktop that the calling thread still uses. Each run restores it before the
        // next one starts.
        if (m_hDesktop != nullptr) {
            SetThreadDesktop(m_hHome);
            CloseDesktop(m_hDesktop);
        }
    }

    bool Prepare()
    {
        CreateDirectoryA(m_sFolder.c_str(), nullptr);
        // Reports left by an earlier run would satisfy the checks of this one, so they go first,
        // both in the case's folder and in its temp folder. The final Exists check makes the case
        // fail if the old report could not be removed.
        RemoveFile(ReportPath());
        const std::string sTemp = m_sFolder + "\\temp";
        CreateDirectoryA(sTemp.c_str(), nullptr);
        RemoveFile(sTemp + "\\errordump.txt");
        // Set in this process, because the double is started with a null environment block and so
        // inherits this one.
        SetEnvironmentVariableA("TMP", sTemp.c_str());
        SetEnvironmentVariableA("TEMP", sTemp.c_str());
        // The process id keeps the names of two test programs running at once apart. A desktop per
        // case means that a search for boxes of any process finds those of this case alone.
        const std::string sDesktop = "scmcrash-" + m_sCase + "-" + std::to_string(GetCurrentProcessId());
        m_hDesktop = CreateDesktopA(sDesktop.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        m_sDesktop = sDesktop;
        // This thread must join the desktop too, since window messages pass only between windows
        // and threads of one desktop: reading a box's text and pressing its OK depend on it.
        return m_hDesktop != nullptr && SetThreadDesktop(m_hDesktop) && !Exists(ReportPath());
    }

    std::string ReportPath() const { return m_sFolder + "\\errordump.txt"; }

    // The double started in the case's folder, on the case's desktop, its output to a file.
    bool Start(Game& game, const char* szName, const std::string& sTag)
    {
        game.sOutput = m_sFolder + "\\output-" + sTag + ".txt";
        DeleteFileA(game.sOutput.c_str());
        // The handle must be inheritable, and CreateProcessA is called with inheritance on, for
        // the double to write to the file. Read sharing lets WaitReady read it while the double
        // still has it open.
        SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
        HANDLE hOutput = CreateFileA(game.sOutput.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string sCommandLine = "\"" + m_sDouble + "\" \"" + m_sPlugin + "\" " + m_sCase + " " + szName;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // A member string rather than a local one, because lpDesktop takes a writable char
        // pointer. The double's windows then open on the case's desktop instead of the user's.
        startup.lpDesktop = m_sDesktop.data();
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = hOutput;
        startup.hStdError = hOutput;
        const BOOL bStarted = CreateProcessA(m_sDouble.c_str(), sCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                             m_sFolder.c_str(), &startup, &game.process);
        // The double has its own inherited copy by now, so this one is closed whether or not the
        // start succeeded.
        CloseHandle(hOutput);
        return bStarted;
    }

    // "watcher ID" and "ready" in the double's output: its watcher runs.
    bool WaitReady(Game& game)
    {
        for (DWORD dwWaited = 0; dwWaited < READY_TIMEOUT_MS; dwWaited += POLL_MS) {
            std::string sOutput;
            ReadWholeFile(game.sOutput, sOutput);
            const size_t nAt = sOutput.find("watcher ");
            // "ready" is searched for after "watcher ", so the id between them is complete even if
            // the file is read in the middle of a write. The id starts 8 characters on, the length
            // of "watcher ".
            if (nAt != std::string::npos && sOutput.find("ready", nAt) != std::string::npos) {
                game.dwWatcher = strtoul(sOutput.c_str() + nAt + 8, nullptr, 10);
                // Opened early, because an open handle can still be waited on after the watcher
                // has ended, when its id may already belong to another process. It can be null in
                // the case where the double kills its watcher straight after "ready".
                game.hWatcher = OpenProcess(SYNCHRONIZE, FALSE, game.dwWatcher);
                return game.dwWatcher != 0;
            }
            Sleep(POLL_MS);
        }
        return false;
    }

    // The process id tells the watcher's box from the game's own. Only the sleeps count towards
    // the timeout, so the real wait is somewhat longer; null means that no box came.
    HWND WaitForBox(DWORD dwProcessId, DWORD dwTimeoutMs)
    {
        for (DWORD dwWaited = 0; dwWaited < dwTimeoutMs; dwWaited += POLL_MS) {
            const std::vector<HWND> boxes = WindowsOf(m_hDesktop, dwProcessId, BOX_CLASS);
            if (!boxes.empty())
                return boxes.front();
            Sleep(POLL_MS);
        }
        return nullptr;
    }

    static std::string BoxText(HWND hBox)
    {
        static char sz[16384];
        // Emptied first so that a failed read gives an empty string and not the text of the box
        // before, as the buffer is static and shared by all calls.
        sz[0] = '\0';
        GetDlgItemTextA(hBox, BOX_TEXT_ID, sz, sizeof sz);
        return sz;
    }

    // Posted, not sent, so this call returns at once and doesn't wait for the box to handle it;
    // the callers then wait for the process to end.
    static void PressOk(HWND hBox) { PostMessageA(hBox, WM_COMMAND, IDOK, 0); }

    void CheckWatcherGone(const Game& game, const std::string& sAfter)
    {
        // A null handle counts as gone: the watcher had ended before WaitReady could open it.
        const bool bGone = game.hWatcher == nullptr || WaitForSingleObject(game.hWatcher, WATCHER_GONE_MS) == WAIT_OBJECT_0;
        Result(bGone, m_sCase, "no watcher left " + std::to_string(WATCHER_GONE_MS / 1000) + " s after " + sAfter);
    }

    void CheckNoBox(const std::string& sWhy)
    {
        // The absence of a box can't be waited for, so the full grace period passes before one
        // search over every process on the desktop.
        Sleep(NO_BOX_GRACE_MS);
        Result(WindowsOf(m_hDesktop, ANY_PROCESS, BOX_CLASS).empty(), m_sCase, "no box: " + sWhy);
    }

    bool WaitForEnd(Game& game, DWORD dwExpected)
    {
        // The exit code means something only after the wait succeeded, as a running process
        // reports STILL_ACTIVE; hence bEnded is part of the check and picks the detail.
        const bool bEnded = WaitForSingleObject(game.process.hProcess, END_TIMEOUT_MS) == WAIT_OBJECT_0;
        DWORD dwCode = 0;
        GetExitCodeProcess(game.process.hProcess, &dwCode);
        Result(bEnded && dwCode == dwExpected, m_sCase, "the game ends with " + Hex(dwExpected),
               bEnded ? "it ended with " + Hex(dwCode) : "it did not end");
        return bEnded;
    }

    // The watcher's box: the report alone (the file is in the game's folder), and the same report in
    // errordump.txt, followed by the section's lines of the record.
    void CheckWatcherReport(Game& game, const std::string& sReport, const std::vector<std::string>& lines)
    {
        HWND hBox = WaitForBox(game.dwWatcher, BOX_TIMEOUT_MS);
        Result(hBox != nullptr, m_sCase, "the watcher shows a box");
        if (hBox == nullptr)
            return;
        const std::string sBox = BoxText(hBox);
        Result(sBox == sReport, m_sCase, "the box shows the watcher's report", sBox == sReport ? "" : "\n" + sBox);
        Result(TextOf(hBox) == BOX_CAPTION, m_sCase, "the box is titled Crash Information");
        std::string sFile;
        const bool bRead = ReadWholeFile(ReportPath(), sFile);
        // The 2 is the length of the "\r\n" added to the report. A file shorter than that compares
        // unequal and fails the check.
        Result(bRead && sFile.compare(0, sReport.size() + 2, sReport + "\r\n") == 0, m_sCase,
               "errordump.txt starts with the report and an empty line");
        // The line breaks on both sides demand a whole line, so "main.scm+0x1" could not pass for
        // "main.scm+0x10 (16)".
        for (const std::string& sLine : lines)
            Result(sFile.find("\r\n" + sLine + "\r\n") != std::string::npos, m_sCase, "the section says", sLine);
        // Counted before OK is pressed, while the watcher's box is still open, so a second box
        // from the game would show up here.
        Result(WindowsOf(m_hDesktop, ANY_PROCESS, BOX_CLASS).size() == 1, m_sCase, "one box only");
        PressOk(hBox);
        CheckWatcherGone(game, "OK");
    }

    void RunRow(const Row& row)
    {
        Game game;
        if (!Prepare() || !Start(game, row.szName, "game")) {
            Result(false, m_sCase, "the case's folder, desktop and double");
            return;
        }
        Result(WaitReady(game), m_sCase, "the double runs its commands and its watcher runs");
        if (row.bFromOutside)
            TerminateProcess(game.process.hProcess, OUTSIDE_CODE);
        // This branch comes before WaitForEnd because the game shows its own box before it ends:
        // CheckGameReport presses OK first and waits for the end afterwards.
        if (row.seen == Seen::GAME_REPORT) {
            CheckGameReport(game, row);
            return;
        }
        if (!WaitForEnd(game, row.dwExitCode))
            return;
        if (row.seen == Seen::NOTHING) {
            CheckNoBox("the game ended normally");
            Result(!Exists(ReportPath()), m_sCase, "no errordump.txt");
            CheckWatcherGone(game, "the end");
            return;
        }
        CheckWatcherReport(game, WatcherReport(row, row.szName), WatcherSectionLines(row));
    }

    // The in-process report, as always, and the watcher silent.
    void CheckGameReport(Game& game, const Row& row)
    {
        HWND hBox = WaitForBox(game.process.dwProcessId, BOX_TIMEOUT_MS);
        Result(hBox != nullptr, m_sCase, "the game's own crash path shows its box");
        const std::string sBox = hBox != nullptr ? BoxText(hBox) : "";
        // Written without the leading zeros that the section's lines have, as in the watcher's
        // report.
        const std::string sLast = std::string("Last Opcode: 0159 in thread '") + row.szName + "' (0xA8B5F0)\r\n";
        Result(sBox.find("Exception At Address: " + Hex(CRASH_EIP) + "\r\n") != std::string::npos
                   && sBox.find(sLast) != std::string::npos,
               m_sCase, "its report names the crash and the last command");
        if (hBox != nullptr)
            PressOk(hBox);
        if (!WaitForEnd(game, row.dwExitCode))
            return;
        std::string sFile;
        // An empty box text would be a prefix of any file and pass, so it is excluded. Only the
        // start is compared, since the section with the watcher's line follows the report in the
        // same file.
        Result(ReadWholeFile(ReportPath(), sFile) && !sBox.empty() && sFile.compare(0, sBox.size(), sBox) == 0, m_sCase,
               "errordump.txt holds the game's own report");
        std::string sWatcher = row.szWatcherLine;
        // Replaces the 4 characters of {ID} with the id the double wrote, for example "process
        // 4312". A row without {ID} would make replace throw.
        sWatcher.replace(sWatcher.find("{ID}"), 4, std::to_string(game.dwWatcher));
        Result(sFile.find("\r\n" + sWatcher + "\r\n") != std::string::npos, m_sCase, "the section says", sWatcher);
        CheckNoBox("the watcher stays silent after the game's own report");
        CheckWatcherGone(game, "the end");
    }

    // Two games of one folder: the one that fails fast is reported with its own commands alone, the
    // other ends normally and its watcher stays silent.
    void RunTwoGames(const Row& failing)
    {
        Game games[2];
        if (!Prepare() || !Start(games[0], "gameA", "a")) {
            Result(false, m_sCase, "the case's folder, desktop and doubles");
            return;
        }
        // Start puts m_sCase on the command line, so the name is switched to make the second
        // double run its own case, then switched back for the printed lines. Both games still
        // share the folder chosen at construction; the tags "a" and "b" keep their output files
        // apart.
        m_sCase = "watch.two_games_normal";
        const bool bSecond = Start(games[1], "gameB", "b");
        m_sCase = "watch.two_games_fail_fast";
        Result(bSecond && WaitReady(games[0]) && WaitReady(games[1]), m_sCase, "both games run, each with its watcher");
        Result(games[0].dwWatcher != games[1].dwWatcher, m_sCase, "two watchers");
        // Game A fails fast about 1 s after its "ready" and game B returns about 3 s after its
        // own, so A's end and report fall while B still runs.
        if (!WaitForEnd(games[0], failing.dwExitCode))
            return;
        std::vector<std::string> lines = WatcherSectionLines(failing);
        CheckWatcherReport(games[0], WatcherReport(failing, "gameA"), lines);
        std::string sFile;
        ReadWholeFile(ReportPath(), sFile);
        Result(sFile.find("gameB") == std::string::npos, m_sCase, "nothing of the other game in the report");
        // By now A's box is closed, so any box found after B's end would be one too many.
        WaitForEnd(games[1], 0);
        CheckNoBox("the other game ended normally");
        CheckWatcherGone(games[1], "the other game's end");
    }

    std::string m_sCase;

private:
    std::string m_sDouble, m_sPlugin, m_sFolder, m_sDesktop;
    // Read at construction, before Prepare moves the thread to the case's desktop; the destructor
    // needs it to go back.
    HDESK m_hHome = GetThreadDesktop(GetCurrentThreadId());
    HDESK m_hDesktop = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    // Unbuffered, so the lines already printed are kept if a check ends the program early.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 4) {
        printf("usage: %s DOUBLE PLUGIN CASES_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string sDouble = WindowsPath(argv[1]), sPlugin = WindowsPath(argv[2]), sFolder = WindowsPath(argv[3]);
    for (const Row& row : ROWS) {
        WatchRun run(row.szCase, sDouble, sPlugin, sFolder);
        run.RunRow(row);
    }
    WatchRun two("watch.two_games_fail_fast", sDouble, sPlugin, sFolder);
    // Takes the exit code and the report's text from the fail-fast row; only the thread's name
    // differs.
    two.RunTwoGames(ROWS[0]);
    printf("%d check%s failed\n", g_nFailures, g_nFailures == 1 ? "" : "s");
    // 0 when every check passed, 1 when one or more failed; 2 is kept for wrong arguments.
    return g_nFailures == 0 ? 0 : 1;
}
