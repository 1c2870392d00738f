// The wizard's picture buttons: owner-drawn push buttons whose face is a
// picture chosen by the button's state, with a caption drawn over it.
#pragma once

#include "ui/controls/static_progress.h"

#include <string>

#include "classlib/classlib.h"
#include "classlib/gdi.h"

// Draws the picture into r on a white ground: stretched over all of r, or
// scaled to fit with its proportions kept and centred. A bitmap without
// pixels draws nothing.
void DrawFacePicture(HDC dc, HBITMAP picture, const RECT& r, bool stretch);
// Replaces the bitmap by a copy scaled with ScaleByDpi in both directions;
// nothing changes at a display factor of 1.0 or for an empty bitmap.
void ScaleBitmapForDisplay(classlib::CBitmapHandle& bitmap);

class CSoftBitmapButton : public classlib::CButton {
public:
    CSoftBitmapButton();
    ~CSoftBitmapButton() override;
    CSoftBitmapButton(const CSoftBitmapButton&) = delete;
    CSoftBitmapButton& operator=(const CSoftBitmapButton&) = delete;

    void SetFontSize(int size) { m_nFontSize = size; }
    void SetCaption(const std::wstring& caption) { m_strCaption = caption; }
    const std::wstring& GetCaption() const { return m_strCaption; }
    // One colour for every state; two: normal and disabled, pressed and
    // hover; three: normal and disabled, pressed, hover; four: each state.
    void SetTextColors(COLORREF all);
    void SetTextColors(COLORREF normal, COLORREF active);
    void SetTextColors(COLORREF normal, COLORREF pressed, COLORREF hover);
    void SetTextColors(COLORREF normal, COLORREF pressed, COLORREF hover, COLORREF disabled);
    void SetStretch(bool stretch) { m_bStretch = stretch ? 1 : 0; }

    // Bitmaps of the current resource module (id 0: none), scaled for the
    // display; false when the normal bitmap or any other that was asked for
    // cannot be loaded (the others are kept).
    BOOL LoadBitmaps(int normal, int selected, int hover, int disabled);
    // One bitmap cut into count equal parts from the left: normal, selected,
    // hover, disabled, as far as count reaches. Not scaled.
    bool LoadBitmapStrip(int id, int count);

    bool IsHover() const { return m_bHover != 0; }
    // The caption's font: the regular UI font at ScaleByDpi(font size).
    LOGFONT CaptionLogFont(int size) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    enum { kNormal, kSelected, kHover, kDisabled };
    // The face a button in this state shows: pressed, else disabled, else
    // hovered, each only when the button has a face for it; else normal.
    template <class Face>
    int FaceSlot(UINT state, const Face (&faces)[4]) const
    {
        if ((state & ODS_SELECTED) && faces[kSelected]) return kSelected;
        if ((state & ODS_DISABLED) && faces[kDisabled]) return kDisabled;
        if (m_bHover && faces[kHover]) return kHover;
        return kNormal;
    }
    classlib::CBitmapHandle m_bitmaps[4];
    COLORREF m_crText[4];

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The caption centred on one line in the rectangle.
    void DrawCaption(HDC dc, const RECT& r, COLORREF colour) const;
    void FreeBitmaps();

    int m_bHover = 0;
    int m_bStretch = 1;
    int m_nFontSize = 14;
    std::wstring m_strCaption;
};

// One of a group of picture choices: the selected picture while selected,
// and two texts placed on the rectangles of two other windows.
class SelectBitmapButton : public CSoftBitmapButton {
public:
    void SetTexts(const std::wstring& first, const std::wstring& second);
    void SetAnchors(HWND first, HWND second);
    void SetSelected(bool selected) { m_bSelected = selected; }
    bool IsSelected() const { return m_bSelected; }
    void SetTextFontSize(int size) { m_nTextFontSize = size; }
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    COLORREF m_crFirst = RGB(7, 25, 54);
    COLORREF m_crSecond = RGB(60, 68, 94);

private:
    std::wstring m_strFirst, m_strSecond;
    HWND m_hFirstAnchor = nullptr, m_hSecondAnchor = nullptr;
    bool m_bSelected = false;
    int m_nTextFontSize = 20;
};

// A picture button whose faces are PNG resources (type "PNG") of the current
// resource module.
class CPngButton : public CSoftBitmapButton {
public:
    // Pressed, hover and disabled 0: that state shows the normal PNG.
    void SetPngIds(int normal, int pressed, int hover, int disabled);
    // The next drawing rebuilds the button's look from what lies under it.
    void SetRepaintOnce() { m_bRepaintOnce = 1; }
    // The PNG and caption colour of a draw state (ODS_* flags) and the
    // button's hover flag.
    int FacePng(UINT state, COLORREF* colour) const;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // Keeps what lies under the button: the button's rectangle of its
    // parent's client area as painted on parentDc. FALSE when it cannot be
    // copied.
    BOOL SnapshotBackground(HDC parentDc);
    // Paints the kept background over the client area of dc; false when
    // none was kept.
    bool PaintBackground(HDC dc) const;
    // Draws a PNG of the current resource module over the whole client
    // area through the button's window DC; false when it cannot be loaded.
    bool DrawPngOnWindow(int id);

    int m_nPngIds[4] = {};

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DrawFace(HDC dc, const RECT& r, UINT state, COLORREF* colour);
    int m_bRepaintOnce = 0;
    classlib::CBitmapHandle m_bmpBackground;
};

// A workspace tile of the finish page: the picture of CPngButton and, in
// place of the caption, a second text in a look copied from a label.
class CFinishPngButton : public CPngButton {
public:
    CFinishPngButton();
    // The label's font, colour, size and text; the font then gets the height
    // ScaleByDpi(size).
    void CopyTextLook(const CVorlStatic& label);
    // Where the second text goes, in the button's client coordinates; from
    // now on it is drawn.
    void SetSecondTextRect(const RECT& r);
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    std::wstring m_strSecond;
    int m_nSecondFontSize = 20;
    COLORREF m_crSecond = RGB(77, 77, 77);
    LOGFONT m_lfSecond{};
    int m_bShowSecond = 0;
    RECT m_rcSecond{};
};
