// What every owner-drawn part of the wizard shares: the display scale, the
// class library's UI fonts, PNG resources drawn through GDI+, and a
// double-buffered drawing surface.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <optional>

#include "classlib/gdi.h"

namespace Gdiplus {
class Image;
}

// The display scale factor: the screen's logical horizontal DPI over 96,
// where a factor above 1.0 and below 1.1 counts as 1.0. Read once, on first
// use.
double DisplayScaleFactor();
// Replaces the factor (the scaling tests run at chosen factors); 0 reads the
// screen again on next use.
void SetDisplayScaleFactor(double factor);
// n scaled by the display factor when it is above 1.0, rounded half up;
// otherwise n unchanged.
int ScaleByDpi(int n);

// The class library's UI fonts: 0 regular, 1 tool tip, 2 bold, 3 default-GUI
// bold, 4 underlined, 5 default-GUI underlined, 6 vertical, 7 vertical
// caption, 8 small, 9 symbol. False (and nothing written) for any other type.
bool GetUiLogFont(int type, LOGFONT& font);

// A PNG resource (any resource type, "PNG" for every caller) decoded by
// GDI+; the image keeps its copy of the bytes. nullptr when missing or
// undecodable.
std::unique_ptr<Gdiplus::Image> LoadPng(HINSTANCE module, UINT id, const wchar_t* type);
// Draws the PNG stretched over the rectangle; false when it cannot be loaded.
bool DrawPng(HDC dc, const RECT& rect, HINSTANCE module, UINT id, const wchar_t* type);

// A rounded rectangle outlined by a solid 1-pixel pen of the outline colour,
// filled with the brush (a stock NULL_BRUSH leaves the inside as it is).
void RoundFrame(HDC dc, const RECT& rect, int corner, COLORREF outline, HBRUSH fill);

// Paints the window's update region: draw(dc, client rectangle) between
// BeginPaint and EndPaint.
template <class Draw>
void PaintWindow(HWND hwnd, Draw draw)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    draw(dc, client);
    EndPaint(hwnd, &ps);
}

// Double buffering for one paint: drawing on this DC goes to an off-screen
// bitmap of the target's clip box, copied to the target when the object goes
// out of scope. On a printer it draws straight onto the target.
class CMemDC3 {
public:
    explicit CMemDC3(HDC target);
    ~CMemDC3();
    CMemDC3(const CMemDC3&) = delete;
    CMemDC3& operator=(const CMemDC3&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

private:
    HDC m_pDC = nullptr;
    RECT m_rect{};
    BOOL m_bMemDC = FALSE;
    // Off-screen only; on a printer none of them is made.
    std::optional<classlib::CMemoryDC> m_memory;
    classlib::CBitmapHandle m_bitmap;
    std::optional<classlib::CSelectObject> m_withBitmap;
    HDC m_hDC = nullptr;  // the memory DC, or the target on a printer
};
