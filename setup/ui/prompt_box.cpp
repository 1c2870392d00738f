#include "prompt_box.h"

#include "../engine/engine.h"
#include "../engine/texts.h"

#include <objidl.h>
#include <gdiplus.h>

namespace {
constexpr int kBackgroundMargin = 40;

}  // namespace

CArcBitmapDialog::~CArcBitmapDialog()
{
    if (m_brush) DeleteObject(m_brush);
}

void CArcBitmapDialog::AttachToBackground(CVrPngBkDlg* background)
{
    m_pBackground = background;
    m_hBackground = background ? background->m_hWnd : nullptr;
    if (m_hWnd) SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (m_hBackground) SetWindowPos(m_hBackground, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CArcBitmapDialog::OnInitDialog()
{
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~WS_CAPTION);
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    HWND owner = GetWindow(m_hWnd, GW_OWNER);
    RECT outer, rect;
    GetWindowRect(owner && IsWindowVisible(owner) ? owner : GetDesktopWindow(), &outer);
    GetWindowRect(m_hWnd, &rect);
    SetWindowPos(m_hWnd, nullptr, outer.left + ((outer.right - outer.left) - (rect.right - rect.left)) / 2,
                 outer.top + ((outer.bottom - outer.top) - (rect.bottom - rect.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    m_brush = CreateSolidBrush(m_crKey);
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(m_hWnd, m_crKey, 1, LWA_COLORKEY);
    if (m_hBackground) SetWindowPos(m_hBackground, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

BOOL CArcBitmapDialog::PreTranslateMessage(MSG* msg)
{
    if (m_bPromptOpen && (msg->message == WM_LBUTTONDOWN || msg->message == WM_MOUSEMOVE)) return TRUE;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_F1 || msg->wParam == VK_ESCAPE)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

INT_PTR CArcBitmapDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM, bool& handled)
{
    switch (msg) {
        case WM_CTLCOLORDLG:
            handled = true;
            return reinterpret_cast<INT_PTR>(m_brush);
        case WM_CTLCOLORSTATIC:
            handled = true;
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        case WM_HELP:
            handled = true;
            return TRUE;
        default:
            return 0;
    }
}

CArcTipDialog::CArcTipDialog(classlib::CWnd* parent) : CArcBitmapDialog(IDD_PROMPT_BOX, parent)
{
    m_nImageId = IDP_PROMPT_BACKGROUND;
}

CArcTipDialog::~CArcTipDialog()
{
    if (m_bCounted) InterlockedDecrement(&SetupState.openPromptCount);
}

void CArcTipDialog::SetMessage(int kind, const std::wstring& text)
{
    m_nKind = kind;
    m_strTitle = Text(2015, texts::k2015Title);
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
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(2203, texts::k2203).c_str());
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_FORCE_CLOSE, Text(2209, texts::k2209).c_str());
    SetDlgItemTextW(m_hWnd, IDOK, Text(2201, texts::k2201).c_str());
    if (m_bRetry) {
        SetDlgItemTextW(m_hWnd, IDOK, Text(2208, texts::k2208).c_str());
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
        int width = box.right - box.left + 2 * kBackgroundMargin;
        int height = box.bottom - box.top + 2 * kBackgroundMargin;
        SetWindowPos(m_pBackground->m_hWnd, nullptr, box.left - kBackgroundMargin,
                     box.top - kBackgroundMargin, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (msg == WM_NCHITTEST) {
        handled = true;
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, HTNOWHERE);
        return TRUE;
    }
    if (msg == WM_DRAWITEM && wParam == IDC_PROMPT_IMAGE) {
        handled = true;
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (auto image = LoadPngResource(IDP_PROMPT_IMAGE)) {
            Gdiplus::Graphics graphics(item->hDC);
            graphics.DrawImage(image.get(), static_cast<INT>(item->rcItem.left),
                               static_cast<INT>(item->rcItem.top),
                               static_cast<INT>(item->rcItem.right - item->rcItem.left),
                               static_cast<INT>(item->rcItem.bottom - item->rcItem.top));
        }
        return TRUE;
    }
    return CArcBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

namespace {

// The prompt on a background window of its own: the road of start-up, the
// maintenance road and the install steps.
int RunPrompt(int kind, const std::wstring& text, HWND page, bool retry, int* outcome)
{
    CVrPngTipBKDlg background(nullptr);
    CArcTipDialog box(&background);
    box.SetMessage(kind, text);
    box.SetRetryMode(retry);
    if (background.Create(IDD_PROMPT_BACKGROUND, nullptr)) ShowWindow(background.m_hWnd, SW_SHOW);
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

}  // namespace

int ShowPrompt(int kind, const std::wstring& text)
{
    return RunPrompt(kind, text, nullptr, false, nullptr);
}

int PromptFromWorker(int kind, const std::wstring& text, HWND page)
{
    if (page) PostMessageW(page, WM_PROMPT_OPENED, 0, 0);
    int result = RunPrompt(kind, text, page, false, nullptr);
    if (page) PostMessageW(page, WM_PROMPT_CLOSED, 0, 0);
    return result;
}

int ShowRetryPrompt(const std::wstring& text)
{
    int outcome = -1;
    RunPrompt(PROMPT_OK_CANCEL, text, nullptr, true, &outcome);
    return outcome;
}
