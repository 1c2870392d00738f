/*
 * Shows the licence text and lets the user go on only once agreement is recorded. Initialisation
 * attaches the controls, streams License.rtf into the text control and sets Next from
 * SetupState.agreementAccepted, the shared flag that clicks on agree and decline rewrite. Window
 * messages enter through OnMessage, which offers WM_COMMAND to OnCommand and passes whatever is
 * not taken to the dialog base. Next ends the dialog with IDC_NEXT after the agreement, folder and
 * disk-space checks; Back ends it with IDC_BACK.
 */
#include "ui/pages/license_page.h"

#include "engine/texts.h"
#include "ui/browser_dialogs.h"
#include "ui/pages/folder_choice.h"

#include <richedit.h>
#include <shlwapi.h>

CVorlLicenseDlg::CVorlLicenseDlg(classlib::CWnd* parent) : CBitmapDialog(IDD_LICENSE, parent) {}

void CVorlLicenseDlg::LoadDocument()
{
    HANDLE file = CreateFileW((ModuleFolder() + L"\\License.rtf").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened does not stop the page: the text control just stays empty.
    if (file == INVALID_HANDLE_VALUE) return;
    // Read whole first: a short read leaves the document empty rather than cut.
    InMemoryFile document;
    LARGE_INTEGER length{};
    DWORD got = 0;
    // ReadFile takes its count as a DWORD, so a length of MAXDWORD or more is refused before the
    // narrowing cast below could cut it.
    bool whole = GetFileSizeEx(file, &length) && length.QuadPart < MAXDWORD;
    if (whole) {
        document.bytes.resize(static_cast<size_t>(length.QuadPart));
        // ReadFile can succeed with fewer bytes than asked for, so the count has to match as well.
        // An empty file passes, with 0 equal to 0.
        whole =
            ReadFile(file, document.bytes.data(), static_cast<DWORD>(document.bytes.size()), &got, nullptr) &&
            got == document.bytes.size();
    }
    CloseHandle(file);
    if (!whole) return;
    EDITSTREAM stream{};
    // EM_STREAMIN calls the callback until the text is in and only then returns, so a pointer to
    // the local document is valid as the cookie.
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&document);
    stream.pfnCallback = &RichEditStreamInCallback;
    SendDlgItemMessageW(m_hWnd, IDC_LICENSE_TEXT, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // Text without a colour of its own is black, whatever the system's
    // window text colour.
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    // CFM_COLOR covers both crTextColor and the CFE_AUTOCOLOR effect. Leaving that effect out is
    // what makes the control use the colour below instead of the system's.
    format.dwEffects = 0;
    format.crTextColor = RGB(0, 0, 0);
    SendDlgItemMessageW(m_hWnd, IDC_LICENSE_TEXT, EM_SETCHARFORMAT, SCF_DEFAULT,
                        reinterpret_cast<LPARAM>(&format));
}

BOOL CVorlLicenseDlg::OnInitDialog()
{
    CBitmapDialog::OnInitDialog();
    // The frame control covers the whole page.
    RECT window;
    GetWindowRect(m_hWnd, &window);
    SetWindowPos(GetDlgItem(m_hWnd, IDC_LICENSE_FRAME), nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
    HICON icon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    m_lblCaption.SubclassDlgItem(IDC_HEADING, this);
    m_linkSystemRequire.SubclassDlgItem(IDC_SYSTEM_REQUIRE, this);
    m_lblCaption.SetTextColor(SetupState.textColor);
    m_linkSystemRequire.SetTextColor(RGB(255, 255, 255));
    // No cursor of its own: the label falls back on its default hand.
    m_linkSystemRequire.SetHoverCursor(nullptr);
    LoadDocument();
    m_chkAgree.SubclassDlgItem(IDC_LICENSE_AGREE, this);
    m_chkDecline.SubclassDlgItem(IDC_LICENSE_DECLINE, this);
    m_btnBack.SubclassDlgItem(IDC_BACK, this);
    // The fourth picture is the one for the off state. Back and Cancel pass 0 because only Next is
    // ever disabled on this page.
    m_btnBack.LoadBitmaps(IDB_BACK, IDB_BACK_SELECTED, IDB_BACK_HOVER, 0);
    m_btnBack.SetCaption(Text(texts::kBack));
    SetGreyText(m_btnBack);
    m_btnBack.SetFontSize(21);
    m_btnNext.SubclassDlgItem(IDC_NEXT, this);
    m_btnNext.LoadBitmaps(IDB_LICENSE_NEXT, IDB_LICENSE_NEXT_SELECTED, IDB_LICENSE_NEXT_HOVER,
                          IDB_LICENSE_NEXT_OFF);
    m_btnNext.SetCaption(Text(texts::kNext));
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    m_btnNext.SetFontSize(21);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.LoadBitmaps(IDB_CANCEL, IDB_CANCEL_SELECTED, IDB_CANCEL_HOVER, 0);
    m_btnCancel.SetCaption(Text(texts::kCancel));
    SetGreyText(m_btnCancel);
    m_btnCancel.SetFontSize(21);
    // The flag lives in SetupState and not in the page, so Next starts enabled if agreement was
    // recorded before the page opened.
    EnableWindow(GetDlgItem(m_hWnd, IDC_NEXT), SetupState.agreementAccepted != 0);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

HBRUSH CVorlLicenseDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (msg != WM_CTLCOLORSTATIC) return CBitmapDialog::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

INT_PTR CVorlLicenseDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_PAINT:
            // The page comes to the front once, on its first paint; doing it on later paints would
            // pull the user back from other windows. The message is not marked as handled, so the
            // base still gets it.
            if (m_bFirstPaint) {
                m_bFirstPaint = false;
                SetForegroundWindow(m_hWnd);
            }
            break;
        case WM_COMMAND:
            // Cancel has no case in OnCommand, so it comes back as not taken and reaches the base
            // like any other unknown command.
            if (OnCommand(LOWORD(wParam), HIWORD(wParam))) {
                handled = true;
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

BOOL CVorlLicenseDlg::OnCommand(int id, int code)
{
    // Both constants are 0, so one test lets through clicks on buttons and on the clickable label;
    // other notifications are left to the base.
    if (code != BN_CLICKED && code != STN_CLICKED) return FALSE;
    switch (id) {
        case IDC_LICENSE_AGREE:
        case IDC_LICENSE_DECLINE:
            SetupState.agreementAccepted = id == IDC_LICENSE_AGREE ? 1 : 0;
            EnableWindow(GetDlgItem(m_hWnd, IDC_NEXT), SetupState.agreementAccepted != 0);
            return TRUE;
        case IDC_BACK:
            EndDialog(IDC_BACK);
            return TRUE;
        case IDC_SYSTEM_REQUIRE: {
            CHtmlDlg requirements(nullptr);
            requirements.m_strResourceName = L"REQUIREMENT";
            requirements.m_strTitle = ItemText(IDC_SYSTEM_REQUIRE);
            // A client rectangle starts at 0, 0, so what is handed over is the page's size and not
            // its place on the screen.
            GetClientRect(m_hWnd, &requirements.m_rcWindow);
            requirements.DoModal();
            return TRUE;
        }
        case IDC_NEXT:
            // The flag is tested here too, not just through the disabled button. Here and in the
            // checks below, returning TRUE without EndDialog takes the click and keeps the page
            // open.
            if (SetupState.agreementAccepted == 0) return TRUE;
            if (!IsFolderEmptyOrMissing(SetupState.targetDir) &&
                PromptOverPage(*this, PROMPT_CONFIRM, NotEmptyText()) != IDOK)
                return TRUE;
            // The drive is the text before the first backslash: C:\Tools\App gives C:. A network
            // path starts with a backslash and would give an empty drive, so it skips the check.
            // Any result other than 1 keeps the page open.
            if (!PathIsNetworkPathW(SetupState.targetDir.c_str()) &&
                CheckDiskSpace(SetupState.targetDir.substr(0, SetupState.targetDir.find(L'\\')), m_hWnd) != 1)
                return TRUE;
            WriteSetupRegistry();
            EndDialog(IDC_NEXT);
            return TRUE;
        default:
            return FALSE;
    }
}
