/*
 * Paints push buttons whose faces are bitmaps or PNG resources, with text over them. Loading fills
 * up to four slots, one per state, and on each paint FaceSlot turns the item state and the tracked
 * hover flag into one slot, which picks the picture and, for the caption, its colour. Bitmap faces
 * go through DrawFacePicture and PNG faces through DrawFace; the text follows, so it lies on top.
 * Setters such as SetTexts and SetPngIds only store values, so a visible button has to be
 * invalidated before a change shows.
 */
#include "ui/controls/buttons.h"

#include "ui/skin.h"

#include <algorithm>

namespace {
COLORREF DefaultTextColour()
{
    return GetSysColor(COLOR_WINDOWFRAME);
}

// A null handle or a failed query gives 0 by 0, which DrawFacePicture and ScaleBitmapForDisplay
// take as nothing to do.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}
}  // namespace

void DrawFacePicture(HDC dc, HBITMAP picture, const RECT& r, bool stretch)
{
    SIZE size = BitmapSize(picture);
    if (size.cx < 1 || size.cy < 1) return;
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width < 1 || height < 1) return;
    // The face is composed in memory and reaches dc in one BitBlt, so the white ground does not
    // flash before the picture. The bitmap is made from dc because a new memory DC holds a
    // monochrome bitmap and would give a monochrome face. It is declared before the DCs so that it
    // outlives them.
    classlib::CBitmapHandle face(CreateCompatibleBitmap(dc, width, height));
    classlib::CMemoryDC source(dc), target(dc);
    classlib::CSelectObject fromPicture(source, picture), intoFace(target, face);
    RECT all{0, 0, width, height};
    FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetStretchBltMode(target, HALFTONE);
    // HALFTONE needs the brush origin set again after the mode, or its pattern may be misaligned.
    SetBrushOrgEx(target, 0, 0, nullptr);
    if (stretch) {
        StretchBlt(target, 0, 0, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);
    } else {
        // The smaller ratio keeps the whole picture inside. A 100 by 50 picture in a 200 by 200
        // face has the ratios 2 and 4, so it becomes 200 by 100 with 50 white rows above and
        // below.
        double s = std::min(static_cast<double>(width) / size.cx, static_cast<double>(height) / size.cy);
        int w = static_cast<int>(size.cx * s), h = static_cast<int>(size.cy * s);
        StretchBlt(target, (width - w) / 2, (height - h) / 2, w, h, source, 0, 0, size.cx, size.cy, SRCCOPY);
    }
    BitBlt(dc, r.left, r.top, width, height, target, 0, 0, SRCCOPY);
}

void ScaleBitmapForDisplay(classlib::CBitmapHandle& bitmap)
{
    if (!bitmap || DisplayScaleFactor() <= 1.0) return;
    SIZE size = BitmapSize(bitmap);
    if (size.cx < 1 || size.cy < 1) return;
    classlib::CBitmapHandle scaled;
    {
        classlib::CScreenDC screen;
        classlib::CMemoryDC source(screen), target(screen);
        classlib::CSelectObject fromOld(source, bitmap);
        // Compatible with the old bitmap, so the copy keeps its colour format.
        scaled.Reset(CreateCompatibleBitmap(source, ScaleByDpi(size.cx), ScaleByDpi(size.cy)));
        classlib::CSelectObject intoScaled(target, scaled);
        SetStretchBltMode(target, HALFTONE);
        SetBrushOrgEx(target, 0, 0, nullptr);
        StretchBlt(target, 0, 0, ScaleByDpi(size.cx), ScaleByDpi(size.cy), source, 0, 0, size.cx, size.cy,
                   SRCCOPY);
    }
    // The inner block has ended the selections by now. GDI does not delete a bitmap that is still
    // selected into a DC, so the old one must be out of its DC before it is replaced.
    bitmap.Reset(scaled.Release());
}

// ---- CSoftBitmapButton ----

CSoftBitmapButton::CSoftBitmapButton()
{
    std::fill(std::begin(m_crText), std::end(m_crText), DefaultTextColour());
}

CSoftBitmapButton::~CSoftBitmapButton()
{
    FreeBitmaps();
}

void CSoftBitmapButton::FreeBitmaps()
{
    for (classlib::CBitmapHandle& bitmap : m_bitmaps) bitmap.Reset();
}

void CSoftBitmapButton::SetTextColors(COLORREF all)
{
    SetTextColors(all, all, all, all);
}

void CSoftBitmapButton::SetTextColors(COLORREF normal, COLORREF active)
{
    SetTextColors(normal, active, active, normal);
}

void CSoftBitmapButton::SetTextColors(COLORREF normal, COLORREF pressed, COLORREF hover)
{
    SetTextColors(normal, pressed, hover, normal);
}

void CSoftBitmapButton::SetTextColors(COLORREF normal, COLORREF pressed, COLORREF hover, COLORREF disabled)
{
    m_crText[kNormal] = normal;
    m_crText[kSelected] = pressed;
    m_crText[kHover] = hover;
    m_crText[kDisabled] = disabled;
}

BOOL CSoftBitmapButton::LoadBitmaps(int normal, int selected, int hover, int disabled)
{
    // All slots are emptied first, so a state whose id is 0 this time does not keep its earlier
    // picture. FaceSlot passes over an empty slot and shows the normal face.
    FreeBitmaps();
    HINSTANCE module = classlib::AfxGetResourceHandle();
    const int ids[4] = {normal, selected, hover, disabled};
    BOOL loaded = TRUE;
    for (int k = 0; k < 4; ++k) {
        if (ids[k]) m_bitmaps[k].Reset(LoadBitmapW(module, MAKEINTRESOURCEW(ids[k])));
        if ((ids[k] || k == kNormal) && !m_bitmaps[k]) loaded = FALSE;
    }
    for (classlib::CBitmapHandle& bitmap : m_bitmaps) ScaleBitmapForDisplay(bitmap);
    return loaded;
}

bool CSoftBitmapButton::LoadBitmapStrip(int id, int count)
{
    FreeBitmaps();
    if (count <= 0) return false;
    classlib::CBitmapHandle strip(LoadBitmapW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    if (!strip) return false;
    SIZE size = BitmapSize(strip);
    // Whole pixels only: a strip 403 wide with a count of 4 gives parts of 100, and the last 3
    // columns are not used. A count of 2 fills the normal and selected slots and leaves the other
    // two empty.
    int part = size.cx / count;
    classlib::CScreenDC screen;
    classlib::CMemoryDC source(screen), target(screen);
    classlib::CSelectObject fromStrip(source, strip);
    for (int k = 0; k < std::min(count, 4); ++k) {
        m_bitmaps[k].Reset(CreateCompatibleBitmap(screen, part, size.cy));
        // The selection ends with each pass. A bitmap can be selected into only one DC at a time,
        // so a part still held here could not be drawn from later.
        classlib::CSelectObject intoPart(target, m_bitmaps[k]);
        BitBlt(target, 0, 0, part, size.cy, source, k * part, 0, SRCCOPY);
    }
    return true;
}

void CSoftBitmapButton::PreSubclassWindow()
{
    LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    // The button type is a number in the low style bits. BS_OWNERDRAW (0xB) contains the bits of
    // BS_PUSHBUTTON (0) and BS_DEFPUSHBUTTON (1), so the OR turns either into an owner-drawn
    // button.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | BS_OWNERDRAW);
}

LRESULT CSoftBitmapButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_MOUSEMOVE:
            // A TME_LEAVE request is used up by the one WM_MOUSELEAVE it brings, so it is made
            // anew each time the pointer enters. The flag keeps further moves from asking again
            // and from repainting the button at every step.
            if (!m_bHover) {
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof track;
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = m_hWnd;
                track.dwHoverTime = 0;
                TrackMouseEvent(&track);
                m_bHover = 1;
                InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            m_bHover = 0;
            InvalidateRect(m_hWnd, nullptr, FALSE);
            return 0;
        default:
            break;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}

LOGFONT CSoftBitmapButton::CaptionLogFont(int size) const
{
    LOGFONT font{};
    GetUiLogFont(0, font);
    // A positive height asks for a cell of that height, leading included, rather than for the
    // height of the characters alone.
    font.lfHeight = ScaleByDpi(size);
    return font;
}

void CSoftBitmapButton::DrawCaption(HDC dc, const RECT& r, COLORREF colour) const
{
    SetBkMode(dc, TRANSPARENT);
    LOGFONT logFont = CaptionLogFont(m_nFontSize);
    classlib::CFontHandle font(CreateFontIndirectW(&logFont));
    classlib::CSelectObject withFont(dc, font);
    COLORREF oldColour = SetTextColor(dc, colour);
    RECT text = r;
    DrawTextW(dc, m_strCaption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, oldColour);
}

void CSoftBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    // One slot serves picture and colour. A disabled button without a disabled picture therefore
    // shows the normal picture with the normal text colour, whatever colour was set for the
    // disabled state.
    int slot = FaceSlot(item->itemState, m_bitmaps);
    DrawFacePicture(item->hDC, m_bitmaps[slot], item->rcItem, (m_bStretch & 0xFF) != 0);
    DrawCaption(item->hDC, item->rcItem, m_crText[slot]);
}

// ---- SelectBitmapButton ----

void SelectBitmapButton::SetTexts(const std::wstring& first, const std::wstring& second)
{
    m_strFirst = first;
    m_strSecond = second;
}

void SelectBitmapButton::SetAnchors(HWND first, HWND second)
{
    m_hFirstAnchor = first;
    m_hSecondAnchor = second;
}

void SelectBitmapButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    HBITMAP picture = m_bitmaps[FaceSlot(item->itemState, m_bitmaps)];
    // Being selected wins over the pressed, disabled and hover faces. There is no fallback to the
    // normal picture here: with an empty selected slot DrawFacePicture gets a null bitmap and
    // draws nothing.
    if (m_bSelected) picture = m_bitmaps[kSelected];
    DrawFacePicture(item->hDC, picture, item->rcItem, (m_bStretch & 0xFF) != 0);
    SetBkMode(item->hDC, TRANSPARENT);
    LOGFONT logFont = CaptionLogFont(m_nTextFontSize);
    classlib::CFontHandle font(CreateFontIndirectW(&logFont));
    classlib::CSelectObject withFont(item->hDC, font);
    COLORREF oldColour = GetTextColor(item->hDC);
    const struct {
        HWND anchor;
        const std::wstring& text;
        COLORREF colour;
    } texts[] = {{m_hFirstAnchor, m_strFirst, m_crFirst}, {m_hSecondAnchor, m_strSecond, m_crSecond}};
    for (const auto& t : texts) {
        if (!t.anchor) continue;
        RECT r;
        GetWindowRect(t.anchor, &r);
        // From screen to button coordinates: an anchor starting at (300, 220) over a button whose
        // client area starts at (280, 200) gets its text at (20, 20). This is worked out at each
        // paint, so a moved anchor is followed the next time the button is drawn.
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        SetTextColor(item->hDC, t.colour);
        DrawTextW(item->hDC, t.text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SetTextColor(item->hDC, oldColour);
}

// ---- CPngButton ----

void CPngButton::SetPngIds(int normal, int pressed, int hover, int disabled)
{
    m_nPngIds[kNormal] = normal;
    m_nPngIds[kSelected] = pressed;
    m_nPngIds[kHover] = hover;
    m_nPngIds[kDisabled] = disabled;
}

int CPngButton::FacePng(UINT state, COLORREF* colour) const
{
    // Here a nonzero resource id counts as a face, just as a non-null bitmap does in the base
    // class.
    int slot = FaceSlot(state, m_nPngIds);
    if (colour) *colour = m_crText[slot];
    return m_nPngIds[slot];
}

LRESULT CPngButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The PNG covers the whole face.
    if (msg == WM_ERASEBKGND) return TRUE;
    return CSoftBitmapButton::WindowProc(msg, wParam, lParam);
}

void CPngButton::DrawFace(HDC dc, const RECT& r, UINT state, COLORREF* colour)
{
    int id = FacePng(state, colour);
    if (id) DrawPng(dc, r, classlib::AfxGetResourceHandle(), static_cast<UINT>(id), L"PNG");
    if (m_bRepaintOnce) {
        // The flag must drop before the redraw. RDW_UPDATENOW has the button painted before
        // RedrawWindow returns, which leads back into this method, and a flag still set would
        // start another redraw each time without end.
        m_bRepaintOnce = 0;
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CPngButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    COLORREF colour = m_crText[kNormal];
    DrawFace(item->hDC, item->rcItem, item->itemState, &colour);
    DrawCaption(item->hDC, item->rcItem, colour);
}

BOOL CPngButton::SnapshotBackground(HDC parentDc)
{
    HWND parent = m_hWnd ? GetParent(m_hWnd) : nullptr;
    if (!parent || !parentDc) return FALSE;
    RECT r;
    GetWindowRect(m_hWnd, &r);
    // BitBlt reads from parentDc in the parent's client coordinates, so the DC's origin must be
    // that of the parent's client area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    int width = r.right - r.left, height = r.bottom - r.top;
    classlib::CBitmapHandle snapshot(CreateCompatibleBitmap(parentDc, width, height));
    if (!snapshot) return FALSE;
    {
        classlib::CMemoryDC memory(parentDc);
        classlib::CSelectObject intoSnapshot(memory, snapshot);
        if (!BitBlt(memory, 0, 0, width, height, parentDc, r.left, r.top, SRCCOPY)) return FALSE;
    }
    // Only a complete copy replaces the kept one; each failure above leaves the earlier background
    // in place. The snapshot is out of its memory DC by now, so PaintBackground can select it into
    // another.
    m_bmpBackground.Reset(snapshot.Release());
    return TRUE;
}

bool CPngButton::PaintBackground(HDC dc) const
{
    BITMAP info{};
    if (!m_bmpBackground || !GetObjectW(m_bmpBackground, sizeof info, &info)) return false;
    classlib::CMemoryDC memory(dc);
    classlib::CSelectObject fromSnapshot(memory, m_bmpBackground);
    // The size comes from the snapshot and not from the window, so a button resized since then is
    // covered only as far as the old size reaches.
    return BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY) != FALSE;
}

bool CPngButton::DrawPngOnWindow(int id)
{
    if (!m_hWnd) return false;
    RECT client;
    GetClientRect(m_hWnd, &client);
    // The temporary DC lives until the full expression ends, which is after DrawPng has returned.
    // The picture lasts until DrawItem next paints the button.
    return DrawPng(classlib::CWindowDC(m_hWnd), client, classlib::AfxGetResourceHandle(),
                   static_cast<UINT>(id), L"PNG");
}

// ---- CFinishPngButton ----

CFinishPngButton::CFinishPngButton()
{
    GetUiLogFont(0, m_lfSecond);
}

void CFinishPngButton::CopyTextLook(const CVorlStatic& label)
{
    label.GetLogFont(m_lfSecond);
    m_crSecond = label.GetTextColor();
    m_nSecondFontSize = label.GetFontSize();
    m_strSecond = label.GetText();
    // This comes last because GetLogFont writes into the same LOGFONT and the size has to be
    // known. The look is a copy, so later changes to the label do not reach the button.
    m_lfSecond.lfHeight = ScaleByDpi(m_nSecondFontSize);
}

void CFinishPngButton::SetSecondTextRect(const RECT& r)
{
    m_rcSecond = r;
    m_bShowSecond = 1;
}

void CFinishPngButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    // No colour is asked for, since the caption is not drawn; the second text has one colour for
    // all states.
    DrawFace(item->hDC, item->rcItem, item->itemState, nullptr);
    if (!m_bShowSecond) return;
    SetBkMode(item->hDC, TRANSPARENT);
    classlib::CFontHandle font(CreateFontIndirectW(&m_lfSecond));
    classlib::CSelectObject withFont(item->hDC, font);
    COLORREF oldColour = SetTextColor(item->hDC, m_crSecond);
    RECT r = m_rcSecond;
    DrawTextW(item->hDC, m_strSecond.c_str(), -1, &r, DT_SINGLELINE);
    SetTextColor(item->hDC, oldColour);
}
