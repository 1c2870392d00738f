// The pages' see-through text label with its own font, and the copy page's
// rounded gradient progress bar.
#pragma once

#include "classlib/classlib.h"
#include "engine/window_messages.h"

#include <string>

// A transparent label that draws its own text, not the window text, in one
// of the class library's UI fonts at a size of its own.
class CVorlStatic : public classlib::CWnd {
public:
    CVorlStatic();

    void SetText(const std::wstring& text) { m_strText = text; }
    void SetTextSizeAndColor(int size, COLORREF colour)
    {
        m_nFontSize = size;
        m_crText = colour;
    }
    void SetTextColor(COLORREF colour) { m_crText = colour; }
    void SetCentered(bool centred) { m_bCentered = centred; }
    // 0..9 picks one of the UI fonts; any other value keeps the current one.
    void SetFontType(int type);

    const std::wstring& GetText() const { return m_strText; }
    int GetFontSize() const { return m_nFontSize; }
    COLORREF GetTextColor() const { return m_crText; }
    bool IsCentered() const { return m_bCentered; }
    void GetLogFont(LOGFONT& font) const { font = m_font; }

    // Draws the text into the rectangle as a paint of the control would.
    void Draw(HDC dc, const RECT& rect);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    std::wstring m_strText;
    int m_nFontSize = 20;
    COLORREF m_crText = RGB(77, 77, 77);
    bool m_bCentered = false;
    LOGFONT m_font{};
};

// A progress bar painted as a rounded left-to-right gradient over the native
// control, which keeps its own range and position underneath.
class CGradientProgressCtrl : public classlib::CWnd {
public:
    CGradientProgressCtrl();

    void SetRange(int lower, int upper);
    // Tells the parent (synchronously) before the native bar moves, also
    // when the position does not change.
    void SetPos(int position);
    void SetStep(int step);
    // Moves the bar without telling the parent.
    void StepIt();

    void SetStartColor(COLORREF colour) { m_clrStart = colour; }
    void SetEndColor(COLORREF colour) { m_clrEnd = colour; }
    void SetBackColor(COLORREF colour) { m_clrBkGround = colour; }
    void SetTextColor(COLORREF colour) { m_clrText = colour; }
    COLORREF GetStartColor() const { return m_clrStart; }
    COLORREF GetEndColor() const { return m_clrEnd; }
    COLORREF GetTextColor() const { return m_clrText; }
    int GetPos() const { return m_nPos; }
    int GetLower() const { return m_nLower; }
    int GetUpper() const { return m_nUpper; }

    // While set, the mouse passes the bar by (a prompt of the worker is open).
    int m_nNoHit = 0;

    // What a paint draws into the client rectangle c: the flat face colour
    // outside (lower, upper], else the gradient up to the bar width.
    void Draw(HDC dc, const RECT& c);
    // The gradient with its rounded end reaching 5 pixels past the bar width.
    void DrawGradient(HDC dc, const RECT& c, int barWidth) const;
    int BarWidth(const RECT& c) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    int m_nPos = 0;
    COLORREF m_clrStart = RGB(22, 93, 255);
    COLORREF m_clrEnd = RGB(22, 157, 255);
    COLORREF m_clrBkGround;
    COLORREF m_clrText = RGB(255, 255, 255);
    SIZE m_regionSize{-1, -1};
};
