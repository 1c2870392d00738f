/*
 * Gives two buttons a face of their own on top of the standard button's behaviour. Each WindowProc
 * answers WM_PAINT by sampling the cursor position and handing it to PaintFace, and sends its
 * other messages on to CButton. Both faces draw their picture through DrawBitmapInRect. Hover is
 * therefore decided at the moment of painting and not stored, while the checked and on flags are
 * stored and their setters ask for a repaint.
 */
#include "ui/controls/text_buttons.h"

#include "classlib/gdi.h"
#include "ui/skin.h"

namespace {
bool CursorInside(HWND hwnd)
{
    POINT p;
    if (!GetCursorPos(&p)) return false;
    ScreenToClient(hwnd, &p);
    RECT c;
    GetClientRect(hwnd, &c);
    return PtInRect(&c, p) != FALSE;
}
}  // namespace

void DrawBitmapInRect(HDC dc, int id, const RECT& rect, int alignment)
{
    classlib::CBitmapHandle bitmap(LoadBitmapW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    int width = info.bmWidth, height = info.bmHeight;
    RECT r = rect;
    if (alignment == 1)
        r.left = (rect.left + rect.right) / 2 - width / 2;
    else if (alignment == 2)
        r.left = rect.right - width;
    r.right = r.left + width;
    // A bitmap wider than rect is squeezed, not cropped, since the whole source is still blitted.
    // With rect 0 to 20, width 32 and alignment 1, left is 10 - 16 = -6 and right 26; left becomes
    // 0 and right 20.
    if (r.left < rect.left) r.left = rect.left;
    if (r.right - r.left > rect.right - rect.left) r.right = r.left + (rect.right - rect.left);
    classlib::CMemoryDC memory(dc);
    classlib::CSelectObject withBitmap(memory, bitmap);
    if (r.right > r.left && r.bottom > r.top)
        TransparentBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, width, height,
                       RGB(255, 255, 255));
}

// ---- BTextButton ----

void BTextButton::SetChecked(bool checked)
{
    m_bChecked = checked;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

COLORREF BTextButton::BorderColor(bool cursorInside) const
{
    if (m_bChecked) return m_crCheckedBorder;
    return cursorInside ? m_crHoverBorder : m_crBorder;
}

void BTextButton::PaintFace(HDC dc, bool cursorInside)
{
    RECT c;
    GetClientRect(m_hWnd, &c);
    // m_crBack ends up showing outside the rounded corners, as RoundRect fills its inside with
    // stock white.
    FillRect(dc, &c, classlib::CBrushHandle(CreateSolidBrush(m_crBack)));
    RECT inner = c;
    InflateRect(&inner, -1, -1);
    {
        classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, BorderColor(cursorInside)));
        classlib::CSelectObject withPen(dc, pen), withBrush(dc, GetStockObject(WHITE_BRUSH));
        RoundRect(dc, c.left, c.top, c.right, c.bottom, m_szCorner.cx, m_szCorner.cy);
    }
    RECT i = inner, t = inner;
    int alignment = 4;
    UINT format = DT_VCENTER;
    if (m_nLayout == 0) {
        i.left += 2;
        i.top += ((c.bottom - c.top) - 16) / 2;
        i.right = i.left + 16;
        t.left = i.right + 2;
        t.top += 2;
    } else if (m_nLayout == 1) {
        alignment = 5;
        format = DT_VCENTER | DT_CENTER;
        // Zero means not set: the first paint in this layout derives it from the height, such as
        // 30 * 2 / 3 = 20, and keeps it, so later size changes do not alter it.
        if (m_nTextOffset == 0) m_nTextOffset = (inner.bottom - inner.top) * 2 / 3;
        t.top += m_nTextOffset;
    }
    DrawBitmapInRect(dc, m_nBitmapId, i, alignment);
    // The caption uses the parent's font; one set on the button itself is not asked for.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(m_hWnd), WM_GETFONT, 0, 0));
    classlib::CSelectObject withFont(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // The :: is needed because the member SetTextColor hides the GDI function.
    COLORREF oldColour = ::SetTextColor(dc, m_crText);
    DrawTextW(dc, m_strCaption.c_str(), -1, &t, format);
    ::SetTextColor(dc, oldColour);
}

LRESULT BTextButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PaintWindow(m_hWnd, [this](HDC dc, const RECT&) { PaintFace(dc, CursorInside(m_hWnd)); });
        return 0;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}

// ---- BSwitchButton ----

void BSwitchButton::SetBitmaps(int offId, int hoverId, int onId)
{
    m_nOffId = offId;
    m_nHoverId = hoverId;
    m_nOnId = onId;
}

void BSwitchButton::SetOn(bool on)
{
    m_bOn = on;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

int BSwitchButton::CurrentBitmap(bool cursorInside) const
{
    int id = m_bOn ? m_nOnId : m_nOffId;
    // Hover wins over both states, so the on picture is hidden while the cursor is inside.
    if (cursorInside) id = m_nHoverId;
    return id;
}

void BSwitchButton::PaintFace(HDC dc, bool cursorInside)
{
    RECT c;
    GetClientRect(m_hWnd, &c);
    DrawBitmapInRect(dc, CurrentBitmap(cursorInside), c, 5);
}

LRESULT BSwitchButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_PAINT:
            PaintWindow(m_hWnd, [this](HDC dc, const RECT&) { PaintFace(dc, CursorInside(m_hWnd)); });
            return 0;
        // Flipped before the standard handling, so a parent told of the click already reads the
        // new state from IsOn.
        case WM_LBUTTONUP:
            // Every release flips the switch, even one outside the button
            // that the standard button does not report as a click.
            m_bOn = !m_bOn;
            break;
        default:
            break;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}
