/*
 * Turns a static text control into a link that opens a target when clicked. PreSubclassWindow
 * prepares the styles, the two fonts, the cursor and the tooltip; after that, mouse moves and a
 * timer maintain the hover flag, which selects the font and colour. Colour requests and clicks
 * arrive through OnChildNotify. A click runs OpenTarget, which tries ShellExecuteW and then the
 * command registered for .htm files, and its result either marks the link visited or leads to an
 * error message. Results above 32 count as success.
 */
#include "ui/controls/hyperlink.h"

#include "engine/engine.h"
#include "ui/controls/labels.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

namespace {
constexpr size_t kCommandBuffer = 520;

// The unnamed value of a key under HKEY_CLASSES_ROOT, read into a buffer of
// 260 bytes; false when the key or the value cannot be read.
bool ReadClassesRootDefault(const std::wstring& key, std::wstring& value)
{
    HKEY handle;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    // 260 bytes hold 130 wide characters. A longer value makes RegQueryValueExW report
    // ERROR_MORE_DATA, so it counts as unreadable and is not cut short.
    wchar_t buffer[260 / sizeof(wchar_t)] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG status = RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) return false;
    // A value stored without its terminator must not run past the buffer.
    value.assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
    return true;
}
}  // namespace

CHyperLink::~CHyperLink()
{
    // Only a cursor loaded by LoadDefaultHoverCursor is destroyed here; one passed to
    // SetHoverCursor stays the caller's.
    if (m_bOwnCursor && m_hCursor) DestroyCursor(m_hCursor);
}

void CHyperLink::SetTarget(const std::wstring& target)
{
    m_strTarget = target;
    if (!m_hWnd) return;
    FitToText();
    if (m_hToolTip) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = m_hWnd;
        // Window and id together name the tool, so both must match what PreSubclassWindow
        // registered, or the tooltip keeps its old text.
        tool.uId = 1;
        tool.lpszText = const_cast<wchar_t*>(m_strTarget.c_str());
        SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void CHyperLink::SetLinkColors(COLORREF normal, COLORREF visited, COLORREF hover)
{
    m_crNormal = normal;
    m_crVisited = visited;
    // The value -1 (0xFFFFFFFF) is no RGB colour, so it can stand for the system's highlight
    // colour.
    m_crHover = hover == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_HIGHLIGHT) : hover;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CHyperLink::MarkVisited(bool visited)
{
    m_bVisited = visited ? 1 : 0;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CHyperLink::SetHoverCursor(HCURSOR cursor)
{
    if (m_bOwnCursor && m_hCursor) DestroyCursor(m_hCursor);
    m_hCursor = cursor;
    m_bOwnCursor = false;
    // With null the member is empty by now, so the default cursor is really loaded;
    // LoadDefaultHoverCursor returns at once while any cursor is set.
    if (!cursor) LoadDefaultHoverCursor();
}

void CHyperLink::LoadDefaultHoverCursor()
{
    if (m_hCursor) return;
    m_hCursor = LoadDefaultHandCursor();
    m_bOwnCursor = m_hCursor != nullptr;
}

void CHyperLink::SelectFont(HFONT font)
{
    // The control uses the font without owning it, so a font selected here must live as long as
    // the window shows it.
    if (m_hWnd && font) SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// Mode 1 underlines the text at all times and -1 only while the pointer is over it; with any other
// value it stays plain. The hover code in WindowProc reads the same member.
void CHyperLink::SetUnderlineMode(int mode)
{
    if (mode == m_nUnderline) return;
    if (m_hWnd) {
        SelectFont(mode == 1 ? m_UnderlineFont : m_StdFont);
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    m_nUnderline = mode;
}

void CHyperLink::SetFitToText(bool fit)
{
    m_bAdjustToFit = fit ? 1 : 0;
    if (m_hWnd) FitToText();
}

void CHyperLink::FitToText()
{
    if (!m_bAdjustToFit || !m_hWnd) return;
    RECT w, c;
    GetWindowRect(m_hWnd, &w);
    GetClientRect(m_hWnd, &c);
    HWND parent = GetParent(m_hWnd);
    if (parent) {
        // SetWindowPos expects a child's position in its parent's client coordinates, while
        // GetWindowRect gives screen coordinates.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
        MapWindowPoints(m_hWnd, parent, reinterpret_cast<POINT*>(&c), 2);
    }
    int length = GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(m_hWnd, text.data(), length + 1)));
    SIZE size{};
    {
        classlib::CWindowDC dc(m_hWnd);
        // Measured in the underlined font, which has to exist by now; PreSubclassWindow therefore
        // creates the fonts before it calls this method.
        classlib::CSelectObject withFont(dc, m_UnderlineFont);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    // The text has to fit the client area, so the borders are added: a window 104 wide with a
    // client width of 100 and a text of 60 becomes 64 wide.
    size.cx += (w.right - w.left) - (c.right - c.left);
    size.cy += (w.bottom - w.top) - (c.bottom - c.top);
    LONG style = static_cast<LONG>(GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    if (style & SS_CENTERIMAGE) {
        // Vertically centred text keeps its middle: with a height of 40 and a text of 16, the top
        // moves down by 12 and the bottom up by 12. Otherwise the top edge stays. The width below
        // follows the same idea, keeping the centre, the right edge or the left edge according to
        // the alignment style.
        int shrink = ((w.bottom - w.top) - size.cy) / 2;
        w.top += shrink;
        w.bottom -= shrink;
    } else {
        w.bottom = w.top + size.cy;
    }
    if ((style & SS_TYPEMASK) == SS_CENTER) {
        int shrink = ((w.right - w.left) - size.cx) / 2;
        w.left += shrink;
        w.right -= shrink;
    } else if ((style & SS_TYPEMASK) == SS_RIGHT) {
        w.left = w.right - size.cx;
    } else {
        w.right = w.left + size.cx;
    }
    SetWindowPos(m_hWnd, nullptr, w.left, w.top, w.right - w.left, w.bottom - w.top, SWP_NOZORDER);
}

void CHyperLink::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control lets the mouse through to its parent and sends no
    // STN_CLICKED, so neither hover nor click would work.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | SS_NOTIFY);
    int length = GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(m_hWnd, text.data(), length + 1)));
    // Text and target stand in for each other. The target is filled first, so a control without
    // text can then show a target set earlier.
    if (m_strTarget.empty()) m_strTarget = text;
    if (text.empty()) SetWindowTextW(m_hWnd, m_strTarget.c_str());

    HFONT font = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONTW logFont{};
    // Both fonts are built from a description of the control's current font, so that font is
    // neither changed nor owned here.
    GetObjectW(font, sizeof logFont, &logFont);
    m_StdFont.Reset(CreateFontIndirectW(&logFont));
    logFont.lfUnderline = TRUE;
    m_UnderlineFont.Reset(CreateFontIndirectW(&logFont));

    FitToText();
    LoadDefaultHoverCursor();
    // A mode set before the window existed gives way to the default here.
    int mode = m_nUnderline;
    m_nUnderline = -1;
    if (mode != -1) {
        SelectFont(m_StdFont);
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }

    // The control owns this popup, so Windows destroys the tooltip together with it.
    m_hToolTip =
        CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (m_hToolTip) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = m_hWnd;
        tool.uId = 1;
        // FitToText has already run, so the tool covers the fitted client area and not the size
        // from before.
        GetClientRect(m_hWnd, &tool.rect);
        tool.lpszText = const_cast<wchar_t*>(m_strTarget.c_str());
        SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg)
{
    // The tool is registered without TTF_SUBCLASS, so the tooltip learns of mouse messages only
    // from this relay. Returning FALSE lets the message go on to its normal handling.
    if (m_hToolTip) SendMessageW(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return FALSE;
}

BOOL CHyperLink::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    KillTimer(m_hWnd, static_cast<UINT_PTR>(m_nTimerID));
    return ::DestroyWindow(m_hWnd);
}

bool CHyperLink::OnChildNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (msg == WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, m_bOverControl ? m_crHover : m_bVisited ? m_crVisited : m_crNormal);
        // Transparent text and a hollow brush leave the ground painted for WM_ERASEBKGND visible
        // behind the letters.
        SetBkMode(dc, TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
        return true;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
        OnClicked();
        return true;
    }
    return false;
}

void CHyperLink::OnClicked()
{
    m_bOverControl = 0;
    int result = OpenTarget(m_strTarget, SW_SHOW);
    // This works in both directions: a failed attempt also takes back the visited mark of an
    // earlier success.
    m_bVisited = result > 32;
    if (result > 32) {
        MarkVisited(true);
    } else {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowOpenError(result);
    }
}

LRESULT CHyperLink::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_SETCURSOR:
            if (m_hCursor) {
                // Returning TRUE ends the handling of WM_SETCURSOR; passed on, the message would
                // let the window class's cursor replace this one.
                SetCursor(m_hCursor);
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (!m_bOverControl) {
                m_bOverControl = 1;
                if (m_nUnderline == -1) SelectFont(m_UnderlineFont);
                InvalidateRect(m_hWnd, nullptr, TRUE);
                // No leave message is requested, so a check every 100 ms finds out when the
                // pointer has gone. The hover flag keeps further moves from restarting the timer.
                SetTimer(m_hWnd, static_cast<UINT_PTR>(m_nTimerID), 100, nullptr);
            }
            break;
        case WM_TIMER: {
            DWORD where = GetMessagePos();
            // The casts to short keep the sign. On a monitor to the left of the primary one, a low
            // word of 0xFFF6 means -10, not 65526.
            POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
            ScreenToClient(m_hWnd, &point);
            RECT client;
            GetClientRect(m_hWnd, &client);
            if (!PtInRect(&client, point)) {
                m_bOverControl = 0;
                KillTimer(m_hWnd, static_cast<UINT_PTR>(m_nTimerID));
                if (m_nUnderline != 1) SelectFont(m_StdFont);
                InvalidateRect(m_hWnd, nullptr, TRUE);
            }
            break;
        }
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(m_hWnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_3DFACE));
            return TRUE;
        }
        case WM_DESTROY:
            KillTimer(m_hWnd, static_cast<UINT_PTR>(m_nTimerID));
            break;
        default:
            break;
    }
    return Default(msg, wParam, lParam);
}

bool CHyperLink::BuildFallbackCommand(const std::wstring& commandTemplate, const std::wstring& target,
                                      std::wstring& out)
{
    // Everything from the placeholder on is dropped and the target is appended, so browser.exe
    // "%1" -new with page.htm ends in page.htm without -new. If there is no placeholder, cut is
    // npos and the whole template is kept.
    size_t cut = commandTemplate.find(L"\"%1\"");
    if (cut == std::wstring::npos) cut = commandTemplate.find(L"%1");
    std::wstring command = commandTemplate.substr(0, cut);
    command += L" ";
    command += target;
    // The buffer holds the terminator too: a command that would not fit is
    // refused whole rather than cut into a different one.
    if (command.size() >= kCommandBuffer) return false;
    out = command;
    return true;
}

int CHyperLink::OpenTarget(const std::wstring& target, int show)
{
    int result = static_cast<int>(
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, show)));
    // From here on each failure before the launch returns this first result, so the error text
    // tells why ShellExecuteW failed and not which fallback step did. Once WinExec is reached, its
    // own result counts.
    if (result > 32) return result;
    std::wstring progId, commandTemplate, command;
    if (!ReadClassesRootDefault(L".htm", progId)) return result;
    // The unnamed value of .htm names the class whose open command is read here, whatever kind of
    // target is being opened.
    if (!ReadClassesRootDefault(progId + L"\\shell\\open\\command", commandTemplate)) return result;
    if (!BuildFallbackCommand(commandTemplate, target, command)) return result;
    // WinExec takes only narrow strings. The first call just measures, and with a length of -1 the
    // count includes the terminator, so the vector needs no extra byte.
    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, command.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return result;
    std::vector<char> ansi(static_cast<size_t>(size));
    WideCharToMultiByte(CP_THREAD_ACP, 0, command.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    return static_cast<int>(WinExec(ansi.data(), static_cast<UINT>(show)));
}

std::wstring CHyperLink::OpenErrorText(int code)
{
    std::wstring text;
    switch (code) {
        case 0:
            text = L"The operating system is out\nof memory or resources.";
            break;
        case SE_ERR_FNF:
            text = L"The specified file was not found.";
            break;
        case SE_ERR_PNF:
            text = L"The specified path was not found.";
            break;
        case SE_ERR_ACCESSDENIED:
            text = L"The operating system denied\naccess to the specified file.";
            break;
        case SE_ERR_OOM:
            text = L"There was not enough memory to complete the operation.";
            break;
        case ERROR_BAD_FORMAT:
            text = L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
            break;
        case SE_ERR_SHARE:
            text = L"A sharing violation occurred. ";
            break;
        case SE_ERR_ASSOCINCOMPLETE:
            text = L"The filename association is\nincomplete or invalid.";
            break;
        case SE_ERR_DDETIMEOUT:
            text = L"The DDE transaction could not\nbe completed because the request timed out.";
            break;
        case SE_ERR_DDEFAIL:
            text = L"The DDE transaction failed.";
            break;
        case SE_ERR_DDEBUSY:
            text =
                L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
                L"processed.";
            break;
        case SE_ERR_NOASSOC:
            text = L"There is no application associated\nwith the given filename extension.";
            break;
        case SE_ERR_DLLNOTFOUND:
            text = L"The specified dynamic-link library was not found.";
            break;
        default: {
            // The fixed words take 26 characters and an int at most 11, so with the terminator 38
            // of the 64 are needed.
            wchar_t buffer[64];
            swprintf(buffer, 64, L"Unknown Error (%d) occurred.", code);
            text = buffer;
            break;
        }
    }
    return L"Unable to open hyperlink:\n\n" + text;
}

void CHyperLink::ShowOpenError(int code)
{
    std::wstring text = OpenErrorText(code);
    // The message box is modal, so ShowPrompt gets the same text only after the user has closed
    // it. A null title makes Windows show its default error title.
    MessageBoxW(m_hWnd, text.c_str(), nullptr, MB_ICONEXCLAMATION | MB_OK);
    ShowPrompt(PROMPT_OK_ONLY, text);
}
