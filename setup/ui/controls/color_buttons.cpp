/*
 * Paints flat buttons from their window text and two stored colours. CColorButton fills its face
 * and centres the text, while CMyPrivacySetButton leaves the ground alone and rules a line under
 * the text. The pressed flag follows the left mouse button for IsPressed and does not affect the
 * drawing.
 */
#include "ui/controls/color_buttons.h"

#include "classlib/gdi.h"

std::wstring CColorButton::WindowText() const
{
    int length = GetWindowTextLengthW(m_hWnd);
    // One character more than the text, for the terminator that GetWindowTextW writes; the resize
    // below drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

LRESULT CColorButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN) m_bPressed = 1;
    if (msg == WM_LBUTTONUP) m_bPressed = 0;
    return CButton::WindowProc(msg, wParam, lParam);
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    HDC dc = item->hDC;
    classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, RGB(204, 204, 204)));
    classlib::CSelectObject withBrush(dc, GetStockObject(NULL_BRUSH)), withPen(dc, pen);
    RECT r;
    GetClientRect(m_hWnd, &r);
    FillRect(dc, &r, classlib::CBrushHandle(CreateSolidBrush(m_crBack)));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_crText);
    std::wstring text = WindowText();
    DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

CMyPrivacySetButton::CMyPrivacySetButton()
{
    m_crBack = RGB(239, 233, 235);
    m_crText = RGB(0, 0, 0);
}

void CMyPrivacySetButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    HDC dc = item->hDC;
    classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, m_crText));
    classlib::CSelectObject withBrush(dc, GetStockObject(NULL_BRUSH)), withPen(dc, pen);
    RECT r;
    GetClientRect(m_hWnd, &r);
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_crText);
    std::wstring text = WindowText();
    RECT textRect = r;
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_CENTER | DT_SINGLELINE);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The line is as wide as the text: in a button 200 wide, a text of 120 leaves a margin of 40,
    // so it runs from 40 to 160. It lies directly below the text because the text is drawn at the
    // top, without DT_VCENTER.
    int margin = ((r.right - r.left) - extent.cx) / 2;
    MoveToEx(dc, r.left + margin, r.top + extent.cy, nullptr);
    LineTo(dc, r.right - margin, r.top + extent.cy);
}
