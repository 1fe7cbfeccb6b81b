// The box's own cost by the thread that shows it: with the game's window open on the main thread,
// the time from MessageBoxA to the box's activation, shown from the main thread (as a filter on the
// game's thread does), from a new thread that never made a window, and from a new thread that made
// one hidden window and destroyed it beforehand (as the plugin's report thread does once the game's
// window exists). Each box is closed as soon as it is activated.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "bench/BenchHost.h"
#include "bench/Benchmarks.h"

namespace {

constexpr int ROUNDS = 15;
constexpr DWORD SETTLE_MS = 100;   // between a thread's preparation and its box

enum BoxThread { MAIN_THREAD, FRESH_THREAD, PREPARED_THREAD, BOX_THREADS };
const char* const BOX_THREAD_NAMES[] = { "the game's thread", "a thread without a window",
                                         "a thread that made one and destroyed it" };

LARGE_INTEGER g_start;
double g_dActivatedMs;

double MsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

LRESULT CALLBACK NoteActivation(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_ACTIVATE && g_dActivatedMs == 0) {
        g_dActivatedMs = MsSince(g_start);
        PostMessageA(reinterpret_cast<HWND>(wParam), WM_CLOSE, 0, 0);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// One box on this thread; the time to its activation in ms, 0 when it was not activated.
double TimeOneBox()
{
    const HHOOK hHook = SetWindowsHookExA(WH_CBT, NoteActivation, nullptr, GetCurrentThreadId());
    g_dActivatedMs = 0;
    QueryPerformanceCounter(&g_start);
    MessageBoxA(nullptr, "The box's text,\nin two lines.", "Crash Information", MB_OK);
    UnhookWindowsHookEx(hHook);
    return g_dActivatedMs;
}

DWORD WINAPI BoxOnNewThread(LPVOID pThread)
{
    if (*static_cast<const BoxThread*>(pThread) == PREPARED_THREAD) {
        const HWND hWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (hWindow != nullptr)
            DestroyWindow(hWindow);
    }
    Sleep(SETTLE_MS);
    return static_cast<DWORD>(TimeOneBox() * 1000);
}

double TimeBox(BoxThread thread)
{
    if (thread == MAIN_THREAD)
        return TimeOneBox();
    HANDLE hThread = CreateThread(nullptr, 0, BoxOnNewThread, &thread, 0, nullptr);
    DWORD dwMicroseconds = 0;
    // The game's thread goes on taking its window's messages meanwhile.
    while (hThread != nullptr && MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        RunGamePass();
    if (hThread != nullptr) {
        GetExitCodeThread(hThread, &dwMicroseconds);
        CloseHandle(hThread);
    }
    return dwMicroseconds / 1000.0;
}

} // namespace

int RunBoxBench()
{
    if (!OpenGameWindow()) {
        printf("box bench: the game's window could not be made\n");
        return 3;
    }
    for (int i = 0; i < 10; ++i) {
        RunGamePass();
        Sleep(GAME_PASS_MS);
    }
    double adMs[BOX_THREADS][ROUNDS];
    for (int nRound = 0; nRound < ROUNDS; ++nRound)
        for (int k = 0; k < BOX_THREADS; ++k)
            adMs[k][nRound] = TimeBox(static_cast<BoxThread>(k));
    printf("the box from MessageBoxA to its activation, the game's window open on the main thread, %d boxes each:\n",
           ROUNDS);
    for (int k = 0; k < BOX_THREADS; ++k) {
        std::sort(adMs[k], adMs[k] + ROUNDS);
        printf("  %-42s median %6.2f ms   min %6.2f   max %6.2f\n", BOX_THREAD_NAMES[k], adMs[k][ROUNDS / 2],
               adMs[k][0], adMs[k][ROUNDS - 1]);
    }
    return 0;
}
