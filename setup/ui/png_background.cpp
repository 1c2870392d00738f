/*
 * Draws the setup program's shaped windows: PNG resources go onto 32-bit surfaces that
 * UpdateLayeredWindow shows with per-pixel alpha. The background takes WM_SET_SKIN messages, which
 * change its picture, its size or its owner; the first two end in DrawPng. Image id and size are
 * kept between messages, so either can change alone. The uninstall splash is layered too but
 * paints like an ordinary window, and its host lies over the same rectangle with an empty surface.
 */
#include "ui/png_background.h"

#include "classlib/gdi.h"
#include "engine/engine.h"
#include "engine/texts.h"
#include "ui/skin.h"

#include <objidl.h>
#include <gdiplus.h>

std::unique_ptr<Gdiplus::Image> LoadPngResource(UINT id)
{
    return LoadPng(classlib::AfxGetResourceHandle(), id, L"PNG");
}

CVrPngBkDlg::CVrPngBkDlg(classlib::CWnd* parent, UINT templateId, bool defaultSize)
    : CDialog(templateId, parent)
{
    m_hIcon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
    if (defaultSize) {
        m_nWidth = 748;
        m_nHeight = 530;
    }
}

CVrPngBkDlg::~CVrPngBkDlg() = default;

namespace {
// Gives the layered window a new surface of width x height at position:
// paint draws on a 32-bit memory DC that starts fully transparent, whose
// alpha the update takes per pixel.
template <class Paint>
void UpdateLayeredSurface(HWND hwnd, POINT position, int width, int height, Paint paint)
{
    classlib::CScreenDC screen;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, with row 0 at the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The three objects are destroyed in reverse order: selection, memory DC, bitmap. Keep them
    // declared this way, as a bitmap cannot be deleted while it is selected into a DC.
    classlib::CBitmapHandle surface(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    classlib::CMemoryDC memory(screen);
    classlib::CSelectObject intoSurface(memory, surface);
    paint(memory);
    SIZE size{width, height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Sets position, size and pixels in one call. The constant alpha of 255 leaves the
    // transparency to the pixels alone.
    UpdateLayeredWindow(hwnd, screen, &position, &size, memory, &source, 0, &blend, ULW_ALPHA);
}
}  // namespace

void PaintMinimisedIcon(HWND hwnd, HDC dc, HICON icon)
{
    SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(hwnd, &client);
    // Centres the icon and rounds an odd pixel up: a client width of 37 and a 32-pixel icon give
    // (37 - 32 + 1) / 2 = 3.
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon);
}

namespace {
// The icon messages of the skin's windows: a minimised window paints its
// icon, and dragging it shows the same icon.
INT_PTR OnIconMessage(HWND hwnd, HICON icon, UINT msg, bool& handled)
{
    if (msg == WM_QUERYDRAGICON) {
        handled = true;
        return reinterpret_cast<INT_PTR>(icon);
    }
    // Tested before BeginPaint, which would mark the area as painted; an ordinary paint leaves
    // here with handled unchanged.
    if (msg != WM_PAINT || !IsIconic(hwnd)) return 0;
    handled = true;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintMinimisedIcon(hwnd, dc, icon);
    EndPaint(hwnd, &ps);
    return TRUE;
}
}  // namespace

int CVrPngBkDlg::DrawPng(UINT id, int width, int height)
{
    // Stored before the checks, so that an id set while there is no window or size yet is drawn by
    // a later SKIN_RESIZE.
    m_nImageId = id;
    if (!m_hWnd || width <= 0 || height <= 0) return 0;
    RECT rect;
    GetWindowRect(m_hWnd, &rect);
    UpdateLayeredSurface(m_hWnd, POINT{rect.left, rect.top}, width, height, [&](HDC memory) {
        Gdiplus::Graphics graphics(memory);
        if (auto image = LoadPngResource(id)) graphics.DrawImage(image.get(), 0, 0, width, height);
    });
    return 0;
}

BOOL CVrPngBkDlg::OnInitDialog()
{
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // UpdateLayeredWindow fails on a window without WS_EX_LAYERED, so the style comes before any
    // drawing. XOR flips the bit, which relies on the template leaving it clear.
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) ^ WS_EX_LAYERED);
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

BOOL CVrPngBkDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_SET_SKIN && msg->wParam == 1) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

INT_PTR CVrPngBkDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (msg == WM_SET_SKIN) {
        handled = true;
        // wParam is a command or an image id, so no image may have the value of SKIN_RESIZE or
        // SKIN_SET_OWNER. A resize packs the width low and the height high: 748 x 530 arrives as
        // 530 * 65536 + 748.
        if (wParam == SKIN_RESIZE) {
            m_nWidth = LOWORD(lParam);
            m_nHeight = HIWORD(lParam);
            DrawPng(m_nImageId, m_nWidth, m_nHeight);
        } else if (wParam == SKIN_SET_OWNER) {
            m_hOwner = reinterpret_cast<HWND>(lParam);
        } else {
            DrawPng(static_cast<UINT>(wParam), m_nWidth, m_nHeight);
        }
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    // The system uses the low four bits of wParam itself, hence the mask: 0xF062 still counts as
    // SC_CLOSE, 0xF060. Without a live owner the close is not caught here.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && m_hOwner && IsWindow(m_hOwner)) {
        // The page decides: it asks first and ends the road when the user
        // agrees. Closing the background as well would leave a page whose
        // user said no without its body.
        SendMessageW(m_hOwner, WM_CLOSE, 0, 0);
        handled = true;
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    return OnIconMessage(m_hWnd, m_hIcon, msg, handled);
}

BOOL CVrPngTipBKDlg::OnInitDialog()
{
    m_nWidth = 490;
    m_nHeight = 280;
    CVrPngBkDlg::OnInitDialog();
    RECT desktop, rect;
    GetWindowRect(GetDesktopWindow(), &desktop);
    // Centres by the size the window has now, not by the two members set above. The desktop starts
    // at (0, 0), so its right edge is its width: 1920 and a window of 490 give (1920 - 490) / 2 =
    // 715.
    GetWindowRect(m_hWnd, &rect);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    SetWindowPos(m_hWnd, nullptr, (desktop.right - w) / 2, (desktop.bottom - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}

CVorlInitUninstallDlg::CVorlInitUninstallDlg(classlib::CWnd* parent) : CDialog(IDD_UNINSTALL_SPLASH, parent)
{
    m_hIcon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
}

INT_PTR CVorlInitUninstallDlg::OnMessage(UINT msg, WPARAM, LPARAM, bool& handled)
{
    return OnIconMessage(m_hWnd, m_hIcon, msg, handled);
}

BOOL CVorlInitUninstallDlg::OnInitDialog()
{
    m_label.SubclassDlgItem(static_cast<UINT>(-1), this);
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowTextW(m_hWnd, Text(texts::kProductKeyName).c_str());
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    // A layered window stays invisible until this call or UpdateLayeredWindow; 255 is fully
    // opaque, and ordinary painting goes on working.
    SetLayeredWindowAttributes(m_hWnd, 0, 255, LWA_ALPHA);
    RECT desktop, rect;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(m_hWnd, &rect);
    SetWindowPos(m_hWnd, nullptr, (desktop.right - (rect.right - rect.left)) / 2,
                 (desktop.bottom - (rect.bottom - rect.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}

CPngTransparentWndDlg::CPngTransparentWndDlg(classlib::CWnd* parent) : CDialog(IDD_PROMPT_BACKGROUND, parent)
{
    m_hIcon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
}

CPngTransparentWndDlg::~CPngTransparentWndDlg()
{
    // The splash is modeless, so its window is destroyed here while its object still exists. The
    // pointer is null if OnInitDialog never ran.
    if (m_pSplash) m_pSplash->DestroyWindow();
}

INT_PTR CPngTransparentWndDlg::OnMessage(UINT msg, WPARAM, LPARAM, bool& handled)
{
    return OnIconMessage(m_hWnd, m_hIcon, msg, handled);
}

BOOL CPngTransparentWndDlg::OnInitDialog()
{
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The splash comes first because its rectangle gives the host its place and size below; if it
    // has no window, the host gets no surface.
    m_pSplash = std::make_unique<CVorlInitUninstallDlg>(this);
    if (m_pSplash->Create(IDD_UNINSTALL_SPLASH, nullptr)) ShowWindow(m_pSplash->m_hWnd, SW_SHOW);
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) ^ WS_EX_LAYERED);
    if (m_pSplash->m_hWnd) {
        RECT rect;
        GetWindowRect(m_pSplash->m_hWnd, &rect);
        // The host covers exactly the splash and shows nothing of its own.
        UpdateLayeredSurface(m_hWnd, POINT{rect.left, rect.top}, rect.right - rect.left,
                             rect.bottom - rect.top, [](HDC) {});
    }
    return TRUE;
}
