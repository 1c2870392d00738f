// The skinned bases of the wizard's pages: a dialog painted with a bitmap of
// the resource library, the colour-keyed page that sits on a PNG background
// window, and the page with a minimum size, anchored controls and a size grip.
#pragma once

#include <string>
#include <vector>

#include "ui/dib_bitmap.h"
#include "ui/png_background.h"

constexpr int BITMAP_TILE = 0;
constexpr int BITMAP_STRETCH = 1;
constexpr int BITMAP_CENTER = 2;

class CBitmapDialog : public classlib::CDialog {
public:
    CBitmapDialog(UINT templateId, classlib::CWnd* parent) : CDialog(templateId, parent) {}
    CBitmapDialog(const wchar_t* templateName, classlib::CWnd* parent) : CDialog(templateName, parent) {}
    // Without a template yet: Create names it.
    CBitmapDialog() : CDialog(0u, nullptr) {}
    // Loads the background bitmap; FALSE (and default erasing) when it does
    // not load.
    BOOL SetBitmap(UINT id, int drawMode);
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // A disabled page takes no keys and no clicks, also those that a modal
    // loop above it offers it first.
    BOOL PreTranslateMessage(MSG* msg) override;

    CDIBitmap m_bitmap;
    int m_nDrawMode = BITMAP_TILE;
    HBRUSH m_brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    int m_nBitmapId = 0;

protected:
    // A page of this plain kind has no covered state: a prompt the engine
    // opens over it (WM_PROMPT_OPENED) disables it until WM_PROMPT_CLOSED.
    bool m_bDisabledForPrompt = false;
    // The brush for a WM_CTLCOLOR* message, nullptr for the default
    // colouring. The default gives the control object its reflected
    // notification first, so a control's own colours still apply.
    virtual HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control);
    HBRUSH DefaultCtlColor(UINT msg, HDC dc, HWND control);
    // With a bitmap, buttons and statics other than trackbars are drawn
    // transparent over it.
    bool ShowsBitmapBehind(UINT msg, HWND control) const;
    // FALSE: the default erasing was wanted.
    BOOL OnEraseBkgnd(HDC dc);
    void DefaultErase(HDC dc);
    bool RealizeBitmapPalette(bool background);
};

// The answer of the pages that colour their static texts themselves: the
// setup's text colour (Setup.ini), see-through, over whatever lies below.
HBRUSH StaticInSetupColour(HDC dc);

// A caption-less page whose own background is painted in a key colour and
// made transparent, so that the PNG background window behind it shows. The
// background window follows the page's size and position.
class CArcBitmapDialog : public CBitmapDialog {
public:
    CArcBitmapDialog(UINT templateId, classlib::CWnd* parent) : CBitmapDialog(templateId, parent) {}
    CArcBitmapDialog(const wchar_t* templateName, classlib::CWnd* parent)
        : CBitmapDialog(templateName, parent)
    {
    }
    void AttachToBackground(CVrPngBkDlg* background);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    UINT m_nImageId = 0;
    HWND m_hBackground = nullptr;
    CVrPngBkDlg* m_pBackground = nullptr;
    bool m_bPromptOpen = false;
    COLORREF m_crKey = RGB(230, 230, 250);

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;
    void SyncBackgroundSize();
    void OnMove(int x, int y);
    // Made when the page is initialised; m_brush then hands it out.
    classlib::CBrushHandle m_keyBrush;
};

constexpr UINT ANCHOR_MOVE_X = 1;
constexpr UINT ANCHOR_MOVE_Y = 2;
constexpr UINT ANCHOR_SIZE_X = 4;
constexpr UINT ANCHOR_SIZE_Y = 8;

class CXResizingDialog : public CArcBitmapDialog {
public:
    CXResizingDialog(UINT templateId, classlib::CWnd* parent)
        : CArcBitmapDialog(templateId, parent), m_nDialogTemplateId(static_cast<int>(templateId))
    {
    }
    // A named template has no number: the key is then "0".
    CXResizingDialog(const wchar_t* templateName, classlib::CWnd* parent)
        : CArcBitmapDialog(templateName, parent), m_nDialogTemplateId(0)
    {
    }
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Appends an anchored control; its index, or 0 (nothing added) without
    // anchor flags.
    int AddAnchor(UINT id, UINT flags);
    // The template id as lower-case hexadecimal text.
    virtual std::wstring GetDialogKey() const;
    // The grip's corner answers HTBOTTOMRIGHT where the colour-keyed page's
    // own hit test says HTCLIENT. Deliberately not wired to WM_NCHITTEST:
    // the grip is drawn but does not resize the page.
    LRESULT OnGripHitTest(POINT screen);

    BOOL m_bShowGripper = TRUE;
    SIZE m_szMinTrack{};
    SIZE m_szLast{};
    std::vector<UINT> m_anchors;
    int m_nDialogTemplateId;
    RECT m_rcGripper{};

protected:
    // With its bitmap, buttons and statics other than trackbars colour as
    // on a plain bitmap page; everything else as on the colour-keyed page.
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;
    void OnSize(UINT type, int cx, int cy);
    void PaintGripper();
};

// A second set of skinned bases that no page uses: a caption-less window
// whose body is a white rectangle with rounded corners, and whose window
// region is cut to that shape.
class CVrDialog : public classlib::CDialog {
public:
    CVrDialog(UINT templateId, classlib::CWnd* parent) : CDialog(templateId, parent) {}
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Fills the rounded body with m_brush on dc and gives the window the
    // rounded region.
    void PaintBody(HDC dc);

    classlib::CBrushHandle m_brush;
};

// Escape and Enter do not end it.
class CVrDialogEx : public CVrDialog {
public:
    using CVrDialog::CVrDialog;
    BOOL PreTranslateMessage(MSG* msg) override;
};

// The rounded body painted with a bitmap of the resource library, stretched
// to the window's size, as the brush's pattern.
class CVrBitmapDialog : public CVrDialogEx {
public:
    using CVrDialogEx::CVrDialogEx;
    // FALSE when the bitmap does not load; the same id again answers as before.
    BOOL SetBackgroundBitmap(UINT id);

    classlib::CBitmapHandle m_bitmap;
    BOOL m_bBrushMade = FALSE;
    int m_nBitmapId = -1;

private:
    HBITMAP LoadStretchedBitmap(UINT id) const;
};
