// Test driver: starts a program, answers the prompt boxes it (or anything
// else on the desktop) opens by clicking their buttons, records each prompt,
// and ends with the program's exit code.
//
//   drive.exe [--answers ok,cancel,force,...] [--log FILE] [--hold-mutex NAME]
//             [--spawn COMMAND]... [--timeout SECONDS] [--steps FILE] [--shots FOLDER]
//             [--token limited] --command-file FILE
//
// The driven command line is the UTF-8 content of FILE, used exactly as
// written (the way a user would type it).
//
// Each prompt takes the next answer; a prompt without an answer left is
// cancelled and recorded as unexpected. Programs started with --spawn are
// recorded as ended or still running, and then ended, when the driven
// program has ended. "--token limited" starts the driven program with the
// limited token linked to the driver's own, as Windows starts a program of an
// administrator who has not confirmed its elevation.
//
// A steps file (UTF-8, one step a line) works the pages as a user would; each
// step waits until the control it names is visible on a window of the driven
// program (prompt boxes aside):
//   wait ID | gone ID | shown ID | click ID | mouse ID [X DY] | drag ID X DY DX DDY | text ID VALUE
//   | type ID VALUE | key ID enter|escape | read ID | shot NAME | look ID X DY | place ID | corner ID N
//   | style ID | edge ID X Y | sysclose ID | front ID | answer ok|cancel|force
// "click" posts BM_CLICK (button-down and -up to a label) to the control;
// "mouse" puts the cursor on the control's middle (or X pixels from its left
// edge and DY from its middle height) and clicks through the mouse input
// queue, as a user's hand does; "drag" presses there, moves the cursor by
// DX, DDY through the same queue and lets go. "type" clicks into the field and
// types through the keyboard input queue, so the keys pass the page's own
// message filtering; "key" presses one key the
// same way on the window that holds the control. "shot" saves the screen as
// FOLDER\NAME.bmp; every prompt is saved as prompt-N.bmp before it is answered.
// "look" records the colour on the screen at X pixels from the control's left
// edge and DY from its middle height: what a user sees of an owner-drawn
// control's state (its check mark, its face), which no message can ask;
// "shown" records, without waiting, whether the control is visible; "edge"
// records as "look" does the colour X, Y pixels from the top-left corner of
// the window that holds the control (negative: around it). "sysclose" sends
// the window that owns the page the close command, as the taskbar does.
// "place" records the control's rectangle in its parent's client area (a
// hidden control of a visible page too), and the parent's window rectangle
// on the screen. "style" records the colour key and layered flags of the
// window that holds the control, and whether it stays on top.
// "front" makes the window that holds the control the foreground window and
// records whether the held prompt box and its background are still above it
// in the desktop's order of windows.
// "corner" records how many colours the screen shows in the N x N square
// four pixels inside the bottom-right corner of the client area of the
// window that holds the control: one where the page shows its plain
// picture, more where something (a size grip) is drawn on it.
//
// The answer "hold" leaves its prompt open: the steps go on under it (a user
// reaching past the prompt for the page), until "answer" clicks the held
// prompt's button.
#include <windows.h>

#include "classlib/gdi.h"
#include "res/resource_ids.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The driver's own exit codes; otherwise it ends with the driven program's.
constexpr int kExitBadArguments = 98;
constexpr int kExitNotStarted = 97;
constexpr int kExitNoExitCode = 96;
constexpr int kExitTimedOut = 95;

std::vector<std::wstring> g_answers;
size_t g_next = 0;
std::wstring g_log;
std::set<HWND> g_seen;
HWND g_held = nullptr;
std::wstring g_shots;
int g_promptShots = 0;
DWORD g_childPid = 0;

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

void Log(const std::wstring& line)
{
    if (g_log.empty()) return;
    HANDLE h =
        CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    std::string bytes = Utf8(line + L"\n");
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::wstring ControlText(HWND dialog, int id)
{
    wchar_t text[4096] = {};
    GetDlgItemTextW(dialog, id, text, 4096);
    std::wstring out;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\n')
            out += L"\\n";
        else if (*p == L'\t')
            out += L"\\t";
        else if (*p != L'\r')
            out += *p;
    }
    return out;
}

bool Visible(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
}

BOOL CALLBACK FindUnpainted(HWND hwnd, LPARAM param)
{
    if (IsWindowVisible(hwnd) && GetUpdateRect(hwnd, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindUnpaintedWindow(HWND hwnd, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != g_childPid || !IsWindowVisible(hwnd)) return TRUE;
    FindUnpainted(hwnd, param);
    if (!*reinterpret_cast<bool*>(param)) EnumChildWindows(hwnd, &FindUnpainted, param);
    return *reinterpret_cast<bool*>(param) ? FALSE : TRUE;
}

// A shot shows what the program has painted: it waits (a few seconds at
// most) until no window of the program has a part still to paint.
void WaitForPaint()
{
    for (int round = 0; round < 60; ++round) {
        bool pending = false;
        EnumWindows(&FindUnpaintedWindow, reinterpret_cast<LPARAM>(&pending));
        if (!pending) return;
        Sleep(50);
    }
}

void SaveScreen(const std::wstring& name)
{
    if (g_shots.empty()) return;
    WaitForPaint();
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    classlib::CScreenDC screen;
    classlib::CMemoryDC memory(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    classlib::CBitmapHandle bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    classlib::CSelectObject intoBitmap(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) & ~3u);
    DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageSize;
    HANDLE out = CreateFileW((g_shots + L"\\" + name + L".bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(out, &file, sizeof file, &written, nullptr);
        WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
        WriteFile(out, bits, imageSize, &written, nullptr);
        CloseHandle(out);
    }
}

// The program's prompt boxes are known by their text and title labels.
bool IsPromptBox(HWND hwnd)
{
    return GetDlgItem(hwnd, IDC_PROMPT_TEXT) && GetDlgItem(hwnd, IDC_PROMPT_TITLE);
}

void ClickAnswer(HWND prompt, const std::wstring& answer)
{
    int id = answer == L"ok" ? IDOK : answer == L"force" ? IDC_PROMPT_FORCE_CLOSE : IDCANCEL;
    PostMessageW(GetDlgItem(prompt, id), BM_CLICK, 0, 0);
}

BOOL CALLBACK Answer(HWND hwnd, LPARAM)
{
    if (!IsPromptBox(hwnd) || !IsWindowVisible(hwnd)) return TRUE;
    if (g_seen.count(hwnd)) return TRUE;
    g_seen.insert(hwnd);
    if (!g_shots.empty()) {
        Sleep(400);  // let the box and its background paint
        SaveScreen(L"prompt-" + std::to_wstring(++g_promptShots));
    }
    std::wstring buttons;
    if (Visible(hwnd, IDOK)) buttons += ControlText(hwnd, IDOK);
    if (Visible(hwnd, IDC_PROMPT_FORCE_CLOSE)) buttons += L"|" + ControlText(hwnd, IDC_PROMPT_FORCE_CLOSE);
    if (Visible(hwnd, IDCANCEL)) buttons += L"|" + ControlText(hwnd, IDCANCEL);
    std::wstring answer = g_next < g_answers.size() ? g_answers[g_next++] : L"unexpected";
    Log(L"PROMPT\t" + ControlText(hwnd, IDC_PROMPT_TITLE) + L"\t" + ControlText(hwnd, IDC_PROMPT_TEXT) +
        L"\t" + buttons + L"\t" + answer);
    if (answer == L"hold") {
        g_held = hwnd;
        return TRUE;
    }
    ClickAnswer(hwnd, answer);
    return TRUE;
}

struct Step {
    std::wstring verb;
    int id = 0;
    std::wstring value;
};
std::vector<Step> g_steps;
size_t g_step = 0;

struct Found {
    int id;
    HWND control = nullptr;
    bool hiddenToo = false;  // a hidden control of a visible page counts
};

BOOL CALLBACK FindControl(HWND hwnd, LPARAM param)
{
    auto* found = reinterpret_cast<Found*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != g_childPid || !IsWindowVisible(hwnd)) return TRUE;
    if (IsPromptBox(hwnd)) return TRUE;
    HWND control = GetDlgItem(hwnd, found->id);
    if (control && (found->hiddenToo || IsWindowVisible(control))) {
        found->control = control;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindPrompt(HWND hwnd, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == g_childPid && hwnd != g_held && IsWindowVisible(hwnd) && IsPromptBox(hwnd)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

// A prompt that is not held open.
bool PromptVisible()
{
    bool found = false;
    EnumWindows(&FindPrompt, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND VisibleControl(int id, bool hiddenToo = false)
{
    Found found{id};
    found.hiddenToo = hiddenToo;
    EnumWindows(&FindControl, reinterpret_cast<LPARAM>(&found));
    return found.control;
}

void TypeText(HWND edit, const std::wstring& text)
{
    HWND top = GetAncestor(edit, GA_ROOT);
    SetForegroundWindow(top);
    PostMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Sleep(300);
    for (wchar_t c : text) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = c;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        Sleep(20);
    }
}

// The screen point X pixels from the control's left edge and DY from its
// middle height.
POINT SpotOf(HWND control, int x, int dy)
{
    RECT r;
    GetWindowRect(control, &r);
    return {r.left + x, r.top + (r.bottom - r.top) / 2 + dy};
}

// Whole numbers of a step's value.
std::vector<int> Numbers(const std::wstring& value)
{
    std::vector<int> numbers;
    for (size_t start = 0; start < value.size();) {
        size_t space = value.find(L' ', start);
        if (space == std::wstring::npos) space = value.size();
        if (space > start) numbers.push_back(_wtoi(value.substr(start, space - start).c_str()));
        start = space + 1;
    }
    return numbers;
}

void MouseButton(DWORD flag)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flag;
    SendInput(1, &input, sizeof input);
}

void MouseTo(POINT p)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(p.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(p.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

void PressKey(HWND control, WORD key)
{
    if (!key) return;
    SetForegroundWindow(GetAncestor(control, GA_ROOT));
    Sleep(300);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    Sleep(700);  // time for what the key does
}

// Whether the window lies above the other one in the desktop's order.
bool IsAbove(HWND window, HWND other)
{
    for (HWND w = GetWindow(other, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == window) return true;
    return false;
}

// Carries out the next step when its control is there; true when it was done.
bool RunStep()
{
    if (g_step >= g_steps.size()) return false;
    const Step& step = g_steps[g_step];
    // A user answers the prompt in front first.
    if (PromptVisible()) return false;
    if (step.verb == L"shot") {
        Sleep(500);
        SaveScreen(step.value);
    } else if (step.verb == L"answer") {
        if (!g_held) return false;
        ClickAnswer(g_held, step.value);
        g_held = nullptr;
        Sleep(700);  // time for the page to take over again
    } else if (step.verb == L"shown") {
        Sleep(300);
        Log(L"SHOWN\t" + std::to_wstring(step.id) + L"\t" + (VisibleControl(step.id) ? L"1" : L"0"));
    } else if (step.verb == L"gone") {
        if (VisibleControl(step.id)) return false;
    } else if (step.verb == L"prompts") {
        // A click that opens a prompt is posted: the next step waits until
        // the prompt has come and gone, so it cannot reach the page while
        // the click is still on its way.
        if (g_seen.size() < static_cast<size_t>(step.id)) return false;
    } else {
        // A page's hidden template controls have a place too.
        HWND control = VisibleControl(step.id, step.verb == L"place");
        if (!control) return false;
        if (step.verb == L"click") {
            Sleep(150);
            wchar_t kind[32] = {};
            GetClassNameW(control, kind, 32);
            if (lstrcmpiW(kind, L"Static") == 0) {
                // A label that notifies its page reacts to the mouse, not to BM_CLICK.
                PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            } else {
                PostMessageW(control, BM_CLICK, 0, 0);
            }
            Sleep(700);  // time for what the click opens to come up
        } else if (step.verb == L"mouse") {
            // Through the input queue, so the page's mouse filtering sees it.
            Sleep(150);
            RECT r;
            GetWindowRect(control, &r);
            std::vector<int> at = Numbers(step.value);
            POINT p = at.size() >= 2 ? SpotOf(control, at[0], at[1])
                                     : POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            SetCursorPos(p.x, p.y);
            MouseButton(MOUSEEVENTF_LEFTDOWN);
            MouseButton(MOUSEEVENTF_LEFTUP);
            Sleep(700);
        } else if (step.verb == L"drag") {
            std::vector<int> at = Numbers(step.value);
            if (at.size() < 4) return false;
            Sleep(150);
            POINT from = SpotOf(control, at[0], at[1]);
            SetCursorPos(from.x, from.y);
            Sleep(100);
            MouseButton(MOUSEEVENTF_LEFTDOWN);
            Sleep(200);
            for (int i = 1; i <= 10; ++i) {
                MouseTo({from.x + at[2] * i / 10, from.y + at[3] * i / 10});
                Sleep(50);
            }
            Sleep(200);
            MouseButton(MOUSEEVENTF_LEFTUP);
            Sleep(700);
        } else if (step.verb == L"text") {
            SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.value.c_str()));
        } else if (step.verb == L"type") {
            TypeText(control, step.value);
        } else if (step.verb == L"key") {
            PressKey(control, step.value == L"enter" ? VK_RETURN : step.value == L"escape" ? VK_ESCAPE : 0);
        } else if (step.verb == L"look") {
            Sleep(500);  // let the control repaint, as for a shot
            int x = _wtoi(step.value.c_str());
            size_t space = step.value.find(L' ');
            int dy = space == std::wstring::npos ? 0 : _wtoi(step.value.c_str() + space + 1);
            RECT r;
            GetWindowRect(control, &r);
            COLORREF c = GetPixel(classlib::CScreenDC(), r.left + x, r.top + (r.bottom - r.top) / 2 + dy);
            Log(L"LOOK\t" + std::to_wstring(step.id) + L"\t" + std::to_wstring(GetRValue(c)) + L"," +
                std::to_wstring(GetGValue(c)) + L"," + std::to_wstring(GetBValue(c)));
        } else if (step.verb == L"edge") {
            // Around the page: its background window's margin.
            Sleep(500);
            std::vector<int> at = Numbers(step.value);
            if (at.size() < 2) return false;
            RECT page;
            GetWindowRect(GetAncestor(control, GA_ROOT), &page);
            COLORREF c = GetPixel(classlib::CScreenDC(), page.left + at[0], page.top + at[1]);
            Log(L"LOOK\t" + std::to_wstring(step.id) + L"\t" + std::to_wstring(GetRValue(c)) + L"," +
                std::to_wstring(GetGValue(c)) + L"," + std::to_wstring(GetBValue(c)));
        } else if (step.verb == L"front") {
            if (!g_held) return false;
            HWND page = GetAncestor(control, GA_ROOT);
            SetForegroundWindow(page);
            Sleep(700);
            HWND background = GetWindow(g_held, GW_OWNER);
            bool above = IsAbove(g_held, page) && (!background || IsAbove(background, page));
            Log(L"FRONT\t" + std::to_wstring(step.id) + L"\t" + (above ? L"1" : L"0"));
        } else if (step.verb == L"sysclose") {
            // What the taskbar's Close does to the window behind the page.
            PostMessageW(GetWindow(GetAncestor(control, GA_ROOT), GW_OWNER), WM_SYSCOMMAND, SC_CLOSE, 0);
            Sleep(700);
        } else if (step.verb == L"place") {
            RECT r;
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
            RECT page;
            GetWindowRect(GetParent(control), &page);
            auto text = [](const RECT& q) {
                return std::to_wstring(q.left) + L"," + std::to_wstring(q.top) + L"," +
                       std::to_wstring(q.right) + L"," + std::to_wstring(q.bottom);
            };
            Log(L"PLACE\t" + std::to_wstring(step.id) + L"\t" + text(r) + L"\t" + text(page));
        } else if (step.verb == L"style") {
            HWND page = GetParent(control);
            COLORREF key = 0;
            BYTE alpha = 0;
            DWORD flags = 0;
            if (!GetLayeredWindowAttributes(page, &key, &alpha, &flags)) key = 0, flags = 0;
            bool topmost = (GetWindowLongW(page, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            Log(L"STYLE\t" + std::to_wstring(step.id) + L"\t" + std::to_wstring(GetRValue(key)) + L"," +
                std::to_wstring(GetGValue(key)) + L"," + std::to_wstring(GetBValue(key)) + L"\t" +
                std::to_wstring(flags) + L"\t" + (topmost ? L"topmost" : L"-"));
        } else if (step.verb == L"corner") {
            Sleep(500);
            int n = _wtoi(step.value.c_str());
            HWND page = GetParent(control);
            RECT client;
            GetClientRect(page, &client);
            POINT corner{client.right - 4, client.bottom - 4};
            ClientToScreen(page, &corner);
            std::set<COLORREF> colours;
            classlib::CScreenDC screen;
            for (int y = corner.y - n; y < corner.y; ++y)
                for (int x = corner.x - n; x < corner.x; ++x) colours.insert(GetPixel(screen, x, y));
            Log(L"CORNER\t" + std::to_wstring(step.id) + L"\t" + std::to_wstring(colours.size()));
        } else if (step.verb == L"read") {
            wchar_t text[1024] = {};
            wchar_t kind[32] = {};
            GetClassNameW(control, kind, 32);
            if (lstrcmpiW(kind, L"Edit") == 0) {
                // Asked of the control itself: an edit of another process
                // keeps its text where GetWindowText does not look.
                DWORD_PTR ignored = 0;
                SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                                    SMTO_ABORTIFHUNG, 5000, &ignored);
            } else {
                // Any other control's text the system keeps, and answers
                // also while the page's thread is busy (the copy page holds
                // its full bar in sight for a moment before it ends).
                GetWindowTextW(control, text, 1024);
            }
            Log(L"READ\t" + std::to_wstring(step.id) + L"\t" + text);
        }
    }
    Log(L"STEP\t" + step.verb + L" " + std::to_wstring(step.id) + L" " + step.value);
    ++g_step;
    return true;
}

std::wstring ReadCommandFile(const std::wstring& path);

void ReadSteps(const std::wstring& path)
{
    std::wstring text = ReadCommandFile(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
        if (line.empty()) continue;
        Step step;
        size_t space = line.find(L' ');
        step.verb = line.substr(0, space);
        std::wstring rest = space == std::wstring::npos ? L"" : line.substr(space + 1);
        if (step.verb == L"shot" || step.verb == L"answer") {
            step.value = rest;
        } else {
            size_t second = rest.find(L' ');
            step.id = _wtoi(rest.substr(0, second).c_str());
            if (second != std::wstring::npos) step.value = rest.substr(second + 1);
        }
        g_steps.push_back(step);
    }
}

std::wstring ReadCommandFile(const std::wstring& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    CloseHandle(file);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

// The limited token linked to this process's elevated one, or none.
HANDLE LimitedToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    BOOL ok = GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size);
    CloseHandle(own);
    return ok ? linked.LinkedToken : nullptr;
}

HANDLE Start(const std::wstring& commandLine, DWORD* pid = nullptr, HANDLE token = nullptr)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    BOOL started = token ? CreateProcessAsUserW(token, nullptr, buffer.data(), nullptr, nullptr, FALSE, 0,
                                                nullptr, nullptr, &startup, &process)
                         : CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    if (!started) return nullptr;
    CloseHandle(process.hThread);
    if (pid) *pid = process.dwProcessId;
    return process.hProcess;
}

}  // namespace

int wmain()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> spawn;
    std::wstring mutexName;
    std::wstring commandFile;
    DWORD timeout = 120;
    bool limited = false;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (i + 1 >= argc) return kExitBadArguments;
        std::wstring value = argv[++i];
        if (arg == L"--answers") {
            for (size_t start = 0; start <= value.size();) {
                size_t comma = value.find(L',', start);
                if (comma == std::wstring::npos) comma = value.size();
                if (comma > start) g_answers.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        } else if (arg == L"--log")
            g_log = value;
        else if (arg == L"--hold-mutex")
            mutexName = value;
        else if (arg == L"--spawn")
            spawn.push_back(value);
        else if (arg == L"--timeout")
            timeout = static_cast<DWORD>(_wtoi(value.c_str()));
        else if (arg == L"--command-file")
            commandFile = value;
        else if (arg == L"--steps")
            ReadSteps(value);
        else if (arg == L"--shots")
            g_shots = value;
        else if (arg == L"--token" && value == L"limited")
            limited = true;
        else
            return kExitBadArguments;
    }
    std::wstring commandLine = ReadCommandFile(commandFile);
    if (commandLine.empty()) return kExitBadArguments;

    HANDLE held = mutexName.empty() ? nullptr : CreateMutexW(nullptr, TRUE, mutexName.c_str());
    std::vector<std::pair<std::wstring, HANDLE>> spawned;
    for (const std::wstring& command : spawn)
        if (HANDLE h = Start(command)) spawned.emplace_back(command, h);
    if (!spawned.empty()) Sleep(500);

    HANDLE token = limited ? LimitedToken() : nullptr;
    if (limited && !token) return kExitNotStarted;
    HANDLE child = Start(commandLine, &g_childPid, token);
    if (token) CloseHandle(token);
    if (!child) return kExitNotStarted;
    DWORD waited = 0;
    int code = kExitNoExitCode;
    for (;;) {
        EnumWindows(&Answer, 0);
        while (RunStep()) EnumWindows(&Answer, 0);
        if (WaitForSingleObject(child, 100) == WAIT_OBJECT_0) {
            DWORD exit = 0;
            GetExitCodeProcess(child, &exit);
            code = static_cast<int>(exit);
            break;
        }
        waited += 100;
        if (waited > timeout * 1000) {
            Log(L"TIMEOUT");
            TerminateProcess(child, kExitTimedOut);
            code = kExitTimedOut;
            break;
        }
    }
    CloseHandle(child);
    if (g_step < g_steps.size()) Log(L"STEPS-LEFT\t" + std::to_wstring(g_steps.size() - g_step));
    for (auto& [command, h] : spawned) {
        bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
        Log(L"SPAWNED\t" + command + L"\t" + (ended ? L"ended" : L"running"));
        TerminateProcess(h, 0);
        CloseHandle(h);
    }
    if (held) CloseHandle(held);
    return code;
}
