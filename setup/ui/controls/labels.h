// The wizard's owner-painted static labels: CLabelEx for texts and
// link-looking texts, CLabelPath for a folder path on one line.
#pragma once

#include "classlib/classlib.h"
#include "classlib/gdi.h"

#include <string>

// Where one paint puts the text and its underline, in client coordinates.
struct LabelLayout {
    RECT content{};  // the client area less the border
    int textX = 0;
    int textY = 0;
    int underlineY = 0;
    int underlineFrom = 0;  // first pixel of the line
    int underlineTo = 0;    // one past its last pixel
    int shownChars = 0;     // characters drawn (CLabelPath cuts the text)
};

// What both labels share: colours, border, underline, pictures and pointer.
// Clicks reach the page as the static control's STN_CLICKED notification.
class CLabelBase : public classlib::CWnd {
public:
    ~CLabelBase() override;

    void SetTextColor(COLORREF colour) { m_crText = colour; }
    void SetUnderline(bool on, COLORREF colour)
    {
        m_bUnderline = on;
        m_crUnderline = colour;
    }
    void SetBorder(bool on, COLORREF colour)
    {
        m_bBorder = on;
        m_crBorder = colour;
    }
    void SetFillColor(COLORREF colour) { m_crFill = colour; }
    void SuspendUnderline(bool suspend);
    void Redraw();
    // Switches between the highlighted pictures and the others, and redraws.
    void FlipHighlight();
    bool LoadBackground(int id) { return Load(m_bmpBackground[0], id); }
    bool LoadPressedBackground(int id) { return Load(m_bmpBackground[1], id); }
    bool LoadHighlightBackground(int id) { return Load(m_bmpBackground[2], id); }
    bool LoadIconPicture(int id) { return Load(m_bmpIcon[0], id); }
    bool LoadPressedIconPicture(int id) { return Load(m_bmpIcon[1], id); }
    bool LoadHighlightIconPicture(int id) { return Load(m_bmpIcon[2], id); }
    // nullptr loads the default hand pointer (it may come out as none).
    void SetHoverCursor(HCURSOR cursor);
    HCURSOR GetHoverCursor() const { return m_hCursor; }
    COLORREF GetTextColor() const { return m_crText; }
    bool HasUnderline() const { return m_bUnderline; }

    // Paints the label into the DC as its WM_PAINT does, with the given
    // client rectangle and the control's font.
    LabelLayout Draw(HDC dc, const RECT& client);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The label's own choices: the border's inset, the unscaled text margin,
    // and how the text goes out.
    virtual bool ScalesMargins() const = 0;
    virtual void DrawLabelText(HDC dc, const std::wstring& text, const TEXTMETRICW& tm,
                               LabelLayout& layout) = 0;

    BOOL m_bBorder = FALSE;
    BOOL m_bHighlighted = FALSE;
    BOOL m_bPressed = FALSE;
    BOOL m_bUnderline = FALSE;
    BOOL m_bSavedUnderline = FALSE;
    BOOL m_bUnderlineSuspended = FALSE;
    classlib::CBitmapHandle m_bmpBackground[3];  // normal, pressed, highlighted
    classlib::CBitmapHandle m_bmpIcon[3];
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBorder = RGB(0, 0, 0);
    COLORREF m_crFill = RGB(255, 255, 255);
    COLORREF m_crUnderline = RGB(0, 0, 255);
    HCURSOR m_hCursor = nullptr;
    bool m_bOwnCursor = false;

private:
    static bool Load(classlib::CBitmapHandle& slot, int id);
    HBITMAP Pick(const classlib::CBitmapHandle (&slots)[3]) const;
    std::wstring WindowText() const;
};

class CLabelEx : public CLabelBase {
public:
    void SetWordWrap(bool wrap) { m_bWordWrap = wrap ? 1 : 0; }
    bool GetWordWrap() const { return m_bWordWrap != 0; }

protected:
    bool ScalesMargins() const override { return true; }
    void DrawLabelText(HDC dc, const std::wstring& text, const TEXTMETRICW& tm, LabelLayout& layout) override;

private:
    BOOL m_bWordWrap = 1;
};

// One line, cut to the characters that fit, never wrapped, no ellipsis.
class CLabelPath : public CLabelBase {
public:
    // How many characters of the font fit into the width.
    static int FittingChars(int width, const TEXTMETRICW& tm);

protected:
    bool ScalesMargins() const override { return false; }
    void DrawLabelText(HDC dc, const std::wstring& text, const TEXTMETRICW& tm, LabelLayout& layout) override;
};

// The hand pointer that labels and links fall back on: cursor 106 of the
// Windows help program, copied; nullptr when it cannot be had.
HCURSOR LoadDefaultHandCursor();
