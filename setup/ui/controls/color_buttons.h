// Flat owner-drawn push buttons without pictures: a coloured face with
// centred text, and a link-like button whose text is underlined. The
// owner-draw style comes from the dialog template.
#pragma once

#include <string>

#include "classlib/classlib.h"

class CColorButton : public classlib::CButton {
public:
    CColorButton() = default;
    void SetBackColor(COLORREF colour) { m_crBack = colour; }
    void SetTextColor(COLORREF colour) { m_crText = colour; }
    bool IsPressed() const { return m_bPressed != 0; }
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::wstring WindowText() const;

    COLORREF m_crBack = RGB(239, 233, 235);
    COLORREF m_crText = RGB(0, 0, 0);
    int m_bPressed = 0;
};

class CMyPrivacySetButton : public CColorButton {
public:
    CMyPrivacySetButton();
    void DrawItem(LPDRAWITEMSTRUCT item) override;
};
