/*
 * Supplies the owner-drawn windows with a cached display scale, the user's system fonts, PNG
 * pictures decoded from resources, and an off-screen surface for painting. Sizes go through
 * ScaleByDpi, which takes the cached factor and causes the screen to be read when there is none
 * yet. DrawPng decodes its picture through LoadPng on each call and keeps nothing afterwards, so
 * GDI+ must be running before either is called. A CMemDC3 does its work by lifetime: its
 * constructor prepares the surface and its destructor copies the result out.
 */
#include "ui/skin.h"

#include "classlib/classlib.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

namespace {
// Zero or less means not read yet; the next DisplayScaleFactor call then asks the screen.
double g_factor = 0.0;

double ReadScreenFactor()
{
    classlib::CScreenDC screen;
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    double f = dpi / 96.0;
    // 100 DPI gives 1.04 and becomes 1.0, while 120 DPI gives 1.25 and stays. A factor below 1.0
    // is kept here, but ScaleByDpi ignores it.
    if (f > 1.0 && f < 1.1) f = 1.0;
    return f;
}
}  // namespace

double DisplayScaleFactor()
{
    if (g_factor <= 0.0) g_factor = ReadScreenFactor();
    return g_factor;
}

void SetDisplayScaleFactor(double factor)
{
    if (factor > 1.0 && factor < 1.1) factor = 1.0;
    g_factor = factor;
}

int ScaleByDpi(int n)
{
    double f = DisplayScaleFactor();
    // The cast cuts the fraction off, so the added half does the rounding: 17 at 1.5 is 25.5, plus
    // 0.5 is 26.
    if (f > 1.0) return static_cast<int>(n * f + 0.5);
    return n;
}

bool GetUiLogFont(int type, LOGFONT& font)
{
    // Checked before anything is written, so the caller's font is untouched on failure.
    if (type < 0 || type > 9) return false;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONT regular = metrics.lfMessageFont;
    LOGFONT gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    switch (type) {
        case 0:
            font = regular;
            break;
        case 1:
            font = metrics.lfStatusFont;
            break;
        case 2:
            font = regular;
            font.lfWeight = FW_BOLD;
            break;
        case 3:
            font = gui;
            font.lfWeight = FW_BOLD;
            break;
        case 4:
            font = regular;
            font.lfUnderline = TRUE;
            break;
        case 5:
            font = gui;
            font.lfUnderline = TRUE;
            break;
        case 6:
            font = regular;
            // Angles are in tenths of a degree: 900 turns the text a quarter turn anticlockwise.
            font.lfEscapement = font.lfOrientation = 900;
            break;
        case 7:
            font = metrics.lfCaptionFont;
            font.lfEscapement = font.lfOrientation = 900;
            break;
        case 8:
            font = metrics.lfSmCaptionFont;
            break;
        case 9:
            font = regular;
            font.lfCharSet = SYMBOL_CHARSET;
            lstrcpynW(font.lfFaceName, L"Marlett", LF_FACESIZE);
            break;
    }
    return true;
}

std::unique_ptr<Gdiplus::Image> LoadPng(HINSTANCE module, UINT id, const wchar_t* type)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!resource) return nullptr;
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || !size) return nullptr;
    // A stream over global memory needs a movable block of its own, which the locked resource is
    // not, so the bytes are copied.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // The stream frees the block when the image lets it go.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Image> image(new Gdiplus::Image(stream, FALSE));
    // The image holds its own reference to the stream, so this gives up just the local one; the
    // block lives until the image is deleted.
    stream->Release();
    if (image->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return image;
}

bool DrawPng(HDC dc, const RECT& rect, HINSTANCE module, UINT id, const wchar_t* type)
{
    auto image = LoadPng(module, id, type);
    if (!image) return false;
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(image.get(), static_cast<INT>(rect.left), static_cast<INT>(rect.top),
                       static_cast<INT>(rect.right - rect.left), static_cast<INT>(rect.bottom - rect.top));
    return true;
}

CMemDC3::CMemDC3(HDC target) : m_pDC(target)
{
    m_bMemDC = GetDeviceCaps(target, TECHNOLOGY) != DT_RASPRINTER;
    if (!m_bMemDC) {
        m_hDC = target;
        return;
    }
    GetClipBox(target, &m_rect);
    m_hDC = m_memory.emplace(target);
    // The bitmap is made from the target, not the memory DC: a new memory DC holds a monochrome
    // bitmap, and one compatible with it would have no colours.
    m_bitmap.Reset(CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top));
    m_withBitmap.emplace(m_hDC, m_bitmap);
    // Drawing uses the target's coordinates.
    SetWindowOrgEx(m_hDC, m_rect.left, m_rect.top, nullptr);
    SetBkColor(m_hDC, RGB(0x3A, 0x3A, 0x3A));
    // With no text and ETO_OPAQUE this just fills the rectangle with the background colour, so
    // whatever the caller leaves undrawn comes out dark grey.
    ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &m_rect, nullptr, 0, nullptr);
}

CMemDC3::~CMemDC3()
{
    if (!m_bMemDC) return;  // the target's handle was borrowed
    // Both sides use the same coordinates because the constructor moved the window origin. The
    // members are destroyed after this body, so the bitmap is still selected during the copy.
    BitBlt(m_pDC, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_hDC,
           m_rect.left, m_rect.top, SRCCOPY);
}

void RoundFrame(HDC dc, const RECT& rect, int corner, COLORREF outline, HBRUSH fill)
{
    classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, outline));
    // Declared after the pen, so the selections are destroyed before the pen is.
    classlib::CSelectObject withPen(dc, pen), withFill(dc, fill);
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, corner, corner);
}
