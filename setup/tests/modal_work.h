// Work for a window test to do on a dialog's own thread while the dialog's
// modal loop runs: one step every 150 ms from a thread timer, in order.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace modal_work {

inline std::vector<std::function<void()>> g_work;
inline size_t g_next = 0;
inline UINT_PTR g_timer = 0;

inline void Stop()
{
    if (g_timer) KillTimer(nullptr, g_timer);
    g_timer = 0;
}

inline void CALLBACK Run(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_next >= g_work.size()) return Stop();
    g_work[g_next++]();
}

inline void Start(std::vector<std::function<void()>> work)
{
    Stop();
    g_work = std::move(work);
    g_next = 0;
    g_timer = SetTimer(nullptr, 0, 150, &Run);
}

// Drops what is left, for the next test.
inline void Clear()
{
    Stop();
    g_work.clear();
}

}  // namespace modal_work
