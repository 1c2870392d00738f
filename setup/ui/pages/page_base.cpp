/*
 * Gives the wizard pages their common start-up, message routing and control helpers. CWizardPageOn
 * stores the page's image id on construction, and OnInitDialog sends it to the background window
 * once the base has run. After that OnMessage turns window messages into calls of virtual handlers
 * and passes on to the base whatever they do not take. The free functions set up links and buttons
 * for any page, including those not built on the template.
 */
#include "ui/pages/page_base.h"

#include "ui/skin.h"

#include <shellapi.h>

CVrPngBkDlg* MainBackground()
{
    classlib::CWinApp* app = classlib::AfxGetApp();
    // The cast gives null both when there is no main window and when it is of another type, so
    // callers must allow for null.
    return app ? dynamic_cast<CVrPngBkDlg*>(app->m_pMainWnd) : nullptr;
}

void OpenDocument(const std::wstring& path)
{
    // With an empty path the click on a link opens nothing, yet OpenAgreementLink still reports it
    // as taken.
    if (!path.empty()) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetUpAgreementLinks(classlib::CWnd* page, CLabelEx& license, CLabelEx& privacy, COLORREF colour,
                         bool wordWrap)
{
    license.SubclassDlgItem(IDC_LICENSE_LINK, page);
    privacy.SubclassDlgItem(IDC_PRIVACY_LINK, page);
    for (CLabelEx* link : {&license, &privacy}) {
        link->SetTextColor(colour);
        // With a null instance LoadCursorW returns a shared system cursor, which must not be
        // destroyed.
        link->SetHoverCursor(LoadCursorW(nullptr, IDC_HAND));
        link->SetUnderline(true, RGB(0, 0, 255));
        link->SetWordWrap(wordWrap);
    }
}

bool OpenAgreementLink(int id)
{
    switch (id) {
        case IDC_LICENSE_LINK:
            OpenDocument(SetupState.licenseAgreePath);
            return true;
        case IDC_PRIVACY_LINK:
            OpenDocument(SetupState.privacyPolicyPath);
            return true;
        default:
            return false;
    }
}

// A picture button of a page: its PNGs, caption, colours and font size.
void SetUpPngButton(CPngButton& button, classlib::CWnd* page, int id, const int (&pngs)[4],
                    const std::wstring& caption, int fontSize)
{
    button.SubclassDlgItem(static_cast<UINT>(id), page);
    // The pictures come in the order normal, pressed, hover and off; callers pass 0 for a state
    // without one. The array reference in the signature makes the compiler insist on exactly four.
    button.SetPngIds(pngs[0], pngs[1], pngs[2], pngs[3]);
    button.SetCaption(caption);
    button.SetFontSize(fontSize);
}

// The grey text of the light buttons (Exit, Cancel, Back of the licence).
void SetGreyText(CSoftBitmapButton& button)
{
    button.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
}

template <class Base>
CWizardPageOn<Base>::CWizardPageOn(UINT templateId, UINT imageId, classlib::CWnd* parent)
    : Base(templateId, parent)
{
    // Members of Base depend on the template parameter, so they are found only through this->.
    this->m_nImageId = imageId;
}

template <class Base>
BOOL CWizardPageOn<Base>::OnInitDialog()
{
    // The base must run first: the steps below use the page's window and the background handle.
    BOOL result = Base::OnInitDialog();
    HWND page = this->m_hWnd;
    HICON icon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
    SendMessageW(page, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // The base keeps the background sized and placed with the page.
    if (this->m_hBackground) {
        SetSkin(this->m_nImageId);
        // SW_SHOWNA shows the background without activating it; the page is then raised and
        // brought to the front, so it ends up above.
        ShowWindow(this->m_hBackground, SW_SHOWNA);
    }
    SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(page);
    return result;
}

template <class Base>
void CWizardPageOn<Base>::SetSkin(UINT imageId)
{
    // A page without a background window ignores the call. SendMessageW returns only after the
    // background has dealt with the new image.
    if (this->m_hBackground) SendMessageW(this->m_hBackground, WM_SET_SKIN, imageId, 0);
}

template <class Base>
int CWizardPageOn<Base>::Prompt(int kind, const std::wstring& text)
{
    return PromptOverPage(*this, kind, text);
}

void CentreSquare(HWND control, int side)
{
    if (!control) return;
    RECT box;
    GetWindowRect(control, &box);
    // A box from 100 to 121 has its centre at 110.5, which is cut to 110; with a side of 16 the
    // square starts at 110 - 8 = 102.
    double cx = box.left + (box.right - box.left) / 2.0, cy = box.top + (box.bottom - box.top) / 2.0;
    POINT corner{static_cast<int>(static_cast<int>(cx) - side / 2.0),
                 static_cast<int>(static_cast<int>(cy) - side / 2.0)};
    // MoveWindow places a child in its parent's client coordinates, while the corner was worked
    // out on the screen.
    ScreenToClient(GetParent(control), &corner);
    MoveWindow(control, corner.x, corner.y, side, side, TRUE);
}

template <class Base>
void CWizardPageOn<Base>::SetItemText(int id, const std::wstring& text) const
{
    HWND item = GetDlgItem(this->m_hWnd, id);
    if (!item) return;
    SetWindowTextW(item, text.c_str());
    // A see-through label does not erase its old text: the page repaints
    // what lies under it first.
    RECT r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, this->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // RDW_ALLCHILDREN includes the label in the repaint, and RDW_UPDATENOW does it before
    // returning, so the new text shows even if the caller stays busy afterwards.
    RedrawWindow(this->m_hWnd, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

template <class Base>
void CWizardPageOn<Base>::SetStaticText(CVorlStatic& label, const std::wstring& text) const
{
    label.SetText(text);
    // Before the label is attached to a control only its own text is set; there is no window yet
    // to take the id from.
    if (label.m_hWnd) SetItemText(GetDlgCtrlID(label.m_hWnd), text);
}

template <class Base>
void CWizardPageOn<Base>::ShowItem(int id, bool show) const
{
    if (HWND item = GetDlgItem(this->m_hWnd, id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

template <class Base>
INT_PTR CWizardPageOn<Base>::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    bool taken = false;
    switch (msg) {
        case WM_COMMAND:
            taken = OnCommand(LOWORD(wParam), HIWORD(wParam)) != FALSE;
            break;
        case WM_PAINT:
            taken = OnPaint();
            break;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            break;
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_PROMPT_OPENED:
        case WM_PROMPT_CLOSED:
            // The flag changes before the handler is called, so OnPromptShown already sees the new
            // state.
            this->m_bPromptOpen = msg == WM_PROMPT_OPENED;
            OnPromptShown(msg == WM_PROMPT_OPENED);
            taken = true;
            break;
        case WM_PROGRESS_POS_CHANGED:
            taken = OnProgressPosChanged();
            break;
        case WM_INSTALL_BEGIN:
        case WM_INSTALL_DONE:
        case WM_INSTALL_FAILED:
        case WM_INSTALL_STEP_BEGIN:
        case WM_INSTALL_STEP_END:
        case WM_PROGRESS_CYCLE:
        case WM_PROGRESS_ADVANCE:
            taken = OnWorkerMessage(msg);
            break;
        default:
            break;
    }
    // handled is written here only when a handler took the message; otherwise the base decides
    // both it and the result.
    if (taken) {
        handled = true;
        return TRUE;
    }
    return Base::OnMessage(msg, wParam, lParam, handled);
}

// The template's bodies are in this source file, so each base in use has to be instantiated here.
// A page on a further base would not link without a line of its own.
template class CWizardPageOn<CArcBitmapDialog>;
template class CWizardPageOn<CXResizingDialog>;
