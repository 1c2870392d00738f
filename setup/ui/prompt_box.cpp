#include "prompt_box.h"

#include "../engine/engine.h"
#include "../engine/texts.h"

#include <objidl.h>
#include <gdiplus.h>

namespace {
constexpr int kBackgroundMargin = 40;

HFONT MakeFont(int pixels, int weight)
{
    return CreateFontW(-pixels, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg");
}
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
    if (m_hTitleFont) DeleteObject(m_hTitleFont);
    if (m_hTextFont) DeleteObject(m_hTextFont);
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
    m_hTitleFont = MakeFont(27, FW_NORMAL);
    m_hTextFont = MakeFont(18, FW_NORMAL);
    SendDlgItemMessageW(m_hWnd, IDC_PROMPT_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(m_hTitleFont), FALSE);
    SendDlgItemMessageW(m_hWnd, IDC_PROMPT_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(m_hTextFont), FALSE);
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_TITLE, m_strTitle.c_str());
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_TEXT, m_strText.c_str());
    m_btnImage.SubclassDlgItem(IDC_PROMPT_IMAGE, this);
    m_btnImage.SetPngIds(IDP_PROMPT_IMAGE, 0, 0, 0);
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(2203, texts::k2203).c_str());
    SetDlgItemTextW(m_hWnd, IDC_PROMPT_FORCE_CLOSE, Text(2209, texts::k2209).c_str());
    SetDlgItemTextW(m_hWnd, IDOK, Text(2201, texts::k2201).c_str());
    const struct {
        CPngButton& button;
        int id;
        int pngs[3];
        std::wstring caption;
    } buttons[] = {{m_btnCancel, IDCANCEL, {291, 292, 293}, Text(2203, texts::k2203)},
                   {m_btnForceClose, IDC_PROMPT_FORCE_CLOSE, {288, 289, 290}, Text(2209, texts::k2209)},
                   {m_btnOK, IDOK, {295, 296, 297}, Text(2201, texts::k2201)}};
    for (const auto& b : buttons) {
        b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
        b.button.SetPngIds(b.pngs[0], b.pngs[1], b.pngs[2], 0);
        b.button.SetCaption(b.caption);
        b.button.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
        b.button.SetFontSize(17);
    }
    m_btnOK.SetTextColors(RGB(255, 255, 255));
    if (m_bRetry) {
        SetDlgItemTextW(m_hWnd, IDOK, Text(2208, texts::k2208).c_str());
        m_btnOK.SetCaption(Text(2208, texts::k2208));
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
    if (msg == WM_CTLCOLORSTATIC) {
        int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == IDC_PROMPT_TITLE) SetTextColor(reinterpret_cast<HDC>(wParam), RGB(253, 169, 17));
        if (id == IDC_PROMPT_TEXT) SetTextColor(reinterpret_cast<HDC>(wParam), RGB(77, 77, 77));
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
