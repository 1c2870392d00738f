/*
 * Lets the user set the install folder, accept the agreement and pick packages, and ends with
 * IDC_INSTALL once the agreement, the folder and the disk space pass. Clicks arrive in OnCommand,
 * which calls the matching handler. The path edit holds what was typed, SetupState.targetDir the
 * tidied copy: Install and the Options switch refresh that copy from the edit and then call
 * ValidatePath on it. A path that fails brings the edit forward for correction.
 */
#include "ui/pages/welcome_page.h"

#include "engine/texts.h"
#include "ui/pages/folder_choice.h"
#include "ui/skin.h"

#include <shlobj.h>
#include <shlwapi.h>

CVorlWelcomeDlg::CVorlWelcomeDlg(classlib::CWnd* parent) : CWizardPage(IDD_WELCOME, IDP_WELCOME, parent) {}

BOOL CVorlWelcomeDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_linkSystemRequire.SubclassDlgItem(IDC_SYSTEM_REQUIRE, this);
    m_lblPanel.SubclassDlgItem(IDC_PANEL_LABEL, this);
    m_linkLicense.SubclassDlgItem(IDC_LICENSE_LINK, this);
    m_linkPrivacy.SubclassDlgItem(IDC_PRIVACY_LINK, this);
    m_lblAgreement.SubclassDlgItem(IDC_AGREE_TEXT, this);
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    m_linkSystemRequire.SetTextColor(RGB(22, 93, 255));
    m_linkSystemRequire.SetHoverCursor(hand);
    // The rows have to exist before ShowOptions(false) hides them. How many there are depends on
    // the tops of the check rectangle and of the system requirements link, which mark the space
    // for them.
    m_rows.Create(m_hWnd, IDC_ROW_CHECK_RECT, IDC_ROW_LABEL_RECT,
                  RowsAbove(ControlRectOnPage(m_hWnd, IDC_ROW_CHECK_RECT).top,
                            ControlRectOnPage(m_hWnd, IDC_SYSTEM_REQUIRE).top, ShownPackages()));
    ShowOptions(false);
    m_btnBrowse.SubclassDlgItem(IDC_BROWSE, this);
    m_btnBrowse.SetPngIds(IDP_BROWSE, IDP_BROWSE_PRESSED, IDP_BROWSE_HOVER, 0);
    // The window texts stay for keyboard and accessibility; the faces draw
    // the captions.
    SetDlgItemTextW(m_hWnd, IDC_OPTIONS, Text(texts::kOptions).c_str());
    SetUpPngButton(m_btnOptions, this, IDC_OPTIONS,
                   {IDP_OPTIONS_CLOSED, IDP_OPTIONS_CLOSED_PRESSED, IDP_OPTIONS_CLOSED_HOVER, 0},
                   Text(texts::kOptions), 17);
    m_btnOptions.SetStretch(false);
    m_btnOptions.SetTextColors(RGB(22, 93, 255), RGB(138, 173, 255), RGB(92, 142, 255));
    SetDlgItemTextW(m_hWnd, IDC_INSTALL, Text(texts::kInstall).c_str());
    SetUpPngButton(m_btnInstall, this, IDC_INSTALL, {IDP_INSTALL_OFF, 0, 0, 0}, Text(texts::kInstall), 21);
    m_btnInstall.SetTextColors(RGB(207, 214, 238), GetSysColor(COLOR_WINDOWFRAME));
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(texts::kExit).c_str());
    SetUpPngButton(m_btnExit, this, IDCANCEL, {IDP_EXIT, IDP_EXIT_PRESSED, IDP_EXIT_HOVER, 0},
                   Text(texts::kExit), 21);
    SetGreyText(m_btnExit);
    SetDlgItemTextW(m_hWnd, IDC_PATH, SetupState.targetDir.c_str());
    m_lblAgreement.SetTextColor(RGB(0, 0, 0));
    m_lblAgreement.SetWordWrap(false);
    for (CLabelEx* link : {&m_linkLicense, &m_linkPrivacy}) {
        link->SetTextColor(RGB(22, 93, 255));
        link->SetHoverCursor(hand);
        link->SetUnderline(true, RGB(0, 0, 255));
        link->SetWordWrap(false);
    }
    m_chkSpare.SubclassDlgItem(IDC_WELCOME_SPARE_CHECK, this);
    m_chkAgree.SubclassDlgItem(IDC_AGREE, this);
    m_chkAgree.SetIcons(IDI_CHECK_ON, IDI_UNCHECK_ON);
    m_chkAgree.SetCheck(SetupState.agreementAccepted != 0, true);
    CentreSquare(m_chkAgree.m_hWnd, ScaleByDpi(16));
    return TRUE;
}

// Flips the stored mark and gives the Install button the face and text colours to match. The
// button is not disabled here while the mark is off: a click still reaches Install, which then
// shows the licence prompt.
void CVorlWelcomeDlg::OnAgreeClicked()
{
    if (SetupState.agreementAccepted == 1) {
        SetupState.agreementAccepted = 0;
        m_btnInstall.SetPngIds(IDP_INSTALL_OFF, 0, 0, 0);
        m_btnInstall.SetTextColors(RGB(207, 214, 238), GetSysColor(COLOR_WINDOWFRAME));
        m_btnInstall.SetRepaintOnce();
    } else {
        SetupState.agreementAccepted = 1;
        m_btnInstall.SetPngIds(IDP_INSTALL, IDP_INSTALL_PRESSED, IDP_INSTALL_HOVER, IDP_INSTALL_OFF);
        m_btnInstall.SetTextColors(RGB(255, 255, 255));
    }
    InvalidateRect(m_btnInstall.m_hWnd, nullptr, TRUE);
}

// Does not touch m_bOptionsShown. A caller has to keep the flag in step, or the next Options click
// would show the same view again.
void CVorlWelcomeDlg::ShowOptions(bool show)
{
    ShowItem(IDC_SYSTEM_REQUIRE, show);
    ShowItem(IDC_PANEL_LABEL, show);
    m_rows.Show(show);
    SetSkin(show ? IDP_WELCOME_OPTIONS : IDP_WELCOME);
    if (show)
        m_btnOptions.SetPngIds(IDP_OPTIONS_OPEN, IDP_OPTIONS_OPEN_PRESSED, IDP_OPTIONS_OPEN_HOVER, 0);
    else
        m_btnOptions.SetPngIds(IDP_OPTIONS_CLOSED, IDP_OPTIONS_CLOSED_PRESSED, IDP_OPTIONS_CLOSED_HOVER, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CVorlWelcomeDlg::ShowPathEdit()
{
    HWND edit = GetDlgItem(m_hWnd, IDC_PATH);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    int length = GetWindowTextLengthW(edit);
    // Equal start and end make an empty selection and put the caret after the last character, at 6
    // for C:\App; the next message scrolls it into view.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::wstring CVorlWelcomeDlg::PathText()
{
    return ItemText(IDC_PATH);
}

// Works on SetupState.targetDir, so the caller must store the typed path there first. If
// ValidateFolder has changed the folder, the edit is rewritten to keep screen and state alike. A
// complaint of 0 means the path passed; other values show a prompt and return false.
bool CVorlWelcomeDlg::ValidatePath()
{
    std::wstring before = SetupState.targetDir;
    int complaint = ValidateFolder(SetupState.targetDir);
    if (SetupState.targetDir != before) SetDlgItemTextW(m_hWnd, IDC_PATH, SetupState.targetDir.c_str());
    switch (complaint) {
        case 0:
            return true;
        case IDS_PATH_IS_DRIVE_ROOT:
            Prompt(PROMPT_CONFIRM, Text(texts::kPathIsDriveRoot));
            return false;
        case IDS_PATH_INVALID_CHARS:
            Prompt(PROMPT_OK_ONLY, Text(texts::kPathInvalidChars));
            return false;
        default:
            Prompt(PROMPT_OK_ONLY, Text(texts::kPathInputError));
            return false;
    }
}

void CVorlWelcomeDlg::Install()
{
    // Read from the box again, so that what the user sees decides, not the mark kept by
    // OnAgreeClicked.
    SetupState.agreementAccepted = m_chkAgree.GetCheck() ? 1 : 0;
    if (SetupState.agreementAccepted == 0) {
        Prompt(PROMPT_OK_ONLY, Text(texts::kLicenseNotAgreed));
        return;
    }
    SetupState.targetDir = TidyTyped(PathText());
    if (!ValidatePath()) return ShowPathEdit();
    // The prompt appears only for a folder that has content; any answer but OK stays on the page.
    if (!IsFolderEmptyOrMissing(SetupState.targetDir) && Prompt(PROMPT_CONFIRM, NotEmptyText()) != IDOK)
        return;
    // Network paths skip the space check, as they need not begin with a drive. For the others the
    // drive is the part before the first backslash: D:\Apps\Tool gives D:.
    if (!PathIsNetworkPathW(SetupState.targetDir.c_str())) {
        std::wstring drive = SetupState.targetDir.substr(0, SetupState.targetDir.find(L'\\'));
        if (CheckDiskSpace(drive, m_hWnd) != 1) return;
    }
    WriteSetupRegistry();
    // This id becomes DoModal's result and so what CWizardPages::Welcome returns.
    EndDialog(IDC_INSTALL);
}

void CVorlWelcomeDlg::Browse()
{
    std::wstring path = PathText();
    // The typed path is the start for the first browse only. Later ones start from the folder
    // picked last, kept as the browser gave it and not as FolderFromBrowser turned it into the
    // path.
    if (m_strBrowseStart.empty()) m_strBrowseStart = path;
    std::wstring folder;
    if (!BrowseForFolder(m_hWnd, m_strBrowseStart, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE,
                         folder))
        return;
    m_strBrowseStart = folder;
    SetDlgItemTextW(m_hWnd, IDC_PATH, FolderFromBrowser(folder, SetupState.productName).c_str());
    ShowPathEdit();
}

BOOL CVorlWelcomeDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED && code != STN_CLICKED) return FALSE;
    switch (id) {
        case IDC_AGREE:
            // The box has flipped its own mark already.
            OnAgreeClicked();
            return TRUE;
        case IDC_INSTALL:
            Install();
            return TRUE;
        case IDC_OPTIONS:
            SetupState.targetDir = TidyTyped(PathText());
            // A path that fails leaves the view as it is, and the flag with it.
            if (ValidatePath()) {
                m_bOptionsShown = !m_bOptionsShown;
                ShowOptions(m_bOptionsShown);
            } else {
                ShowPathEdit();
            }
            return TRUE;
        case IDC_BROWSE:
            Browse();
            return TRUE;
        case IDC_EDIT_PATH:
            SetupState.targetDir = TrimRight(PathText(), L" \t");
            ShowPathEdit();
            return TRUE;
        case IDC_SYSTEM_REQUIRE:
            OpenDocument(SetupState.systemRequirePath);
            return TRUE;
        case IDC_LICENSE_LINK:
            OpenDocument(SetupState.licenseAgreePath);
            return TRUE;
        case IDC_PRIVACY_LINK:
            OpenDocument(SetupState.privacyPolicyPath);
            return TRUE;
        default:
            return m_rows.OnClicked(m_hWnd, id, false) ? TRUE : FALSE;
    }
}

void CVorlWelcomeDlg::PaintPathFrame(HDC dc) const
{
    HWND edit = GetDlgItem(m_hWnd, IDC_PATH);
    if (!edit) return;
    RECT r;
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // Leaves a margin around the edit and a wider one on the right for the browse button. If
    // ScaleByDpi returns its argument unchanged, an edit from (100, 200) to (400, 220) gets a
    // frame from (98, 196) to (425, 222).
    r.left -= ScaleByDpi(2);
    r.top -= ScaleByDpi(2) + ScaleByDpi(2);
    r.right += ScaleByDpi(25);
    r.bottom += ScaleByDpi(2);
    RoundFrame(dc, r, 8, RGB(197, 197, 197), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

bool CVorlWelcomeDlg::OnPaint()
{
    PAINTSTRUCT paint;
    // BeginPaint marks the update area as painted; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(m_hWnd, &paint);
    PaintPathFrame(dc);
    EndPaint(m_hWnd, &paint);
    return true;
}

void CVorlWelcomeDlg::OnCancel()
{
    if (Prompt(PROMPT_CONFIRM, Text(texts::kExitInstallConfirm)) == IDOK) CWizardPage::OnCancel();
}
