/*
 * Turns an owner-drawn button into a check box that keeps its checked and enabled state in its own
 * members, not in the native button. A click comes back from the parent through OnChildNotify,
 * flips the state and invalidates the window; DrawItem then paints the icon and text colour for
 * that state. The icon size is set and the standard icons are loaded when the window is attached,
 * so SetIcons belongs after that.
 */
#include "ui/controls/shade_button.h"

#include "res/resource_ids.h"
#include "ui/skin.h"

CVorlShadeButtonST::~CVorlShadeButtonST()
{
    DestroyIcons();
}

void CVorlShadeButtonST::DestroyIcons()
{
    for (HICON& icon : m_hIcons) {
        if (icon) DestroyIcon(icon);
        // Clearing the handle lets this run again without harm, as it does on WM_DESTROY and later
        // in the destructor.
        icon = nullptr;
    }
}

HICON CVorlShadeButtonST::LoadIconAtSize(int id) const
{
    return static_cast<HICON>(LoadImageW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                         m_szIcon.cx, m_szIcon.cy, LR_DEFAULTCOLOR));
}

void CVorlShadeButtonST::PreSubclassWindow()
{
    m_szIcon = SIZE{ScaleByDpi(16), ScaleByDpi(16)};
    DestroyIcons();
    m_hIcons[kCheckedOn] = LoadIconAtSize(IDI_CHECK_ON);
    m_hIcons[kUncheckedOn] = LoadIconAtSize(IDI_UNCHECK_ON);
    m_hIcons[kCheckedOff] = LoadIconAtSize(IDI_CHECK_OFF);
    m_hIcons[kUncheckedOff] = LoadIconAtSize(IDI_UNCHECK_OFF);
    LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // The button type is a number in the low bits, not a set of flags, so the old type is cleared
    // before BS_OWNERDRAW goes in.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
}

void CVorlShadeButtonST::SetEnabledState(bool enabled)
{
    // Without a window only the flag is kept; it still picks the icon and text colour and makes
    // OnClicked ignore clicks.
    m_bEnabled = enabled ? 1 : 0;
    if (m_hWnd) EnableWindow(m_hWnd, enabled);
}

void CVorlShadeButtonST::SetIcons(int checkedId, int uncheckedId)
{
    if (m_hIcons[kCheckedOn]) DestroyIcon(m_hIcons[kCheckedOn]);
    m_hIcons[kCheckedOn] = LoadIconAtSize(checkedId);
    if (uncheckedId == 0) return;
    if (m_hIcons[kUncheckedOn]) DestroyIcon(m_hIcons[kUncheckedOn]);
    m_hIcons[kUncheckedOn] = LoadIconAtSize(uncheckedId);
}

void CVorlShadeButtonST::SetCheck(bool checked, bool redraw)
{
    m_bChecked = checked ? 1 : 0;
    if (redraw && m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

HICON CVorlShadeButtonST::CurrentIcon() const
{
    if (m_bEnabled) return m_hIcons[m_bChecked ? kCheckedOn : kUncheckedOn];
    return m_hIcons[m_bChecked ? kCheckedOff : kUncheckedOff];
}

RECT CVorlShadeButtonST::TextRect(const RECT& item) const
{
    RECT text = item;
    // Set, not added to item.left, since a button's item rectangle starts at 0. Unscaled, the text
    // begins 14 pixels after the 16-pixel icon.
    text.left = ScaleByDpi(30);
    return text;
}

void CVorlShadeButtonST::DrawItem(LPDRAWITEMSTRUCT item)
{
    HDC dc = item->hDC;
    SetBkMode(dc, TRANSPARENT);
    const RECT& r = item->rcItem;
    COLORREF colour = m_bEnabled ? m_crText : m_crDisabledText;
    if (HICON icon = CurrentIcon())
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, r.left,
                   ((r.bottom - r.top) - m_szIcon.cy) / 2, r.right - r.left, r.bottom - r.top,
                   DST_ICON | DSS_NORMAL);
    int length = GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    RECT textRect = TextRect(r);
    COLORREF old = SetTextColor(dc, colour);
    // Length -1 stops at the first terminator, so zeros left in the string by a shorter copy are
    // not drawn.
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, old);
}

void CVorlShadeButtonST::OnClicked()
{
    if (!m_bEnabled) return;
    SetFocus(m_hWnd);
    m_bChecked = !m_bChecked;
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CVorlShadeButtonST::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        // Not consumed: the page's handler runs next and reads the new state.
        return false;
    }
    if (msg == WM_CTLCOLORBTN) {
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return true;
    }
    return CButton::OnChildNotify(msg, wParam, lParam, result);
}

LRESULT CVorlShadeButtonST::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_ERASEBKGND:
            // Reports the erase as done, so what the page painted stays visible behind the icon
            // and text.
            return TRUE;
        case WM_DESTROY:
            DestroyIcons();
            break;
        default:
            break;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}
