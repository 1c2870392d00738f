// The program's private window messages, with the values the program and its
// test traces know them by. Each is sent or posted to a window of the program
// only; none crosses to another process.
#pragma once

#include <windows.h>

// ---- install worker -> copy page (posted; wParam and lParam 0) ----
constexpr UINT WM_INSTALL_BEGIN = 1124;       // the worker started its run
constexpr UINT WM_INSTALL_DONE = 1125;        // every step done
constexpr UINT WM_INSTALL_FAILED = 1126;      // a step failed: the run ends here
constexpr UINT WM_INSTALL_STEP_BEGIN = 1127;  // a step starts
constexpr UINT WM_INSTALL_STEP_END = 1128;    // a step ended (the bar moves on)

// ---- copy page -> install worker thread (posted to the thread) ----
// lParam: the page's window, which takes the worker's messages.
constexpr UINT WM_INSTALL_START = 1224;

// ---- to the copy page's progress bar ----
constexpr UINT WM_PROGRESS_CYCLE = 1225;    // the bar turns to a cycle of three steps
constexpr UINT WM_PROGRESS_ADVANCE = 1226;  // the bar moves one step

// ---- a prompt over a page (posted around the prompt's modal loop) ----
// While a prompt is open the page takes no drags and no clicks on its bar.
constexpr UINT WM_PROMPT_OPENED = 1227;
constexpr UINT WM_PROMPT_CLOSED = 1228;

// ---- progress bar -> its parent ----
// Sent (never posted) on every SetPos, after the bar has stored the new
// position and before the native control has it. wParam and lParam are 0.
constexpr UINT WM_PROGRESS_POS_CHANGED = WM_USER + 300;  // 1324

// ---- page or prompt -> its PNG background window (sent) ----
// wParam is the image id to draw, or one of the SKIN_ commands below.
constexpr UINT WM_SET_SKIN = 1424;
constexpr WPARAM SKIN_RESIZE = 1427;     // lParam: MAKELPARAM(width, height) of the image
constexpr WPARAM SKIN_SET_OWNER = 1428;  // lParam: the window that the background's close goes to
