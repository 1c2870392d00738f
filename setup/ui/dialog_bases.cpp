/*
 * Turns window messages into the look and behaviour of skinned dialogs. The page classes handle
 * their own cases in OnMessage and pass the rest up from CXResizingDialog through CArcBitmapDialog
 * to CBitmapDialog. OnCtlColor is virtual, so erasing and control colouring in the base pick up
 * the brush of the derived page. A colour-keyed page takes a background window along: WM_SIZE and
 * WM_MOVE on the page become a resize message and a move of that window. Prompt messages either
 * disable a page or mark it covered, depending on its class. The CVrDialog classes stand apart and
 * paint a rounded body themselves.
 */
#include "ui/dialog_bases.h"

#include "classlib/gdi.h"
#include "engine/setup_state.h"
#include "ui/skin.h"

#include <cwchar>
#include <cwctype>

namespace {

// Where the last page move put the background; one for the whole program,
// on the user-interface thread.
POINT g_lastApplied{0, 0};

bool IsCtlColor(UINT msg)
{
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
}

INT_PTR Answer(HWND hwnd, LRESULT result)
{
    // A dialog procedure returns whether it handled the message; the message's real result has to
    // be left in DWLP_MSGRESULT.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// Centred on its owner when that is shown, else on the desktop.
void CenterOnOwner(HWND hwnd)
{
    HWND owner = GetWindow(hwnd, GW_OWNER);
    RECT outer, rect;
    GetWindowRect(owner && IsWindowVisible(owner) ? owner : GetDesktopWindow(), &outer);
    GetWindowRect(hwnd, &rect);
    SetWindowPos(hwnd, nullptr, outer.left + ((outer.right - outer.left) - (rect.right - rect.left)) / 2,
                 outer.top + ((outer.bottom - outer.top) - (rect.bottom - rect.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// What both skinned families do first: no caption, centred, no menu.
void StripCaptionAndCentre(HWND hwnd)
{
    SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) & ~WS_CAPTION);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    CenterOnOwner(hwnd);
    SetMenu(hwnd, nullptr);
}

// A bitmap resource stretched with halftone smoothing to width x height, in
// the format of the reference DC; nullptr when it does not load or has no
// pixels.
HBITMAP LoadStretchedResourceBitmap(UINT id, HDC reference, int width, int height)
{
    classlib::CBitmapHandle loaded(static_cast<HBITMAP>(
        LoadImageW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    BITMAP info{};
    if (!loaded || !GetObjectW(loaded, sizeof info, &info) || info.bmWidth < 1 || info.bmHeight < 1 ||
        width < 1 || height < 1)
        return nullptr;
    // Made compatible with the reference DC, as a fresh memory DC holds a monochrome bitmap. The
    // block below ends the selections before the bitmap is handed to the caller, who then owns it.
    classlib::CBitmapHandle stretched(CreateCompatibleBitmap(reference, width, height));
    {
        classlib::CMemoryDC source(reference), target(reference);
        classlib::CSelectObject fromLoaded(source, loaded), intoStretched(target, stretched);
        SetStretchBltMode(target, HALFTONE);
        SetBrushOrgEx(target, 0, 0, nullptr);
        StretchBlt(target, 0, 0, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    }
    return stretched.Release();
}

}  // namespace

// ---- CBitmapDialog ----

BOOL CBitmapDialog::SetBitmap(UINT id, int drawMode)
{
    m_nDrawMode = drawMode;
    // Id and mode are kept even when loading fails. The stretch mode needs the id later, as it
    // loads the resource anew on each erase.
    m_nBitmapId = static_cast<int>(id);
    return m_bitmap.LoadFromResource(id);
}

HBRUSH CBitmapDialog::DefaultCtlColor(UINT msg, HDC dc, HWND control)
{
    LRESULT brush = 0;
    if (classlib::CWnd::ReflectChildNotify(msg, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(control), &brush))
        return reinterpret_cast<HBRUSH>(brush);
    return nullptr;
}

bool CBitmapDialog::ShowsBitmapBehind(UINT msg, HWND control) const
{
    if (!m_bitmap.HasPixels()) return false;
    if (msg == WM_CTLCOLORBTN) return true;
    if (msg != WM_CTLCOLORSTATIC) return false;
    // A trackbar also asks for its colour with WM_CTLCOLORSTATIC, so the class name has to tell it
    // from a real static.
    wchar_t name[256] = {};
    GetClassNameW(control, name, 255);
    return _wcsicmp(name, L"msctls_trackbar32") != 0;
}

HBRUSH CBitmapDialog::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (ShowsBitmapBehind(msg, control)) {
        SetBkMode(dc, TRANSPARENT);
        // m_brush starts as the null brush, so the control leaves the erased bitmap showing;
        // CArcBitmapDialog puts its key brush there instead.
        return m_brush;
    }
    return DefaultCtlColor(msg, dc, control);
}

HBRUSH StaticInSetupColour(HDC dc)
{
    SetTextColor(dc, SetupState.textColor);
    SetBkMode(dc, TRANSPARENT);
    // The null brush erases nothing: a text changed later is drawn over the old one unless the
    // page has the area below repainted.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CBitmapDialog::OnEraseBkgnd(HDC dc)
{
    if (!m_bitmap.HasPixels()) return FALSE;
    RECT client;
    GetClientRect(m_hWnd, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    if (m_nDrawMode == BITMAP_STRETCH) {
        // Drawn from the resource again, smoothed by halftone stretching.
        classlib::CBitmapHandle stretched(
            LoadStretchedResourceBitmap(static_cast<UINT>(m_nBitmapId), dc, width, height));
        if (stretched) {
            classlib::CMemoryDC source(dc);
            classlib::CSelectObject fromStretched(source, stretched);
            BitBlt(dc, client.left, client.top, width, height, source, 0, 0, SRCCOPY);
        }
        return TRUE;
    }
    int w = m_bitmap.GetImageWidth(), h = m_bitmap.GetImageHeight();
    if (m_nDrawMode == BITMAP_CENTER) {
        DefaultErase(dc);
        m_bitmap.DrawAt(dc, (width - w) / 2, (height - h) / 2);
        return TRUE;
    }
    // Modes other than stretch and centre tile. An image 100 wide in 250 pixels is drawn at 0, 100
    // and 200, the last one cut off. Its size has to be above zero, or the loops would not
    // advance.
    for (int y = 0; y < height; y += h)
        for (int x = 0; x < width; x += w) m_bitmap.DrawAt(dc, x, y);
    return TRUE;
}

void CBitmapDialog::DefaultErase(HDC dc)
{
    // What the dialog's default erasing does: the WM_CTLCOLORDLG brush,
    // else the face colour. Asked here directly, as the dialog's default
    // would call back into this procedure.
    HBRUSH brush = OnCtlColor(WM_CTLCOLORDLG, dc, m_hWnd);
    if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
    RECT client;
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, brush);
}

bool CBitmapDialog::RealizeBitmapPalette(bool background)
{
    UINT mapped;
    {
        classlib::CClientDC dc(m_hWnd);
        HPALETTE previous = SelectPalette(dc, *m_bitmap.GetPalette(), background ? TRUE : FALSE);
        mapped = RealizePalette(dc);
        SelectPalette(dc, previous, TRUE);
    }
    // RealizePalette returns how many entries changed; above zero, the pixels on screen may no
    // longer match. GDI_ERROR is a large unsigned value and would pass the second test alone.
    if (mapped != GDI_ERROR && mapped > 0) {
        InvalidateRect(m_hWnd, nullptr, TRUE);
        return true;
    }
    return false;
}

BOOL CBitmapDialog::PreTranslateMessage(MSG* msg)
{
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) ||
                 (msg->message >= WM_NCMOUSEMOVE && msg->message <= WM_NCMBUTTONDBLCLK);
    // The message names the control it is meant for, and a child keeps its own enabled state when
    // the page is disabled, hence IsChild. TRUE drops the message before it is dispatched.
    if (input && m_hWnd && !IsWindowEnabled(m_hWnd) && (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd)))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

INT_PTR CBitmapDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Colour messages are an exception to Answer: the dialog procedure returns the brush itself,
    // and zero leaves the default colours.
    if (IsCtlColor(msg)) {
        handled = true;
        return reinterpret_cast<INT_PTR>(
            OnCtlColor(msg, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    }
    switch (msg) {
        case WM_ERASEBKGND:
            if (OnEraseBkgnd(reinterpret_cast<HDC>(wParam))) {
                handled = true;
                return Answer(m_hWnd, TRUE);
            }
            return 0;
        case WM_QUERYNEWPALETTE:
            if (m_bitmap.GetPalette() && m_hWnd) {
                handled = true;
                return Answer(m_hWnd, RealizeBitmapPalette(false) ? TRUE : FALSE);
            }
            return 0;
        case WM_PALETTECHANGED: {
            auto focus = reinterpret_cast<HWND>(wParam);
            // Reacting to a palette change that this window or its child caused could set off the
            // next one without end.
            if (m_bitmap.GetPalette() && m_hWnd && focus != m_hWnd && !IsChild(m_hWnd, focus)) {
                handled = true;
                RealizeBitmapPalette(true);
                return Answer(m_hWnd, 0);
            }
            return 0;
        }
        case WM_PROMPT_OPENED:
            handled = true;
            // The flag records that the page was enabled and got disabled here. A page already
            // disabled for another reason thus stays so when the prompt closes.
            if (!m_bDisabledForPrompt && IsWindowEnabled(m_hWnd)) {
                EnableWindow(m_hWnd, FALSE);
                m_bDisabledForPrompt = true;
            }
            return Answer(m_hWnd, 0);
        case WM_PROMPT_CLOSED:
            handled = true;
            if (m_bDisabledForPrompt) {
                m_bDisabledForPrompt = false;
                EnableWindow(m_hWnd, TRUE);
                // The box is gone and its activation went elsewhere; the page
                // takes it back unless another box has opened meanwhile.
                if (SetupState.openPromptCount == 0 && IsWindowVisible(m_hWnd)) SetActiveWindow(m_hWnd);
            }
            return Answer(m_hWnd, 0);
        default:
            return 0;
    }
}

// ---- CArcBitmapDialog ----

void CArcBitmapDialog::AttachToBackground(CVrPngBkDlg* background)
{
    m_pBackground = background;
    // The handle is read once, so the background's window has to exist before it is attached.
    // Attach before OnInitDialog, which takes both windows out of the topmost group again.
    m_hBackground = background ? background->m_hWnd : nullptr;
    if (m_hWnd) SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (m_hBackground) SetWindowPos(m_hBackground, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CArcBitmapDialog::OnInitDialog()
{
    StripCaptionAndCentre(m_hWnd);
    // m_crKey is read here for the brush and again below for the transparency, and the two have to
    // match; a value set later has no effect on either.
    m_keyBrush.Reset(CreateSolidBrush(m_crKey));
    m_brush = m_keyBrush;
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    if (HMODULE user = LoadLibraryW(L"User32.DLL")) {
        // Looked up at run time, so without the function the page still opens, showing its key
        // colour. The alpha of 1 is ignored with LWA_COLORKEY alone.
        if (auto set = reinterpret_cast<SetLayeredFn>(
                reinterpret_cast<void*>(GetProcAddress(user, "SetLayeredWindowAttributes"))))
            set(m_hWnd, m_crKey, 1, LWA_COLORKEY);
        FreeLibrary(user);
    }
    // Each call puts its window on top of the ordinary ones, so the page goes last to lie over its
    // background.
    if (m_hBackground) SetWindowPos(m_hBackground, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

BOOL CArcBitmapDialog::PreTranslateMessage(MSG* msg)
{
    if (m_bPromptOpen && (msg->message == WM_LBUTTONDOWN || msg->message == WM_MOUSEMOVE)) return TRUE;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_F1 || msg->wParam == VK_ESCAPE)) return TRUE;
    return CBitmapDialog::PreTranslateMessage(msg);
}

HBRUSH CArcBitmapDialog::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    // Called first for its effect on the DC as well: a static's own reflected handler can set the
    // text colour, which remains although its brush is replaced below.
    HBRUSH brush = CBitmapDialog::OnCtlColor(msg, dc, control);
    if (msg == WM_CTLCOLORDLG) return m_brush;
    if (msg == WM_CTLCOLORSTATIC) {
        SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return brush;
}

void CArcBitmapDialog::SyncBackgroundSize()
{
    RECT rect;
    GetWindowRect(m_hWnd, &rect);
    int margin = ScaleByDpi(10);
    // The background sticks out by the margin on all four sides: with a margin of 10, a 600 x 400
    // page asks for 620 x 420.
    InflateRect(&rect, margin, margin);
    auto width = static_cast<WORD>(rect.right - rect.left);
    auto height = static_cast<WORD>(rect.bottom - rect.top);
    // Sent even without a background: they then go nowhere.
    SendMessageW(m_hBackground, WM_SET_SKIN, SKIN_RESIZE, MAKELPARAM(width, height));
    SendMessageW(m_hBackground, WM_SET_SKIN, SKIN_SET_OWNER, reinterpret_cast<LPARAM>(m_hWnd));
}

void CArcBitmapDialog::OnMove(int x, int y)
{
    int margin = ScaleByDpi(10);
    RECT r{};
    GetWindowRect(m_hBackground, &r);
    // The background's corner belongs one margin up and left of the page's. For x = 200, y = 150,
    // margin 10 and a background at (150, 100), both differences are 40 and it moves to (190,
    // 140).
    int dy = y - margin - r.top, dx = x - margin - r.left;
    if (y == r.top && x == r.left) return;
    // A background three pixels above its place is left where it is.
    if (dy == 3 && dx == 0) return;
    OffsetRect(&r, dx, dy);
    if (m_pBackground && (x != g_lastApplied.x || y != g_lastApplied.y)) {
        MoveWindow(m_hBackground, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        g_lastApplied = {x, y};
    }
}

INT_PTR CArcBitmapDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_HELP:
            handled = true;
            return Answer(m_hWnd, TRUE);
        case WM_MOVE:
            // The cast to short keeps the sign: x = -100, on a monitor to the left, arrives as
            // 65436.
            OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_SIZE:
            SyncBackgroundSize();
            return 0;
        case WM_NCHITTEST: {
            handled = true;
            if (m_bPromptOpen) return Answer(m_hWnd, HTNOWHERE);
            LRESULT hit = DefWindowProcW(m_hWnd, msg, wParam, lParam);
            // Dragged by any free spot of the page.
            return Answer(m_hWnd, hit == HTCLIENT ? HTCAPTION : hit);
        }
        case WM_MOUSEACTIVATE:
            // A click on a covered page must not activate it: activation
            // would lift the page over its prompt.
            if (m_bPromptOpen) {
                handled = true;
                return Answer(m_hWnd, MA_NOACTIVATEANDEAT);
            }
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off: 0xF012
            // becomes 0xF010, which is SC_MOVE.
            if (m_bPromptOpen && ((wParam & 0xFFF0) == SC_MOVE || wParam == 0xF012)) {
                handled = true;
                return Answer(m_hWnd, 0);
            }
            return 0;
        case WM_PROMPT_OPENED:
        case WM_PROMPT_CLOSED:
            // This kind has its covered state instead of being disabled.
            handled = true;
            m_bPromptOpen = msg == WM_PROMPT_OPENED;
            return Answer(m_hWnd, 0);
        default:
            return CBitmapDialog::OnMessage(msg, wParam, lParam, handled);
    }
}

// ---- CXResizingDialog ----

BOOL CXResizingDialog::OnInitDialog()
{
    CArcBitmapDialog::OnInitDialog();
    // FALSE keeps the dialog manager from setting the default focus.
    return FALSE;
}

HBRUSH CXResizingDialog::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (ShowsBitmapBehind(msg, control)) return CBitmapDialog::OnCtlColor(msg, dc, control);
    return CArcBitmapDialog::OnCtlColor(msg, dc, control);
}

int CXResizingDialog::AddAnchor(UINT id, UINT flags)
{
    if ((flags & 0xFFFF) == 0) return 0;
    // One entry packs both values into 16 bits each: flags 6 (size x, move y) with id 1001 give
    // 0x000603E9.
    m_anchors.push_back((flags << 16) | (id & 0xFFFF));
    return static_cast<int>(m_anchors.size()) - 1;
}

std::wstring CXResizingDialog::GetDialogKey() const
{
    wchar_t key[16];
    swprintf(key, 16, L"%x", static_cast<unsigned>(m_nDialogTemplateId));
    return key;
}

LRESULT CXResizingDialog::OnGripHitTest(POINT screen)
{
    bool ignored = false;
    CArcBitmapDialog& page = *this;
    INT_PTR answered =
        page.CArcBitmapDialog::OnMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y), ignored);
    // The return value says just whether an answer was given; the hit code itself lies in
    // DWLP_MSGRESULT, where Answer put it.
    LRESULT hit = answered ? GetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT) : HTCLIENT;
    if (hit != HTCLIENT || !m_bShowGripper) return hit;
    RECT window;
    GetWindowRect(m_hWnd, &window);
    if (screen.x >= window.right - GetSystemMetrics(SM_CXHSCROLL) &&
        screen.y >= window.bottom - GetSystemMetrics(SM_CYVSCROLL))
        return HTBOTTOMRIGHT;
    return hit;
}

void CXResizingDialog::OnSize(UINT type, int cx, int cy)
{
    SyncBackgroundSize();
    // A minimised window reports a zero size; recording it would lose the size that the next
    // difference is taken from.
    if (type == SIZE_MINIMIZED) return;
    int dx = cx - m_szLast.cx, dy = cy - m_szLast.cy;
    // Zero means no earlier size, so the first WM_SIZE just records one. After that controls
    // follow the change: from 400 to 450 wide, dx is 50, which widens a sized control and shifts a
    // moved one.
    if (m_szLast.cx != 0) {
        for (UINT entry : m_anchors) {
            UINT flags = entry >> 16;
            HWND control = GetDlgItem(m_hWnd, static_cast<int>(entry & 0xFFFF));
            if (!control || flags == 0) continue;
            RECT r;
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            if (flags & ANCHOR_SIZE_X)
                r.right += dx;
            else if (flags & ANCHOR_MOVE_X)
                OffsetRect(&r, dx, 0);
            if (flags & ANCHOR_SIZE_Y)
                r.bottom += dy;
            else if (flags & ANCHOR_MOVE_Y)
                OffsetRect(&r, 0, dy);
            MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
    }
    m_szLast = {cx, cy};
    if (m_bShowGripper) InvalidateRect(m_hWnd, &m_rcGripper, TRUE);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CXResizingDialog::PaintGripper()
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    m_rcGripper = client;
    m_rcGripper.left = client.right - GetSystemMetrics(SM_CXHSCROLL);
    m_rcGripper.top = client.bottom - GetSystemMetrics(SM_CYVSCROLL);
    DrawFrameControl(classlib::CClientDC(m_hWnd), &m_rcGripper, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

INT_PTR CXResizingDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_CREATE: {
            auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            m_szMinTrack = {create->cx, create->cy};
            return 0;
        }
        case WM_GETMINMAXINFO:
            // Zero means that no creation size was recorded, and the system's limits stay.
            // Otherwise 35 is taken off the maximum height that Windows had already filled in.
            if (m_szMinTrack.cx != 0) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = {m_szMinTrack.cx, m_szMinTrack.cy};
                info->ptMaxTrackSize.y -= 35;
                handled = true;
                return Answer(m_hWnd, 0);
            }
            return 0;
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                   static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_PAINT:
            if (m_bShowGripper) {
                // The dialog paints first; the grip goes on top.
                handled = true;
                DefWindowProcW(m_hWnd, msg, wParam, lParam);
                PaintGripper();
                return Answer(m_hWnd, 0);
            }
            return 0;
        case WM_DESTROY:
            // Back to the unset state, so that a dialog created again from the same object does
            // not shift its controls by a difference from the old window.
            m_szMinTrack = {};
            m_szLast = {};
            return 0;
        default:
            return CArcBitmapDialog::OnMessage(msg, wParam, lParam, handled);
    }
}

// ---- CVrDialog family ----

BOOL CVrDialog::OnInitDialog()
{
    StripCaptionAndCentre(m_hWnd);
    // Replaces any brush made before, so a background bitmap has to be set after this to show.
    m_brush.Reset(CreateSolidBrush(RGB(255, 255, 255)));
    return TRUE;
}

void CVrDialog::PaintBody(HDC dc)
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    HRGN body = CreateRoundRectRgn(0, 0, client.right, client.bottom, 18, 18);
    // Filled before SetWindowRgn, as the region handle may not be used afterwards. That call asks
    // for no redraw, which during painting would bring on another paint.
    FillRgn(dc, body, m_brush ? m_brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // From here on the region belongs to the window.
    SetWindowRgn(m_hWnd, body, FALSE);
}

INT_PTR CVrDialog::OnMessage(UINT msg, WPARAM, LPARAM, bool& handled)
{
    if (msg != WM_PAINT) return 0;
    handled = true;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    {
        CMemDC3 buffered(dc);
        PaintBody(buffered);
    }
    EndPaint(m_hWnd, &ps);
    return TRUE;
}

BOOL CVrDialogEx::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return TRUE;
    return CVrDialog::PreTranslateMessage(msg);
}

HBITMAP CVrBitmapDialog::LoadStretchedBitmap(UINT id) const
{
    // Without a window the size stays zero and the helper returns nullptr, so the dialog has to
    // exist first.
    RECT window{};
    if (m_hWnd) GetWindowRect(m_hWnd, &window);
    return LoadStretchedResourceBitmap(id, classlib::CScreenDC(), window.right - window.left,
                                       window.bottom - window.top);
}

BOOL CVrBitmapDialog::SetBackgroundBitmap(UINT id)
{
    // The id is remembered after a failure too, so the same id is neither tried again nor scaled
    // anew after a size change.
    if (static_cast<int>(id) == m_nBitmapId) return m_bBrushMade;
    m_brush.Reset();
    m_bitmap.Reset(LoadStretchedBitmap(id));
    // Without a bitmap the brush stays empty and PaintBody falls back to white.
    if (m_bitmap) m_brush.Reset(CreatePatternBrush(m_bitmap));
    m_bBrushMade = m_brush != nullptr;
    if (m_bBrushMade && m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
    m_nBitmapId = static_cast<int>(id);
    return m_bBrushMade;
}
