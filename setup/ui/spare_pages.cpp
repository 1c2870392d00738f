/*
 * Holds the rules for a destination folder, the reading back of an installed copy's choices, and a
 * set of wizard pages with a round-framed edit. The pages pass their results on through the shared
 * SetupState and close with the id of a button, which tells the code that ran the dialog where to
 * go next. Pages built on CSpareBitmapPage get their control notifications through OnCommand, and
 * their OnInitDialog calls the base's first. The destination page joins the parts: Browse shapes a
 * picked folder with DestinationFromBrowser, and Next lets a path through after
 * CheckDestinationPath and, for local paths, the disk space check.
 */
#include "ui/spare_pages.h"

#include "engine/texts.h"
#include "ui/pages/folder_choice.h"
#include "ui/pages/page_base.h"
#include "ui/prompt_box.h"
#include "ui/skin.h"

#include <algorithm>

#include <shlobj.h>
#include <shlwapi.h>

namespace {

// The part of the path after its first n characters; empty when it is shorter.
std::wstring After(const std::wstring& path, size_t n)
{
    // substr throws when the start lies past the end. A lone backslash asked for what follows two
    // characters gets an empty string instead.
    return path.size() > n ? path.substr(n) : std::wstring();
}

// The backslash is not in the list, since it separates the folders of a valid path.
const wchar_t kInvalidPathCharacters[] = L"/:*?\"<>|";

}  // namespace

// ---- rules ----

PathComplaint CheckDestinationPath(const std::wstring& path)
{
    // True for a bare name with neither colon nor backslash, such as "Apps". A returned textId of
    // 0 means that the path is accepted.
    if (PathIsFileSpecW(path.c_str())) return {IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY};
    size_t colon = path.find(L':');
    size_t backslash = path.find(L'\\');
    bool drive = colon == 1;
    // "C:\Apps" has its colon at 1 and its backslash at 2 and passes. "C:Apps\Bin" has the
    // backslash at 6 and is refused. Without a drive the path has to begin with a backslash, so
    // "Apps\Bin" is refused while "\\server\share" goes on.
    if (drive ? backslash != 2 : backslash != 0) return {IDS_PATH_INPUT_ERROR, PROMPT_OK_ONLY};
    // The first three characters are skipped so that the drive's own colon does not count:
    // "C:\a:b" is searched as "a:b" and refused.
    if (drive && After(path, 3).find_first_of(kInvalidPathCharacters) != std::wstring::npos)
        return {IDS_PATH_INVALID_CHARS, PROMPT_OK_ONLY};
    // Here two characters are skipped, the leading pair of a network path. The kind differs from
    // the drive case, so the box is shown with a Cancel button too.
    if (!drive && After(path, 2).find_first_of(kInvalidPathCharacters) != std::wstring::npos)
        return {IDS_PATH_INVALID_CHARS, PROMPT_CONFIRM};
    return {0, PROMPT_OK_ONLY};
}

std::wstring DestinationFromBrowser(std::wstring chosen, const std::wstring& productName)
{
    size_t first = chosen.find_first_not_of(L" \t\r\n");
    // A choice of nothing but blanks has no first character to start from and becomes empty.
    chosen = first == std::wstring::npos ? std::wstring() : chosen.substr(first);
    // The trailing backslash goes so that the one added below is not doubled: with the product
    // name "Name", "D:\" becomes "D:" and then "D:\Name".
    chosen = TrimRight(TrimRight(chosen, L" \t\r\n"), L"\\");
    // A folder whose last four characters are "2025" is taken as it is, so "D:\Name2025" gets no
    // further folder below it. The size test keeps the subtraction from wrapping round on shorter
    // strings.
    bool named = chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, L"2025") == 0;
    if (!named && chosen != productName) chosen += L"\\" + productName;
    return chosen;
}

void ReloadInstalledChoices()
{
    // Cleared before the file is looked for, so it is 0 even when there is no Setup.ini; the
    // package checks and the classic flag then keep their values.
    SetupState.installed = 0;
    std::wstring ini = SetupState.targetDir + L"\\Setup.ini";
    if (!FileExists(ini)) return;
    // The smaller of the stated count and the real list length, so that the index below stays
    // inside the list.
    int count = std::min(SetupState.packageCount, static_cast<int>(SetupState.packages.size()));
    // Sections count from one: packages[0] is read from [sub1] and packages[9] from [sub10]. A
    // section or key that is absent gives 0, which clears the check.
    for (int i = 0; i < count; ++i)
        SetupState.packages[static_cast<size_t>(i)].check = static_cast<int>(
            GetPrivateProfileIntW(Format(L"sub%01d", i + 1).c_str(), L"check", 0, ini.c_str()));
    SetupState.classic = static_cast<int>(GetPrivateProfileIntW(L"SETUP", L"CLASSIC", 0, ini.c_str()));
}

// ---- page base ----

CSpareBitmapPage::CSpareBitmapPage(UINT templateId, UINT bitmapId, classlib::CWnd* parent)
    : CBitmapDialog(templateId, parent), m_nPageBitmap(bitmapId)
{
    m_hIcon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
}

BOOL CSpareBitmapPage::OnInitDialog()
{
    // The constructor loads the icon, but it can be handed over only now that the window exists.
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetBitmap(m_nPageBitmap, BITMAP_STRETCH);
    m_lblCaption.SubclassDlgItem(IDC_HEADING, this);
    m_lblCaption.SetTextColor(SetupState.textColor);
    return TRUE;
}

INT_PTR CSpareBitmapPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Controls send their window handle in lParam; menus and accelerators send 0 and go to the
    // base class. So does a notification for which OnCommand returns FALSE.
    if (msg == WM_COMMAND && lParam && OnCommand(LOWORD(wParam), HIWORD(wParam))) {
        handled = true;
        return TRUE;
    }
    return CBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

// ---- register user ----

CVorlRegisterUserDlg::CVorlRegisterUserDlg(classlib::CWnd* parent)
    : CSpareBitmapPage(IDD_REGISTER_USER, IDB_PAGE_BACKGROUND, parent)
{
}

BOOL CVorlRegisterUserDlg::OnInitDialog()
{
    CSpareBitmapPage::OnInitDialog();
    // One empty value is enough to read the owner data again; when both are there, the fields show
    // what SetupState already holds.
    if (SetupState.registeredOwner.empty() || SetupState.registeredOrganization.empty())
        ReadRegisteredOwner();
    SetDlgItemTextW(m_hWnd, IDC_REGISTERED_OWNER, SetupState.registeredOwner.c_str());
    SetDlgItemTextW(m_hWnd, IDC_REGISTERED_ORGANIZATION, SetupState.registeredOrganization.c_str());
    return TRUE;
}

BOOL CVorlRegisterUserDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    if (id == IDC_BACK || id == IDC_NEXT) {
        // The id becomes the result of DoModal, which is how the caller tells Back from Next.
        // Other buttons, Cancel among them, return FALSE and are left to the base class.
        EndDialog(id);
        return TRUE;
    }
    return FALSE;
}

// ---- start copy ----

CVorlStartCopyDlg::CVorlStartCopyDlg(classlib::CWnd* parent)
    : CSpareBitmapPage(IDD_START_COPY, IDB_PAGE_BACKGROUND, parent)
{
}

BOOL CVorlStartCopyDlg::OnInitDialog()
{
    CSpareBitmapPage::OnInitDialog();
    SetDlgItemTextW(m_hWnd, IDC_BACK, Text(texts::kBack).c_str());
    SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(texts::kInstall).c_str());
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(texts::kCancel).c_str());
    // The entries hold references to the page's own button members, so the loop sets up the real
    // buttons and not copies.
    const struct {
        CSoftBitmapButton& button;
        int id, normal;
        TextEntry caption;
    } buttons[] = {{m_btnBack, IDC_BACK, IDB_BACK, texts::kBack},
                   {m_btnInstall, IDC_NEXT, IDB_INSTALL, texts::kInstall},
                   {m_btnCancel, IDCANCEL, IDB_CANCEL, texts::kCancel}};
    for (const auto& b : buttons) {
        b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
        // The pictures of each button must have consecutive resource ids in the order normal,
        // selected, hover; renumbering them separately would load the wrong ones.
        b.button.LoadBitmaps(b.normal, b.normal + 1, b.normal + 2, 0);
        b.button.SetCaption(Text(b.caption));
        b.button.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
        b.button.SetFontSize(21);
    }
    // Has to follow the loop, which gives all three buttons the same dark text colours.
    m_btnInstall.SetTextColors(RGB(255, 255, 255));
    return TRUE;
}

BOOL CVorlStartCopyDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    if (id == IDC_BACK || id == IDC_NEXT) {
        EndDialog(id);
        return TRUE;
    }
    return FALSE;
}

HBRUSH CVorlStartCopyDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    // Static controls get the setup colour; the other kinds keep the base page's colours.
    if (msg != WM_CTLCOLORSTATIC) return CSpareBitmapPage::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

// ---- welcome to maintenance ----

CVorlWelcomeMaintDlg::CVorlWelcomeMaintDlg(classlib::CWnd* parent)
    : CSpareBitmapPage(IDD_WELCOME_MAINT, IDB_MAINT_BACKGROUND, parent)
{
}

BOOL CVorlWelcomeMaintDlg::OnInitDialog()
{
    CSpareBitmapPage::OnInitDialog();
    m_chkModify.SubclassDlgItem(IDC_MAINT_MODIFY, this);
    m_chkRepair.SubclassDlgItem(IDC_MAINT_REPAIR, this);
    m_chkRemove.SubclassDlgItem(IDC_MAINT_REMOVE, this);
    SetDlgItemTextW(m_hWnd, IDC_BACK, Text(texts::kBack).c_str());
    SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(texts::kNext).c_str());
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(texts::kCancel).c_str());
    m_btnBack.SubclassDlgItem(IDC_BACK, this);
    m_btnBack.SetPngIds(IDP_BACK, IDP_BACK_PRESSED, IDP_BACK_HOVER, IDP_BACK_OFF);
    m_btnBack.SetCaption(Text(texts::kBack));
    m_btnBack.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
    m_btnBack.SetFontSize(21);
    // A picture button draws PNGs only: with bitmaps in its slots and no PNG
    // ids it shows its caption alone.
    m_btnNext.SubclassDlgItem(IDC_NEXT, this);
    m_btnNext.LoadBitmaps(IDB_NEXT, IDB_NEXT_SELECTED, IDB_NEXT_HOVER, 0);
    m_btnNext.SetCaption(Text(texts::kNext));
    m_btnNext.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                            GetSysColor(COLOR_WINDOWFRAME));
    m_btnNext.SetFontSize(21);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.LoadBitmaps(IDB_CANCEL, IDB_CANCEL_SELECTED, IDB_CANCEL_HOVER, 0);
    m_btnCancel.SetCaption(Text(texts::kCancel));
    m_btnCancel.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
    m_btnCancel.SetFontSize(21);
    return TRUE;
}

BOOL CVorlWelcomeMaintDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
        case IDC_MAINT_MODIFY:
            // A click on a choice just records the mode. Nothing is carried out until Next reads
            // it.
            SetupState.mode = MODE_MODIFY;
            return TRUE;
        case IDC_MAINT_REPAIR:
            SetupState.mode = MODE_REPAIR;
            return TRUE;
        case IDC_MAINT_REMOVE:
            SetupState.mode = MODE_UNINSTALL;
            return TRUE;
        case IDC_BACK:
            return TRUE;
        case IDC_NEXT:
            Next();
            return TRUE;
        default:
            return FALSE;
    }
}

void CVorlWelcomeMaintDlg::Next()
{
    if (SetupState.mode == MODE_UNINSTALL) {
        // The box is modal, so the page closes after the answer. Anything but IDOK, including -1
        // for a box that could not be opened, ends the page as Cancel.
        EndDialog(PromptOverPage(*this, PROMPT_CONFIRM, Text(texts::kUninstallConfirm)) == IDOK ? IDC_NEXT
                                                                                                : IDCANCEL);
        return;
    }
    WriteSetupRegistry();
    // EndDialog marks the dialog for closing and returns, so the line after it still runs. The
    // reloaded choices are therefore in SetupState before DoModal returns to the caller.
    EndDialog(IDC_NEXT);
    if (SetupState.mode == MODE_MODIFY || SetupState.mode == MODE_REPAIR) ReloadInstalledChoices();
}

INT_PTR CVorlWelcomeMaintDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (msg == WM_PAINT) {
        // Nothing of its own to draw: the erasing paints the bitmap, and each
        // paint brings the page to the front.
        handled = true;
        PAINTSTRUCT paint;
        // BeginPaint validates the update region. Without this pair Windows would keep sending
        // WM_PAINT, since the message is not passed on.
        BeginPaint(m_hWnd, &paint);
        EndPaint(m_hWnd, &paint);
        m_bFirstPaint = false;
        SetForegroundWindow(m_hWnd);
        return TRUE;
    }
    return CSpareBitmapPage::OnMessage(msg, wParam, lParam, handled);
}

HBRUSH CVorlWelcomeMaintDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (msg != WM_CTLCOLORSTATIC) return CSpareBitmapPage::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

// ---- destination path ----

CVorlDestPathDlg::CVorlDestPathDlg(classlib::CWnd* parent)
    : CSpareBitmapPage(IDD_DEST_PATH, IDB_PAGE_BACKGROUND, parent)
{
}

BOOL CVorlDestPathDlg::OnInitDialog()
{
    CSpareBitmapPage::OnInitDialog();
    m_strPath = SetupState.targetDir;
    SetDlgItemTextW(m_hWnd, IDC_DEST_PATH, m_strPath.c_str());
    return TRUE;
}

void CVorlDestPathDlg::Browse()
{
    // Takes what the user typed, so that the browser is given the field's present text and not the
    // path stored when the page opened.
    m_strPath = ItemText(IDC_DEST_PATH);
    std::wstring chosen;
    // When no folder is chosen the field stays as the user left it.
    if (!BrowseForFolder(m_hWnd, m_strPath, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, chosen)) return;
    m_strPath = DestinationFromBrowser(chosen, SetupState.productName);
    SetDlgItemTextW(m_hWnd, IDC_DEST_PATH, m_strPath.c_str());
}

void CVorlDestPathDlg::Next()
{
    // The field is read again here because typing in it does not update m_strPath.
    m_strPath = ItemText(IDC_DEST_PATH);
    SetupState.targetDir = m_strPath;
    PathComplaint complaint = CheckDestinationPath(m_strPath);
    if (complaint.textId != 0) {
        // Whatever the box returns, the page stays open so that the path can be corrected.
        PromptOverPage(*this, complaint.kind,
                       complaint.textId == IDS_PATH_INVALID_CHARS ? Text(texts::kPathInvalidChars)
                                                                  : Text(texts::kPathInputError));
        return;
    }
    // Its prompt is a box over this page, which stays locked until it goes.
    if (!PathIsNetworkPathW(m_strPath.c_str()) &&
        CheckDiskSpace(m_strPath.substr(0, m_strPath.find(L'\\')), m_hWnd) != 1)
        return;
    // Reached when the path passed and, unless it is a network path, the space check returned 1;
    // that check gets the part before the first backslash, "D:" for "D:\Apps". The registry is
    // still written after EndDialog, before DoModal returns.
    EndDialog(IDC_NEXT);
    WriteSetupRegistry();
}

BOOL CVorlDestPathDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
        case IDC_DEST_BROWSE:
            Browse();
            return TRUE;
        case IDC_BACK:
            // Going back keeps the typed path without checking it, so the page shows it again when
            // it is reopened.
            m_strPath = ItemText(IDC_DEST_PATH);
            SetupState.targetDir = m_strPath;
            EndDialog(IDC_BACK);
            return TRUE;
        case IDC_NEXT:
            Next();
            return TRUE;
        default:
            return FALSE;
    }
}

// ---- completion error ----

CVorlCompleteErrorDlg::CVorlCompleteErrorDlg(classlib::CWnd* parent)
    : CArcBitmapDialog(IDD_COMPLETE_ERROR, parent)
{
    // The finish page's image: the page closes the same road.
    m_nImageId = IDP_FINISH_LOOK;
    m_hIcon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
}

BOOL CVorlCompleteErrorDlg::OnInitDialog()
{
    CArcBitmapDialog::OnInitDialog();
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetBitmap(IDB_MAINT_BACKGROUND, BITMAP_STRETCH);
    m_lblCaption.SubclassDlgItem(IDC_HEADING, this);
    m_lblCaption.SetTextColor(SetupState.textColor);
    SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(texts::kNext).c_str());
    m_btnNext.SubclassDlgItem(IDC_NEXT, this);
    m_btnNext.SetPngIds(IDP_FINISH, IDP_FINISH_PRESSED, IDP_FINISH_HOVER, 0);
    // The face draws its word, as on every other Next: the pictures carry
    // none, since the finish page draws "Finish" over the same ones.
    m_btnNext.SetCaption(Text(texts::kNext));
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    m_btnNext.SetFontSize(21);
    return TRUE;
}

INT_PTR CVorlCompleteErrorDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // This page derives from CArcBitmapDialog and not from the spare page base, so it picks its
    // button click out of WM_COMMAND itself.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_NEXT && HIWORD(wParam) == BN_CLICKED) {
        handled = true;
        EndDialog(IDC_NEXT);
        return TRUE;
    }
    return CArcBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

HBRUSH CVorlCompleteErrorDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (msg != WM_CTLCOLORSTATIC) return CArcBitmapDialog::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

// ---- rounded edit ----

LRESULT ArcEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The message is answered here and not passed on, so the edit's standard border is not drawn;
    // everything else keeps the normal edit behaviour.
    if (msg != WM_NCPAINT) return CWnd::WindowProc(msg, wParam, lParam);
    RECT r;
    GetClientRect(m_hWnd, &r);
    InflateRect(&r, 2, 2);
    // Only the frame: the text inside stays as the edit painted it.
    RoundFrame(classlib::CClientDC(m_hWnd), r, 10, RGB(197, 197, 197),
               static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    return 0;
}
