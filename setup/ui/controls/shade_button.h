// The wizard's check box: an owner-drawn button with a check-box icon at its
// left and its window text beside it.
#pragma once

#include <string>

#include "classlib/classlib.h"

class CVorlShadeButtonST : public classlib::CButton {
public:
    CVorlShadeButtonST() = default;
    ~CVorlShadeButtonST() override;
    CVorlShadeButtonST(const CVorlShadeButtonST&) = delete;
    CVorlShadeButtonST& operator=(const CVorlShadeButtonST&) = delete;

    // The box's own enabled state; the window follows it.
    void SetEnabledState(bool enabled);
    bool GetEnabledState() const { return m_bEnabled != 0; }
    // Replaces the enabled icons (unchecked 0: only the checked one).
    void SetIcons(int checkedId, int uncheckedId);
    void SetCheck(bool checked, bool redraw = true);
    bool GetCheck() const { return m_bChecked != 0; }

    SIZE IconSize() const { return m_szIcon; }
    // The icon of the current look.
    HICON CurrentIcon() const;
    // Where the text goes inside the item rectangle.
    RECT TextRect(const RECT& item) const;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    COLORREF m_crText = RGB(60, 68, 94);
    COLORREF m_crDisabledText = RGB(123, 123, 123);

    enum { kCheckedOn, kUncheckedOn, kCheckedOff, kUncheckedOff };
    HICON m_hIcons[4] = {};

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnClicked();
    void DestroyIcons();
    HICON LoadIconAtSize(int id) const;

    int m_bChecked = 0;
    int m_bEnabled = 1;
    SIZE m_szIcon{0, 0};
};
