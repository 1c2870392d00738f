#include "ui/prompt_box.h"

#include "engine/engine.h"
#include "engine/texts.h"
#include "ui/skin.h"
#include "ui/png_background.h"

#include <objidl.h>
#include <gdiplus.h>

CArcTipDialog::CArcTipDialog(classlib::CWnd* parent) : CArcBitmapDialog(IDD_PROMPT_BOX, parent)
{
    m_nImageId = IDP_PROMPT_BACKGROUND;
}

CArcTipDialog::~CArcTipDialog()
{
    // Enabled before the background goes, so that the page takes the
    // activation back from it.
    if (m_hDisabledPage) EnableWindow(m_hDisabledPage, TRUE);
    if (m_pOwnedBackground) {
        if (m_pOwnedBackground->m_hWnd) SendMessageW(m_pOwnedBackground->m_hWnd, WM_CLOSE, 0, 0);
        m_pOwnedBackground.reset();
    }
    if (m_bCounted) InterlockedDecrement(&SetupState.openPromptCount);
    if (m_pOwnerPage) {
        m_pOwnerPage->m_bPromptOpen = false;
        m_pOwnerPage = nullptr;
    }
}

void CArcTipDialog::AttachBackground(CBitmapDialog* page, std::unique_ptr<CVrPngTipBKDlg> background)
{
    if (background->Create(IDD_PROMPT_BACKGROUND, page)) ShowWindow(background->m_hWnd, SW_HIDE);
    m_pOwnedBackground = std::move(background);
    AttachToBackground(m_pOwnedBackground.get());
    m_pOwnedBackground->SetImageAndSize(m_nImageId, 500, 280);
    // A page of the colour-keyed kind has a background window of its own and
    // a covered flag; a plain bitmap page has neither.
    auto* arcPage = dynamic_cast<CArcBitmapDialog*>(page);
    if (HWND tip = m_pOwnedBackground->m_hWnd) {
        HWND under = arcPage && arcPage->m_hBackground ? arcPage->m_hBackground : page->m_hWnd;
        RECT outer, rect;
        GetWindowRect(under, &outer);
        GetWindowRect(tip, &rect);
        SetWindowPos(tip, nullptr, outer.left + ((outer.right - outer.left) - (rect.right - rect.left)) / 2,
                     outer.top + ((outer.bottom - outer.top) - (rect.bottom - rect.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_hOwnerPage = page->m_hWnd;
    if (arcPage) {
        m_pOwnerPage = arcPage;
        arcPage->m_bPromptOpen = true;
    } else if (page->m_hWnd && IsWindowEnabled(page->m_hWnd)) {
        // A page without the covered flag would still take clicks under the
        // box: it is disabled while the box is open.
        EnableWindow(page->m_hWnd, FALSE);
        m_hDisabledPage = page->m_hWnd;
    }
}

void CArcTipDialog::SetMessage(int kind, const std::wstring& text)
{
    m_nKind = kind;
    m_strTitle = Text(texts::kProductTitle);
    m_strText = text;
}

BOOL CArcTipDialog::OnInitDialog()
{
    CArcBitmapDialog::OnInitDialog();
    m_bCounted = true;
    if (InterlockedIncrement(&SetupState.openPromptCount) > 1) {
        // Only one box at a time in the whole program: this one gives way.
        SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    m_stcTitle.SubclassDlgItem(IDC_PROMPT_TITLE, this);
    m_stcText.SubclassDlgItem(IDC_PROMPT_TEXT, this);
    m_stcTitle.SetText(m_strTitle);
    m_stcTitle.SetTextSizeAndColor(27, RGB(253, 169, 17));
    m_stcText.SetText(m_strText);
    m_stcText.SetTextSizeAndColor(18, RGB(77, 77, 77));
    // The labels draw their own texts; the window texts stay in step for
    // whoever reads the box.
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_TITLE, m_strTitle.c_str());
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_TEXT, m_strText.c_str());
    m_btnImage.SubclassDlgItem(IDC_PROMPT_IMAGE, this);
    m_btnImage.SetPngIds(IDP_PROMPT_IMAGE, 0, 0, 0);
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(texts::kCancel).c_str());
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_FORCE_CLOSE, Text(texts::kForceClose).c_str());
    SetDlgItemTextW(m_hWnd, IDOK, Text(texts::kOk).c_str());
    const struct {
        CPngButton& button;
        int id;
        int pngs[3];
        std::wstring caption;
    } buttons[] = {
        {m_btnCancel,
         IDCANCEL,
         {IDP_PROMPT_CANCEL, IDP_PROMPT_CANCEL_PRESSED, IDP_PROMPT_CANCEL_HOVER},
         Text(texts::kCancel)},
        {m_btnForceClose,
         IDC_PROMPT_FORCE_CLOSE,
         {IDP_PROMPT_FORCE_CLOSE, IDP_PROMPT_FORCE_CLOSE_PRESSED, IDP_PROMPT_FORCE_CLOSE_HOVER},
         Text(texts::kForceClose)},
        {m_btnOK, IDOK, {IDP_PROMPT_OK, IDP_PROMPT_OK_PRESSED, IDP_PROMPT_OK_HOVER}, Text(texts::kOk)}};
    for (const auto& b : buttons) {
        b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
        b.button.SetPngIds(b.pngs[0], b.pngs[1], b.pngs[2], 0);
        b.button.SetCaption(b.caption);
        b.button.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
        b.button.SetFontSize(17);
    }
    m_btnOK.SetTextColors(RGB(255, 255, 255));
    if (m_bRetry) {
        SetDlgItemTextW(m_hWnd, IDOK, Text(texts::kRetry).c_str());
        m_btnOK.SetCaption(Text(texts::kRetry));
    } else {
        ShowWindow(GetDlgItem(m_hWnd, IDC_PROMPT_FORCE_CLOSE), SW_HIDE);
        if (m_nKind == PROMPT_OK_ONLY) ShowWindow(GetDlgItem(m_hWnd, IDCANCEL), SW_HIDE);
    }
    RECT box;
    GetWindowRect(m_hWnd, &box);
    if (m_hOwnerPage) {
        RECT page;
        GetWindowRect(m_hOwnerPage, &page);
        int dy = ((page.bottom - page.top) - (box.bottom - box.top)) / 2;
        int dx = ((page.right - page.left) - (box.right - box.left)) / 2;
        MoveWindow(m_hWnd, page.left + dx, page.top + dy, page.right - page.left - 2 * dx,
                   page.bottom - page.top - 2 * dy, TRUE);
        GetWindowRect(m_hWnd, &box);
    }
    if (m_pBackground && m_pBackground->m_hWnd) {
        int margin = ScaleByDpi(40);
        int width = box.right - box.left + 2 * margin;
        int height = box.bottom - box.top + 2 * margin;
        SetWindowPos(m_pBackground->m_hWnd, nullptr, box.left - margin, box.top - margin, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(m_pBackground->m_hWnd, WM_SET_SKIN, SKIN_RESIZE, MAKELPARAM(width, height));
        ShowWindow(m_pBackground->m_hWnd, SW_SHOW);
    }
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

void CArcTipDialog::OnCancel()
{
    m_nResult = 0;
    CArcBitmapDialog::OnCancel();
}

INT_PTR CArcTipDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_PROMPT_FORCE_CLOSE:
                handled = true;
                m_nResult = 1;
                OnOK();
                return TRUE;
            case IDOK:
                handled = true;
                m_nResult = 2;
                OnOK();
                return TRUE;
            case IDCANCEL:
                handled = true;
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    if (msg == WM_MOVE) return 0;  // a box does not move its background
    if (msg == WM_SIZE) {
        // The box's background surrounds it with a wider margin than a page's,
        // and belongs to no page.
        RECT box;
        GetWindowRect(m_hWnd, &box);
        int margin = ScaleByDpi(40);
        InflateRect(&box, margin, margin);
        SendMessageW(
            m_hBackground, WM_SET_SKIN, SKIN_RESIZE,
            MAKELPARAM(static_cast<WORD>(box.right - box.left), static_cast<WORD>(box.bottom - box.top)));
        return 0;
    }
    if (msg == WM_NCHITTEST) {
        handled = true;
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, HTNOWHERE);
        return TRUE;
    }
    return CArcBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

namespace {

// Runs the prompt box over a background of its own. The engine's prompt
// functions come here once the program installed the box.
int RunPromptBox(int kind, const std::wstring& text, HWND page, bool retry, int* outcome)
{
    // A box that stands for a page is owned by the page (its background, and
    // the box through the background): a page brought forward keeps the box
    // in front of it, as it does for a box it opens itself.
    classlib::CWnd owner;
    if (page) owner.m_hWnd = GetAncestor(page, GA_ROOT);
    CVrPngTipBKDlg background(nullptr);
    CArcTipDialog box(&background);
    box.SetMessage(kind, text);
    box.SetRetryMode(retry);
    if (background.Create(IDD_PROMPT_BACKGROUND, owner.m_hWnd ? &owner : nullptr))
        ShowWindow(background.m_hWnd, SW_SHOW);
    box.AttachToBackground(&background);
    background.SetImageAndSize(box.m_nImageId, 490, 280);
    if (page) box.m_hOwnerPage = page;
    INT_PTR result = box.DoModal();
    if (outcome) *outcome = result == -1 ? -1 : box.GetResult();
    if (background.m_hWnd) {
        SendMessageW(background.m_hWnd, WM_CLOSE, 0, 0);
        background.DestroyWindow();
    }
    return static_cast<int>(result);
}

void ShowUninstallSplash(bool show)
{
    static std::unique_ptr<CPngTransparentWndDlg> splash;
    if (show) {
        splash = std::make_unique<CPngTransparentWndDlg>(nullptr);
        splash->Create(IDD_PROMPT_BACKGROUND, nullptr);
    } else if (splash) {
        splash->DestroyWindow();
        splash.reset();
    }
}

}  // namespace

void InstallSetupWindows()
{
    EngineWindows windows;
    windows.prompt = &RunPromptBox;
    windows.uninstallSplash = &ShowUninstallSplash;
    SetEngineWindows(windows);
}

int PromptOverPage(CBitmapDialog& page, int kind, const std::wstring& text)
{
    auto background = std::make_unique<CVrPngTipBKDlg>(nullptr);
    CArcTipDialog box(background.get());
    box.SetMessage(kind, text);
    box.AttachBackground(&page, std::move(background));
    return static_cast<int>(box.DoModal());
}
