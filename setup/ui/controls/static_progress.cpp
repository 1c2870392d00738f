/*
 * Draws a transparent text label and a gradient progress bar. CVorlStatic keeps its own string,
 * colour and font description and builds the font while painting; its setters do not ask for a
 * repaint. CGradientProgressCtrl holds range, position and step itself and passes them on to the
 * native control once there is a window. Its painting uses only its own copies, turning the
 * position into a bar width and then into colour bands.
 */
#include "ui/controls/static_progress.h"

#include "classlib/gdi.h"
#include "ui/skin.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- CVorlStatic ----

CVorlStatic::CVorlStatic()
{
    GetUiLogFont(0, m_font);
}

void CVorlStatic::SetFontType(int type)
{
    LOGFONT font;
    // Read into a local first, so that a refused type leaves m_font as it was.
    if (GetUiLogFont(type, font)) m_font = font;
}

void CVorlStatic::Draw(HDC dc, const RECT& rect)
{
    // The font is made anew for every paint, so that a changed size or
    // display factor shows at the next paint.
    LOGFONT font = m_font;
    // A positive lfHeight asks for the height of the whole character cell, not of the letters
    // alone.
    font.lfHeight = ScaleByDpi(m_nFontSize);
    classlib::CFontHandle created(CreateFontIndirectW(&font));
    RECT r = rect;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = ::SetTextColor(dc, m_crText);
    classlib::CSelectObject withFont(dc, created);
    // DT_VCENTER works only together with DT_SINGLELINE, so centred text does not wrap; other text
    // wraps from the top left.
    UINT format = m_bCentered ? (DT_CENTER | DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
    DrawTextW(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &r, format);
    ::SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

LRESULT CVorlStatic::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_PAINT:
            PaintWindow(m_hWnd, [this](HDC dc, const RECT& client) { Draw(dc, client); });
            return 0;
        case WM_ERASEBKGND:
            // The page's background shows through.
            return 1;
        default:
            return Default(msg, wParam, lParam);
    }
}

bool CVorlStatic::OnChildNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (msg < WM_CTLCOLORMSGBOX || msg > WM_CTLCOLORSTATIC) return false;
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    *result = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
    return true;
}

// ---- CGradientProgressCtrl ----

CGradientProgressCtrl::CGradientProgressCtrl() : m_clrBkGround(GetSysColor(COLOR_BTNSHADOW)) {}

void CGradientProgressCtrl::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    m_nPos = lower;
    // PBM_SETRANGE carries 16 bits per limit: an upper limit of 70000 reaches the native bar as
    // 4464, while painting goes on using 70000 from m_nUpper.
    if (m_hWnd) SendMessageW(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(lower & 0xFFFF, upper & 0xFFFF));
}

void CGradientProgressCtrl::SetPos(int position)
{
    // Stored before the parent is told, so that its handler already reads the new value through
    // GetPos.
    m_nPos = position;
    if (!m_hWnd) return;
    if (HWND parent = GetParent(m_hWnd)) SendMessageW(parent, WM_PROGRESS_POS_CHANGED, 0, 0);
    SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CGradientProgressCtrl::SetStep(int step)
{
    m_nStep = step;
    if (m_hWnd) SendMessageW(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}

void CGradientProgressCtrl::StepIt()
{
    // Not held at the upper limit: with a range of 0 to 100, a step from 95 to 105 makes Draw show
    // the flat face colour.
    m_nPos += m_nStep;
    if (m_hWnd) SendMessageW(m_hWnd, PBM_STEPIT, 0, 0);
}

int CGradientProgressCtrl::BarWidth(const RECT& c) const
{
    // With an upper limit of 100, position 25 in a control 400 wide gives 100.
    float width = static_cast<float>(m_nPos) / static_cast<float>(m_nUpper) * static_cast<float>(c.right);
    // A range that ends at or below 0 gives no meaningful ratio; keep the
    // bar inside the control instead of converting an infinity.
    if (!std::isfinite(width)) return 0;
    return static_cast<int>(std::max(0.0f, std::min(width, static_cast<float>(c.right))));
}

void CGradientProgressCtrl::DrawGradient(HDC dc, const RECT& c, int barWidth) const
{
    FillRect(dc, &c, classlib::CBrushHandle(CreateSolidBrush(m_clrBkGround)));

    int dR = GetRValue(m_clrEnd) - GetRValue(m_clrStart);
    int dG = GetGValue(m_clrEnd) - GetGValue(m_clrStart);
    int dB = GetBValue(m_clrEnd) - GetBValue(m_clrStart);
    // One band per unit of the channel that changes most: the default colours differ by 64 in
    // green only, so a bar 320 wide gets 64 bands of 5 pixels.
    int steps = std::max({std::abs(dR), std::abs(dG), std::abs(dB)});
    // Equal colours would divide by zero below; only the background is painted then.
    if (steps == 0) return;
    float bandWidth = static_cast<float>(barWidth) / static_cast<float>(steps);
    float rStep = static_cast<float>(dR) / steps, gStep = static_cast<float>(dG) / steps,
          bStep = static_cast<float>(dB) / steps;
    for (int i = 0; i < steps; ++i) {
        // Both edges come from the same product, so neighbours meet without gaps despite rounding:
        // at 1.5625 pixels per band they run 0 to 1, 1 to 3, 3 to 4.
        RECT band{static_cast<int>(i * bandWidth), 0, static_cast<int>((i + 1) * bandWidth), c.bottom + 1};
        COLORREF colour = RGB(static_cast<int>(GetRValue(m_clrStart) + i * rStep) & 0xFF,
                              static_cast<int>(GetGValue(m_clrStart) + i * gStep) & 0xFF,
                              static_cast<int>(GetBValue(m_clrStart) + i * bStep) & 0xFF);
        classlib::CBrushHandle brush(CreateSolidBrush(colour));
        FillRect(dc, &band, brush);
        // Each band's rounded cap is painted over by the next band; the last
        // one stays and rounds the bar's end.
        classlib::CGdiHandle<HRGN> cap(
            CreateRoundRectRgn(band.right - 15, 0, band.right + 5, c.bottom, 12, 12));
        FillRgn(dc, cap, brush);
    }
}

void CGradientProgressCtrl::Draw(HDC dc, const RECT& c)
{
    if (m_nPos <= m_nLower || m_nPos > m_nUpper) {
        FillRect(dc, &c, GetSysColorBrush(COLOR_3DFACE));
        return;
    }
    DrawGradient(dc, c, BarWidth(c));
}

void CGradientProgressCtrl::OnPaint()
{
    RECT c;
    GetClientRect(m_hWnd, &c);
    // The rounded outline only changes with the size; setting it again with
    // redraw from inside a paint would ask for the next paint at once.
    if (c.right != m_regionSize.cx || c.bottom != m_regionSize.cy) {
        m_regionSize = {c.right, c.bottom};
        // The system owns the region once it is set, so it must not be deleted here.
        SetWindowRgn(m_hWnd, CreateRoundRectRgn(0, 0, c.right, c.bottom, 12, 12), TRUE);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (m_nPos <= m_nLower || m_nPos > m_nUpper) {
        Draw(dc, c);
    } else {
        // The bands go to a memory DC to avoid flicker; it is built on dc, so its block has to end
        // before EndPaint gives dc back.
        CMemDC3 memory(dc);
        DrawGradient(memory, c, BarWidth(c));
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT CGradientProgressCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST:
            if (m_nNoHit) return HTNOWHERE;
            return Default(msg, wParam, lParam);
        default:
            return Default(msg, wParam, lParam);
    }
}
