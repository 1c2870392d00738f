/*
 * Lets the user choose packages and, outside a modify run, the install folder and the agreement.
 * The folder is edited in m_strPath and reaches SetupState.targetDir on Back, on Next or through
 * StorePathInState, whereas clicks on packages and on the agreement box change SetupState at once.
 * A modify run skips the agreement, the folder validation and the question about a folder in use,
 * but both kinds of run check disk space on a local drive.
 */
#include "ui/pages/options_page.h"

#include "engine/texts.h"
#include "ui/pages/folder_choice.h"
#include "ui/skin.h"

#include <shlobj.h>
#include <shlwapi.h>

CVorlFeatureDlg::CVorlFeatureDlg(classlib::CWnd* parent) : CWizardPage(IDD_OPTIONS, IDP_OPTIONS, parent) {}

BOOL CVorlFeatureDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_lblAgreement.SubclassDlgItem(IDC_AGREE_TEXT, this);
    m_stcCaption.SubclassDlgItem(IDC_PAGE_CAPTION, this);
    m_lblAgreement.SetTextColor(RGB(0, 0, 0));
    SetStaticText(m_stcCaption, Text(texts::kMaintenanceCaption));
    m_stcCaption.SetCentered(true);
    SetUpAgreementLinks(this, m_linkLicense, m_linkPrivacy, RGB(0, 0, 255), true);
    m_btnFolder.SubclassDlgItem(IDC_FOLDER_BUTTON, this);
    m_btnFolder.SetBitmapId(IDB_FOLDER);
    m_btnFolder.SetCornerSize(10, 10);
    // The page works on a copy, so cancelling leaves targetDir as it was.
    m_strPath = SetupState.targetDir;
    ShowPath();
    SetDlgItemTextW(m_hWnd, IDC_BACK, Text(texts::kBack).c_str());
    SetUpPngButton(m_btnBack, this, IDC_BACK, {IDP_BACK, IDP_BACK_PRESSED, IDP_BACK_HOVER, IDP_BACK_OFF},
                   Text(texts::kBack), 21);
    m_btnBack.SetTextColors(RGB(255, 255, 255));
    SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(texts::kNext).c_str());
    SetUpPngButton(m_btnNext, this, IDC_NEXT, {IDP_NEXT, IDP_NEXT_PRESSED, IDP_NEXT_HOVER, 0},
                   Text(texts::kNext), 21);
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(texts::kCancel).c_str());
    SetUpPngButton(m_btnCancel, this, IDCANCEL, {IDP_CANCEL, IDP_CANCEL_PRESSED, IDP_CANCEL_HOVER, 0},
                   Text(texts::kCancel), 21);
    SetGreyText(m_btnCancel);
    m_chkAgree.SubclassDlgItem(IDC_AGREE, this);
    CentreSquare(m_chkAgree.m_hWnd, ScaleByDpi(16));
    // A listed interface package is installed exactly when one of its modules
    // is there; one the page does not list keeps what Setup.ini says.
    for (SetupPackage& package : SetupState.packages) {
        // The check value is reset before the files are looked for, so a package that Setup.ini
        // marks as checked still shows unchecked when none of the modules is found. This has to
        // happen before m_rows.Create, which reads the value to draw the boxes.
        if (!package.show || package.showFlag != 4) continue;
        package.check = 0;
        for (const wchar_t* name : kInterfaceModuleFiles)
            if (FileExists(SetupState.targetDir + L"\\" + name)) package.check = 1;
    }
    // ShownPackages counts by the same show flag that Create tests, which gives each shown package
    // a top of its own.
    m_rows.Create(m_hWnd, IDC_ROW_CHECK_RECT, IDC_ROW_LABEL_RECT,
                  RowsBelow(ControlRectOnPage(m_hWnd, IDC_HEADING).top,
                            ControlRectOnPage(m_hWnd, IDC_ROW_LABEL_RECT).top, ShownPackages()));
    // The folder of a modify run is fixed, so its button is both disabled and hidden. The
    // agreement controls are shown only in the other branch, which is why Next does not ask for
    // agreement when modifying.
    if (SetupState.mode == MODE_MODIFY) {
        EnableWindow(GetDlgItem(m_hWnd, IDC_FOLDER_BUTTON), FALSE);
        ShowItem(IDC_FOLDER_BUTTON, false);
    } else {
        for (int id : {IDC_AGREE, IDC_AGREE_TEXT, IDC_LICENSE_LINK, IDC_PRIVACY_LINK}) ShowItem(id, true);
        m_chkAgree.SetCheck(SetupState.agreementAccepted != 0, true);
    }
    return TRUE;
}

HBRUSH CVorlFeatureDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    // CArcBitmapDialog is the base beneath CWizardPage, which has no OnCtlColor of its own.
    if (msg != WM_CTLCOLORSTATIC) return CArcBitmapDialog::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

BOOL CVorlFeatureDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED && code != STN_CLICKED) return FALSE;
    bool modify = SetupState.mode == MODE_MODIFY;
    switch (id) {
        case IDC_BACK:
            SetupState.targetDir = TidyTyped(m_strPath);
            // Back is refused as well when the folder fails validation, because targetDir already
            // holds it and would go back with the user.
            if (ValidateOrComplain()) EndDialog(IDC_BACK);
            return TRUE;
        case IDC_FOLDER_BUTTON: {
            std::wstring folder;
            // When no folder comes back, m_strPath and the button keep what they had.
            if (BrowseForFolder(m_hWnd, m_strPath, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, folder)) {
                m_strPath = FolderFromBrowser(folder, SetupState.productName);
                ShowPath();
            }
            return TRUE;
        }
        case IDC_AGREE:
            // The flag is read from the box, so the box must already have changed its state when
            // the click arrives.
            SetupState.agreementAccepted = m_chkAgree.GetCheck() ? 1 : 0;
            return TRUE;
        case IDC_NEXT: {
            if (!modify && SetupState.agreementAccepted == 0) {
                Prompt(PROMPT_OK_ONLY, Text(texts::kLicenseNotAgreed));
                return TRUE;
            }
            SetupState.targetDir = TidyTyped(m_strPath);
            if (!modify) {
                // Validation comes before the checks below, since they read the same targetDir and
                // make sense only for a usable path.
                if (!ValidateOrComplain()) return TRUE;
                if (!IsFolderEmptyOrMissing(SetupState.targetDir) &&
                    Prompt(PROMPT_CONFIRM, NotEmptyText()) != IDOK)
                    return TRUE;
            }
            // D:\Apps\Tool is checked as D:, the part before the first backslash. A path beginning
            // with a backslash has no such part, hence the test for network paths first.
            if (!PathIsNetworkPathW(SetupState.targetDir.c_str()) &&
                CheckDiskSpace(SetupState.targetDir.substr(0, SetupState.targetDir.find(L'\\')), m_hWnd) != 1)
                return TRUE;
            // EndDialog does not leave this function, so WriteSetupRegistry still runs before the
            // handler returns.
            EndDialog(IDC_NEXT);
            WriteSetupRegistry();
            return TRUE;
        }
        default:
            // The links are tried first, then the package rows. An id that belongs to neither,
            // such as Cancel, is returned as not taken and goes on to the dialog base.
            if (OpenAgreementLink(id)) return TRUE;
            if (!m_rows.OnClicked(m_hWnd, id, modify)) return FALSE;
            InvalidateRect(m_hWnd, nullptr, TRUE);
            return TRUE;
    }
}

bool CVorlFeatureDlg::ValidateOrComplain()
{
    // A result of 0 means the folder is usable; otherwise it is the id of the complaint. Ids not
    // named below get the general input error.
    int complaint = ValidateFolder(SetupState.targetDir);
    if (!complaint) {
        // The tidied path is taken back into the page's copy. After a failure the copy keeps what
        // the user entered, ready to be corrected.
        m_strPath = SetupState.targetDir;
        return true;
    }
    Prompt(PROMPT_OK_ONLY, complaint == IDS_PATH_INVALID_CHARS   ? Text(texts::kPathInvalidChars)
                           : complaint == IDS_PATH_IS_DRIVE_ROOT ? Text(texts::kPathIsDriveRoot)
                                                                 : Text(texts::kPathInputError));
    return false;
}

void CVorlFeatureDlg::ShowPath()
{
    // The window text stays in step for keyboard users; the face draws the caption.
    SetDlgItemTextW(m_hWnd, IDC_FOLDER_BUTTON, m_strPath.c_str());
    m_btnFolder.SetCaption(m_strPath);
    InvalidateRect(m_btnFolder.m_hWnd, nullptr, TRUE);
}

void CVorlFeatureDlg::StorePathInState()
{
    // Stores the path as it stands, without the tidying and validation of Back and Next.
    SetupState.targetDir = m_strPath;
}

bool CVorlFeatureDlg::LastInstalledPackageChecked()
{
    std::wstring ini = SetupState.targetDir + L"\\Setup.ini";
    // Sections are numbered from 1, so the count is also the number of the last one: a count of 3
    // reads the check value in sub3. Without the file the count becomes 0, and the default of 0
    // for the check value gives false.
    SetupState.packageCount = static_cast<int>(GetPrivateProfileIntW(L"packnum", L"count", 0, ini.c_str()));
    return GetPrivateProfileIntW(Format(L"sub%01d", SetupState.packageCount).c_str(), L"check", 0,
                                 ini.c_str()) == 1;
}

void CVorlFeatureDlg::OnCancel()
{
    // Only IDOK goes on to the base and closes the page; any other answer returns to it unchanged.
    if (Prompt(PROMPT_CONFIRM, Text(texts::kExitModifyConfirm)) == IDOK) CWizardPage::OnCancel();
}
