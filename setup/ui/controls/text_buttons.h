// Two push buttons that paint their whole face in WM_PAINT: a rounded,
// bordered button with a small bitmap and a caption, and a two-state picture
// switch. The standard button keeps its keyboard, focus and click handling.
#pragma once

#include <string>

#include "classlib/classlib.h"

// Draws bitmap id of the current resource module into rect with pure white
// transparent: alignment 1 centres it, 2 puts it at the right edge, any other
// value at the left edge. Never left of rect nor wider than it; stretched to
// rect's height. Nothing when the bitmap is missing.
void DrawBitmapInRect(HDC dc, int id, const RECT& rect, int alignment);

class BTextButton : public classlib::CButton {
public:
    void SetBitmapId(int id) { m_nBitmapId = id; }
    void SetCaption(const std::wstring& caption) { m_strCaption = caption; }
    std::wstring GetCaption() const { return m_strCaption; }
    void SetLayout(int layout) { m_nLayout = layout; }
    void SetTextOffset(int offset) { m_nTextOffset = offset; }
    int GetTextOffset() const { return m_nTextOffset; }
    void SetCornerSize(int width, int height) { m_szCorner = SIZE{width, height}; }
    void SetChecked(bool checked);
    bool IsChecked() const { return m_bChecked; }
    void SetBackColor(COLORREF c) { m_crBack = c; }
    void SetTextColor(COLORREF c) { m_crText = c; }
    void SetBorderColor(COLORREF c) { m_crBorder = c; }
    void SetHoverBorderColor(COLORREF c) { m_crHoverBorder = c; }
    void SetCheckedBorderColor(COLORREF c) { m_crCheckedBorder = c; }

    // The border's colour with the cursor inside the client area or not.
    COLORREF BorderColor(bool cursorInside) const;
    // The whole face on dc, as WM_PAINT draws it.
    void PaintFace(HDC dc, bool cursorInside);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nBitmapId = 0;
    std::wstring m_strCaption;
    int m_nLayout = 0;
    int m_nTextOffset = 0;
    SIZE m_szCorner{20, 20};
    bool m_bChecked = false;
    COLORREF m_crBack = RGB(255, 255, 255);
    COLORREF m_crText = RGB(77, 77, 77);
    COLORREF m_crBorder = RGB(172, 172, 172);
    COLORREF m_crHoverBorder = RGB(0, 120, 215);
    COLORREF m_crCheckedBorder = RGB(90, 90, 90);
};

class BSwitchButton : public classlib::CButton {
public:
    void SetBitmaps(int offId, int hoverId, int onId);
    void SetOn(bool on);
    bool IsOn() const { return m_bOn; }
    // The picture for the state with the cursor inside or not.
    int CurrentBitmap(bool cursorInside) const;
    void PaintFace(HDC dc, bool cursorInside);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int m_nOffId = 0, m_nHoverId = 0, m_nOnId = 0;
    bool m_bOn = false;
};
