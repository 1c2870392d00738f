/*
 * Paints static labels that can carry a border, a background picture, an icon and an underline.
 * WM_PAINT leads to Draw, which lays down border, background and icon in that order, works out the
 * text position in a LabelLayout and leaves the text to the derived label's DrawLabelText.
 * CLabelEx wraps its text or writes one line, while CLabelPath cuts it to an estimated number of
 * characters. The setters only store their values, so a change shows after Redraw or the next
 * paint.
 */
#include "ui/controls/labels.h"

#include "ui/skin.h"

#include <algorithm>
#include <climits>

namespace {
int Width(const RECT& r)
{
    return r.right - r.left;
}
int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// LineTo leaves out its end point, so x1 = 10 and x2 = 60 paint pixels 10 to 59.
void Line(HDC dc, int x1, int x2, int y, COLORREF colour)
{
    classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, colour));
    classlib::CSelectObject withPen(dc, pen);
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
}

int TextWidth(HDC dc, const std::wstring& text)
{
    SIZE size{};
    if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}
}  // namespace

HCURSOR LoadDefaultHandCursor()
{
    wchar_t folder[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path = std::wstring(folder) + L"\\winhlp32.exe";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return nullptr;
    HCURSOR cursor = nullptr;
    constexpr int kHelpHandCursor = 106;  // an id of the help viewer's, not ours
    // A cursor from LoadCursorW is shared and tied to its module, so a copy is taken before
    // FreeLibrary; the caller owns that copy and must destroy it.
    if (HCURSOR shared = LoadCursorW(module, MAKEINTRESOURCEW(kHelpHandCursor)))
        cursor = reinterpret_cast<HCURSOR>(CopyIcon(reinterpret_cast<HICON>(shared)));
    FreeLibrary(module);
    return cursor;
}

// ---- CLabelBase ----

CLabelBase::~CLabelBase()
{
    if (m_bOwnCursor && m_hCursor) DestroyCursor(m_hCursor);
}

// The flag is saved on suspending and put back on resuming, so the calls go in pairs: a second
// suspend in a row would save the cleared flag. Neither call repaints.
void CLabelBase::SuspendUnderline(bool suspend)
{
    if (suspend) {
        m_bSavedUnderline = m_bUnderline;
        m_bUnderline = FALSE;
        m_bUnderlineSuspended = TRUE;
    } else {
        m_bUnderline = m_bSavedUnderline;
        m_bUnderlineSuspended = FALSE;
    }
}

void CLabelBase::Redraw()
{
    // RDW_UPDATENOW has the label painted before the call returns. RDW_ERASE matters because Draw
    // fills its area only when the border is on.
    if (m_hWnd) RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CLabelBase::FlipHighlight()
{
    m_bHighlighted = !m_bHighlighted;
    Redraw();
}

bool CLabelBase::Load(classlib::CBitmapHandle& slot, int id)
{
    slot.Reset(LoadBitmapW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    return slot != nullptr;
}

void CLabelBase::SetHoverCursor(HCURSOR cursor)
{
    // Only a cursor loaded here is destroyed; one passed in stays the caller's and must remain
    // valid while the label uses it.
    if (m_bOwnCursor && m_hCursor) DestroyCursor(m_hCursor);
    m_bOwnCursor = cursor == nullptr;
    m_hCursor = cursor ? cursor : LoadDefaultHandCursor();
}

// Highlighted wins over pressed, and a state without a picture of its own falls through to the
// next, ending at the normal slot, which may be empty.
HBITMAP CLabelBase::Pick(const classlib::CBitmapHandle (&slots)[3]) const
{
    if (m_bHighlighted && slots[2]) return slots[2];
    if (m_bPressed && slots[1]) return slots[1];
    return slots[0];
}

std::wstring CLabelBase::WindowText() const
{
    if (!m_hWnd) return {};
    int n = GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(m_hWnd, text.data(), n + 1)));
    return text;
}

LabelLayout CLabelBase::Draw(HDC dc, const RECT& client)
{
    LabelLayout layout;
    COLORREF oldColour = ::SetTextColor(dc, m_crText);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    HFONT font = m_hWnd ? reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0)) : nullptr;
    classlib::CSelectObject withFont(dc, font);
    RECT r = client;
    classlib::CMemoryDC memory(dc);
    SetMapMode(memory, GetMapMode(dc));

    if (m_bBorder) {
        {
            classlib::CPenHandle pen(CreatePen(PS_SOLID, 1, m_crBorder));
            classlib::CBrushHandle brush(CreateSolidBrush(m_crFill));
            classlib::CSelectObject withPen(dc, pen), withBrush(dc, brush);
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
        }
        int inset = ScalesMargins() ? ScaleByDpi(1) : 1;
        InflateRect(&r, -inset, -inset);
    }
    if (HBITMAP background = Pick(m_bmpBackground)) {
        classlib::CSelectObject withBackground(memory, background);
        BitBlt(dc, r.left, r.top, Width(r), Height(r), memory, 0, 0, SRCCOPY);
    }
    int margin = ScalesMargins() ? ScaleByDpi(4) : 4;
    layout.textX = margin;
    if (HBITMAP icon = Pick(m_bmpIcon)) {
        BITMAP info{};
        GetObjectW(icon, sizeof info, &info);
        if (info.bmHeight > 0) {
            // The icon is stretched to the full inner height and keeps its proportions: a 32 by 16
            // bitmap in a height of 40 becomes 80 wide, and the text starts at 80 plus the margin.
            double ratio = static_cast<double>(info.bmWidth) / info.bmHeight;
            int width = static_cast<int>(Height(r) * ratio);
            classlib::CSelectObject withIcon(memory, icon);
            StretchBlt(dc, r.left, r.top, width, Height(r), memory, 0, 0, info.bmWidth, info.bmHeight,
                       SRCCOPY);
            layout.textX = width + margin;
        }
    }

    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Centres one line of text: height 38, font height 16 and top 1 give 11 + 1 = 12.
    layout.textY = (Height(r) - tm.tmHeight) / 2 + r.top;
    layout.content = r;
    DrawLabelText(dc, WindowText(), tm, layout);

    ::SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    return layout;
}

void CLabelBase::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control lets the mouse through to its parent, so neither clicks
    // nor WM_SETCURSOR would reach the label.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | SS_NOTIFY);
    if (HWND parent = GetParent(m_hWnd)) {
        LRESULT font = SendMessageW(parent, WM_GETFONT, 0, 0);
        SendMessageW(m_hWnd, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    }
}

LRESULT CLabelBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
        case WM_PAINT:
            PaintWindow(m_hWnd, [this](HDC dc, const RECT& client) { Draw(dc, client); });
            return 0;
        case WM_SETCURSOR:
            if (m_hCursor) {
                SetCursor(m_hCursor);
                return TRUE;
            }
            return Default(msg, wParam, lParam);
        default:
            return Default(msg, wParam, lParam);
    }
}

// ---- CLabelEx ----

void CLabelEx::DrawLabelText(HDC dc, const std::wstring& text, const TEXTMETRICW& tm, LabelLayout& layout)
{
    if (!text.empty()) {
        // Wrapped text fills the content area from its top left corner; textX and textY place only
        // the unwrapped text and the underline.
        if (m_bWordWrap) {
            RECT r = layout.content;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK);
        } else {
            TextOutW(dc, layout.textX, layout.textY, text.c_str(), static_cast<int>(text.size()));
        }
    }
    layout.shownChars = static_cast<int>(text.size());
    if (!m_bUnderline) return;
    // Placed for one line also when the text wraps.
    layout.underlineY = layout.textY + tm.tmHeight;
    layout.underlineFrom = layout.textX;
    layout.underlineTo = layout.textX + TextWidth(dc, text);
    Line(dc, layout.underlineFrom, layout.underlineTo, layout.underlineY, m_crUnderline);
}

// ---- CLabelPath ----

int CLabelPath::FittingChars(int width, const TEXTMETRICW& tm)
{
    // The bit is set for variable-pitch fonts, whose wide letters need more
    // room than the average.
    int k = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 4 : 3;
    // Allows twice the average width for a variable-pitch font and one and a half times for a
    // fixed one: an average of 6 gives 12 or 9 pixels, so 300 pixels hold 25 or 33 characters.
    int charWidth = k * tm.tmAveCharWidth / 2;
    if (charWidth <= 0) return INT_MAX;  // a font without widths: nothing to cut by
    return std::max(0, width / charWidth);
}

void CLabelPath::DrawLabelText(HDC dc, const std::wstring& text, const TEXTMETRICW& tm, LabelLayout& layout)
{
    int count = FittingChars(Width(layout.content), tm);
    layout.shownChars = std::min(count, static_cast<int>(text.size()));
    if (layout.shownChars > 0) TextOutW(dc, layout.textX, layout.textY, text.c_str(), layout.shownChars);
    if (!m_bUnderline) return;
    layout.underlineY = layout.textY + tm.tmHeight + 1;
    layout.underlineFrom = layout.textX - 2;
    layout.underlineTo = layout.underlineFrom + TextWidth(dc, text);
    Line(dc, layout.underlineFrom, layout.underlineTo, layout.underlineY, m_crUnderline);
}
