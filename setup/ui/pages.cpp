/*
 * Runs the setup wizard's pages as modal dialogs and holds the rules they apply to folders,
 * progress and the privacy answer. The CWizardPages methods are the way in: RunPage attaches a
 * page to the main window's background, waits for DoModal and returns the result the page ended
 * with. Answers travel from page to page in the global SetupState, which the pages change in
 * place, and WriteSetupRegistry is called only after a page's checks have passed. The progress
 * page hands the work to a thread and then follows the messages that reach its window.
 */
#include "pages.h"

#include "browser_dialogs.h"

#include "../engine/texts.h"
#include "skin.h"

#include <algorithm>

#include <commctrl.h>
#include <objbase.h>
#include <objidl.h>
#include <gdiplus.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

constexpr UINT_PTR kSlideTimer = 1;
const wchar_t kPlaceholderDefault[] = L"\x8BF7\x8F93\x5165\x90AE\x7BB1\x5730\x5740\xFF0C\x4EC5\x4F5C\x8054\x7EDC"
                                      L"\x7528\xFF0C\x9009\x586B";

std::wstring TrimRight(std::wstring text, const wchar_t* characters)
{
    // Text made up only of the given characters finds no last other character and becomes empty.
    size_t end = text.find_last_not_of(characters);
    return end == std::wstring::npos ? std::wstring() : text.substr(0, end + 1);
}

// Trailing white space, then trailing dots: what a typed folder loses first.
std::wstring TidyTyped(const std::wstring& text)
{
    // The inner call runs first: "D:\Work. " loses the blank, then the dot, and ends as "D:\Work".
    return TrimRight(TrimRight(text, L" \t\r\n"), L".");
}

CVrPngBkDlg* MainBackground()
{
    classlib::CWinApp* app = classlib::AfxGetApp();
    // The cast gives null when the main window is of another type, so callers must be ready for a
    // missing background, as RunPage is.
    return app ? dynamic_cast<CVrPngBkDlg*>(app->m_pMainWnd) : nullptr;
}

void OpenDocument(const std::wstring& path)
{
    // An empty path is skipped without a message. Otherwise the shell opens the document with its
    // registered program, and the page does not wait for that program to end.
    if (!path.empty()) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool IsChecked(HWND page, int id)
{
    return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Opens the browser on the caller's folder and shows the selected folder's
// path as status text.
int CALLBACK BrowseFolderCallback(HWND window, UINT msg, LPARAM lParam, LPARAM data)
{
    // The data value is the lParam of BROWSEINFOW, here the start folder's text. TRUE as the
    // message's first parameter says that a path string follows and not an item list.
    if (msg == BFFM_INITIALIZED && data) {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
        SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, data);
    } else if (msg == BFFM_SELCHANGED && lParam) {
        // Virtual folders have no file system path. The conversion then fails and the status text
        // stays as it was.
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

// A picture button of a page: its PNGs, caption, colours and font size.
void SetUpPngButton(CPngButton& button, classlib::CWnd* page, int id, const int (&pngs)[4], const std::wstring& caption,
                    int fontSize)
{
    button.SubclassDlgItem(static_cast<UINT>(id), page);
    button.SetPngIds(pngs[0], pngs[1], pngs[2], pngs[3]);
    button.SetCaption(caption);
    button.SetFontSize(fontSize);
}

// The grey text of the light buttons (Exit, Cancel, Back of the licence).
void SetGreyText(CSoftBitmapButton& button)
{
    button.SetTextColors(RGB(78, 89, 105), RGB(51, 51, 51), RGB(89, 90, 90));
}

// The folder goes in by replacement, never as part of a format.
std::wstring NotEmptyText()
{
    // A folder name that contains a percent sign would be misread if the text were used as a
    // format, while the replacement copies it as it is.
    return ReplaceAll(Text(2026, texts::k2026), L"%s", SetupState.targetDir);
}

}  // namespace

// ---- rules ----

int ProgressRange(bool msiAutomation, int nativeX64, int wow64, const std::vector<SetupPackage>& packages)
{
    // The range is the number of steps the bar has to cover: a base of 10, extra steps that depend
    // on the system, and one for each part of the checked packages. With msiAutomation true,
    // nativeX64 1, wow64 1 and one checked package of two parts the result is 10 + 2 + 2 = 14.
    int range = 10;
    if (!msiAutomation) range += 1;
    if (nativeX64 == 1) range += 2;
    if (wow64 == 0) range += 2;
    for (const SetupPackage& package : packages) {
        if (package.check != 1) continue;
        std::wstring rest = package.package;
        for (;;) {
            // Counts the parts between semicolons: "a;b;c" adds 3 and "a;" adds 1, because the
            // empty rest ends the loop. Even an empty package string adds 1, since the count comes
            // before the search.
            ++range;
            size_t p = rest.find(L';');
            if (p == std::wstring::npos || p < 1) break;
            rest = rest.substr(p + 1);
            if (rest.empty()) break;
        }
    }
    return range;
}

int NextProgressPosition(int position, int range)
{
    // Single steps stop one short of the end: with a range of 14, 12 goes to 13 and 13 stays
    // there. Only Finish fills the bar, so extra step messages cannot make it look complete early.
    // A range below 2 leaves the position alone.
    if (range < 2) return position;
    return position + 1 < range ? position + 1 : range - 1;
}

int StatusTextId(long phase)
{
    // Phases 1 and 2 share a text, and any phase outside 1 to 5 gets 2058. The progress page uses
    // ids 2039 to 2041 to index an array, so a new id here needs its own case there as well.
    switch (phase) {
        case 1:
        case 2:
            return 2039;
        case 3:
            return 2040;
        case 4:
            return 2041;
        case 5:
            return 2047;
        default:
            return 2058;
    }
}

// Tidies the caller's string in place and returns 0 when the folder is usable, otherwise the id of
// the complaint: 2029 for a root, 2028 for a forbidden character and 2027 for the other refusals.
// The changes stay in the string even when the folder is refused.
int ValidateFolder(std::wstring& folder)
{
    size_t p;
    while ((p = folder.find(L"\\\\")) != std::wstring::npos) folder.erase(p, 1);
    while ((p = folder.find(L"\\ ")) != std::wstring::npos) folder.erase(p);
    while ((p = folder.find(L" \\")) != std::wstring::npos) folder.erase(p);
    if (!folder.empty() && folder.back() == L'\\') folder = TrimRight(folder, L"\\") + L"\\";
    // A bare name without colon or backslash is no place to install to. This test and the root
    // test come before the look at the prefix because each has its own complaint.
    if (PathIsFileSpecW(folder.c_str())) return 2027;
    if (PathIsRootW(folder.c_str())) return 2029;
    // A drive path has its colon at position 1 and its backslash at 2, as in "D:\Apps". A form
    // such as "D:Apps", which is relative to the drive's current folder, fails this and is
    // refused.
    size_t colon = folder.find(L':');
    size_t backslash = folder.find(L'\\');
    bool drive = colon == 1 && backslash == 2;
    if (!drive && !(colon != 1 && backslash == 0)) return 2027;
    // The colon of the drive is itself among the forbidden characters, so the search starts behind
    // the prefix: for "D:\Apps\X" it sees "Apps\X".
    std::wstring rest = folder.substr(drive ? 3 : 2);
    if (rest.find_first_of(L"/:*?<>|\"") != std::wstring::npos) return 2028;
    // The install composes longer names below the folder: refuse what would
    // no longer fit rather than fail half-way through the run.
    if (folder.size() > 200) return 2027;
    return 0;
}

// Turns the picked folder into the install folder by adding the product name, unless the path
// already ends in "2025" or is the product name itself. "D:\" is trimmed to "D:" first, so the
// result has a single backslash before the product name.
std::wstring FolderFromBrowser(std::wstring chosen, const std::wstring& productName)
{
    size_t first = chosen.find_first_not_of(L" \t");
    chosen = first == std::wstring::npos ? std::wstring() : chosen.substr(first);
    chosen = TrimRight(TrimRight(TrimRight(chosen, L" \t"), L"."), L"\\");
    // Only the last four characters count, and the size test keeps compare from being called with
    // a position before the start of a shorter string.
    bool named = chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, L"2025") == 0;
    if (!named && chosen != productName) chosen += L"\\" + productName;
    return chosen;
}

// Returns true only when a folder was picked and has a file system path. In the other cases, such
// as a cancelled dialog, chosen keeps its value.
bool BrowseForFolder(HWND owner, const std::wstring& start, UINT flags, std::wstring& chosen)
{
    std::wstring title = Text(2032, L"Please  Select the installation Path.");
    // The new dialog style needs OLE on the calling thread. A success code, including the one for
    // OLE being initialised already, must be matched by one OleUninitialize; a failure must not.
    HRESULT ole = OleInitialize(nullptr);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.c_str();
    info.ulFlags = flags;
    info.lpfn = &BrowseFolderCallback;
    // The callback gets this pointer while the dialog is open, so start has to stay unchanged
    // until SHBrowseForFolderW returns.
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE picked = SHBrowseForFolderW(&info);
    wchar_t folder[MAX_PATH] = {};
    bool converted = picked && SHGetPathFromIDListW(picked, folder);
    // The item list belongs to the caller and is freed whether or not it could be converted to a
    // path.
    if (picked) CoTaskMemFree(picked);
    if (SUCCEEDED(ole)) OleUninitialize();
    if (converted) chosen = folder;
    return converted;
}

bool InformationPageShouldClose(const std::wstring& address)
{
    // The match is case-sensitive and may be anywhere in the address.
    return address.find(L"closeWindows=yes") != std::wstring::npos;
}

bool WritePrivacyAnswer(const PrivacyAnswer& answer, const std::wstring& company, const std::wstring& product,
                        const std::wstring& version, const std::wstring& language)
{
    // The answer is stored under two keys, and a failure at the first does not stop the second
    // from being written. The result is true only when both succeeded, so false can also mean that
    // half of the answer is stored.
    bool ok = true;
    std::wstring programme = L"Software\\" + company + L"\\Experience\\" + product + L"\\" + version + L"\\" +
                             language;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, programme.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        ok = RegSetValueExW(key, L"UserExperiencePattern", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&answer.choice), sizeof answer.choice) == ERROR_SUCCESS;
        RegCloseKey(key);
    } else {
        ok = false;
    }
    std::wstring settings = L"Software\\" + company + L"\\" + product + L"\\" + version + L"\\" + language;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settings.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The choice keeps the exact answer, 0, 1 or 2, while this value only tells refusal from
    // consent: choices 1 and 2 both give 1.
    DWORD set = answer.choice != 0 ? 1 : 0;
    // The conditions run left to right and stop at the first failure. An empty address counts as
    // success and writes nothing, so an address stored earlier stays. The size of a string value
    // includes the terminator: six characters take (6 + 1) * 2 = 14 bytes.
    bool written =
        RegSetValueExW(key, L"UserExperiencePattern", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer.choice),
                       sizeof answer.choice) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"UserExperienceSet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&set), sizeof set) ==
            ERROR_SUCCESS &&
        (answer.email.empty() ||
         RegSetValueExW(key, L"UserEmailSet", 0, REG_SZ, reinterpret_cast<const BYTE*>(answer.email.c_str()),
                        static_cast<DWORD>((answer.email.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
    RegCloseKey(key);
    return ok && written;
}

// ---- page base ----

template <class Base>
CWizardPageOn<Base>::CWizardPageOn(UINT templateId, UINT imageId, classlib::CWnd* parent) : Base(templateId, parent)
{
    // The member is inherited, so it cannot stand in the initialiser list. The explicit this is
    // needed because the base depends on the template parameter.
    this->m_nImageId = imageId;
}

template <class Base>
BOOL CWizardPageOn<Base>::OnInitDialog()
{
    BOOL result = Base::OnInitDialog();
    HWND page = this->m_hWnd;
    HICON icon = LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
    SendMessageW(page, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // The base keeps the background sized and placed with the page.
    if (this->m_hBackground) {
        // The picture is chosen before the background is shown, so it does not appear with the
        // previous page's skin. SW_SHOWNA shows it without activating it.
        SetSkin(this->m_nImageId);
        ShowWindow(this->m_hBackground, SW_SHOWNA);
    }
    // The page is raised after the background has been shown, so that it lies on top of it and
    // gets the keyboard.
    SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(page);
    return result;
}

template <class Base>
void CWizardPageOn<Base>::SetSkin(UINT imageId)
{
    // The background window belongs to no single page and draws the picture itself, so a page only
    // sends it the image id. A page without a background skips this.
    if (this->m_hBackground) SendMessageW(this->m_hBackground, WM_SET_SKIN, imageId, 0);
}

template <class Base>
int CWizardPageOn<Base>::Prompt(int kind, const std::wstring& text)
{
    return PromptFromWorker(kind, text, this->m_hWnd);
}

template <class Base>
std::wstring CWizardPageOn<Base>::ItemText(int id) const
{
    HWND item = GetDlgItem(this->m_hWnd, id);
    int n = item ? GetWindowTextLengthW(item) : 0;
    // GetWindowTextW writes a terminator, so the buffer is one character longer than the text and
    // the resize takes that character off again. A missing control gives an empty string.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    if (item) GetWindowTextW(item, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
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
    // GetWindowRect answers in screen coordinates, while RedrawWindow wants them relative to the
    // page. A null source window stands for the screen.
    MapWindowPoints(nullptr, this->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    RedrawWindow(this->m_hWnd, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

template <class Base>
void CWizardPageOn<Base>::SetStaticText(CVorlStatic& label, const std::wstring& text) const
{
    // The text is kept twice, in the label object and as the window text. The progress page reads
    // the window text back through ItemText to see whether its status has changed, so the two must
    // stay in step. A label not yet subclassed takes only the first.
    label.SetText(text);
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
    switch (msg) {
        case WM_COMMAND:
            // The page's own OnCommand goes first, and its FALSE passes the command on to the base
            // class. A page that returns TRUE for an id it did not act on would therefore take it
            // away from the base.
            if (OnCommand(LOWORD(wParam), HIWORD(wParam))) {
                handled = true;
                return TRUE;
            }
            break;
        case WM_PROMPT_OPENED:
        case WM_PROMPT_CLOSED:
            // Both messages end here, so a derived page that wants to see them has to look before
            // it calls this method, as the progress page does.
            this->m_bPromptOpen = msg == WM_PROMPT_OPENED;
            handled = true;
            return TRUE;
        default:
            break;
    }
    return Base::OnMessage(msg, wParam, lParam, handled);
}

// The member definitions are in this source file and not in the header, so other sources can link
// only against the bases instantiated here. A page on a third base needs a line of its own.
template class CWizardPageOn<CArcBitmapDialog>;
template class CWizardPageOn<CXResizingDialog>;

// ---- package rows ----

void CPackageRows::Create(HWND page, int topAnchorId, int labelAnchorId, int bottomAnchorId)
{
    // Gives a template control's rectangle in page coordinates. A missing control gives an empty
    // rectangle at 0, 0.
    auto rectOf = [page](int id) {
        RECT r{};
        if (HWND item = GetDlgItem(page, id)) {
            GetWindowRect(item, &r);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        }
        return r;
    };
    // The three template controls are only anchors: the first gives the place and size of a box,
    // the second those of a label, and the third the lower limit of the rows.
    RECT k = rectOf(topAnchorId), d = rectOf(labelAnchorId), l = rectOf(bottomAnchorId);
    int shown = 0;
    for (const SetupPackage& package : SetupState.packages) shown += package.show ? 1 : 0;
    // Spreads the rows evenly between the top and bottom anchors. With tops at 100 and 220 and 3
    // shown packages the pitch is 120 / 4 = 30, and c counts 3, 2, 1, which puts the labels at
    // 130, 160 and 190. The added 1 also avoids a division by zero when no package is shown.
    int pitch = (l.top - k.top) / (shown + 1);
    int offset = d.top - k.top;
    int c = shown + 1;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    std::wstring installedIni = SetupState.targetDir + L"\\Setup.ini";
    for (size_t i = 0; i < SetupState.packages.size(); ++i) {
        const SetupPackage& package = SetupState.packages[i];
        // Hidden packages are recorded too, before the skip below, because OnClicked indexes this
        // list with the package's own index. Sections count from 1, so index 0 reads "sub1". A
        // missing file or key gives 0, not installed.
        m_installedCheck.push_back(static_cast<int>(GetPrivateProfileIntW(
            Format(L"sub%01d", static_cast<int>(i) + 1).c_str(), L"check", 0, installedIni.c_str())));
        if (!package.show) continue;
        --c;
        int y = l.top - pitch * c;
        // The control id is built from the package index and not from the row number, so OnClicked
        // can get back to the package even when hidden ones lie between the rows. The box is moved
        // by offset to keep the template's distance to its label.
        HWND check = CreateWindowExW(0, L"Button", package.name.c_str(),
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, k.left, y - offset,
                                     k.right - k.left, k.bottom - k.top, page,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PACKAGE_CHECK + i)), instance,
                                     nullptr);
        HWND label = CreateWindowExW(0, L"Static", package.description.c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_NOTIFY | 0x0C00, d.left, y, d.right - d.left,
                                     d.bottom - d.top, page,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PACKAGE_LABEL + i)), instance,
                                     nullptr);
        auto box = std::make_unique<CVorlShadeButtonST>();
        box->SubclassWindow(check);
        box->SetEnabledState(package.enable != 0);
        SendMessageW(check, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // The object has to outlive the window it subclasses, so it is kept in a member list.
        // Holding it by pointer keeps its address fixed while the list grows. If subclassing
        // fails, the label stays a plain static control.
        auto labelObject = std::make_unique<CLabelEx>();
        if (labelObject->SubclassWindow(label)) {
            labelObject->SetTextColor(RGB(60, 68, 94));
            m_labelObjects.push_back(std::move(labelObject));
        }
        box->SetCheck(package.check == 1, true);
        // A checked package without the removable flag belongs to every install.
        box->SetEnabledState(package.check == 1 ? package.showFlag != 0 : true);
        m_boxes.push_back(std::move(box));
        m_checks.push_back(check);
        m_labels.push_back(label);
    }
}

void CPackageRows::Show(bool show) const
{
    for (HWND check : m_checks) ShowWindow(check, show ? SW_SHOW : SW_HIDE);
    for (HWND label : m_labels) ShowWindow(label, show ? SW_SHOW : SW_HIDE);
}

// Returns true when the id belongs to a package row, even if nothing changes, and false otherwise
// so that the page can treat the command as not its own.
bool CPackageRows::OnClicked(HWND page, int id, bool modify)
{
    int index = id - IDC_PACKAGE_CHECK;
    if (index < 0 || static_cast<size_t>(index) >= SetupState.packages.size()) return false;
    HWND check = GetDlgItem(page, id);
    // An id in the right range is not enough: the window must be one of the boxes made by Create,
    // which leaves out hidden packages.
    if (!check || GetDlgCtrlID(check) != id ||
        std::find(m_checks.begin(), m_checks.end(), check) == m_checks.end())
        return false;
    SetupPackage& package = SetupState.packages[static_cast<size_t>(index)];
    // A checked package that cannot be removed takes the click but stays checked.
    if (package.showFlag == 0 && package.check == 1) return true;
    if (package.check == 1) {
        // The mark is set only in modify mode and only when the package being cleared was recorded
        // as installed in Setup.ini. Clearing a package that was never installed needs no such
        // note.
        if (modify && m_installedCheck[static_cast<size_t>(index)] == 1) package.state = true;
        package.check = 0;
    } else {
        package.check = 1;
    }
    return true;
}

// ---- welcome page ----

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
    // The rows are created before ShowOptions, which hides them along with the other option
    // controls. Made later, they would be visible on the closed page.
    m_rows.Create(m_hWnd, IDC_ROW_CHECK_RECT, IDC_ROW_LABEL_RECT, IDC_SYSTEM_REQUIRE);
    ShowOptions(false);
    m_btnBrowse.SubclassDlgItem(IDC_BROWSE, this);
    m_btnBrowse.SetPngIds(IDP_BROWSE, 273, 274, 0);
    // The window texts stay for keyboard and accessibility; the faces draw
    // the captions.
    SetDlgItemTextW(m_hWnd, IDC_OPTIONS, Text(2207, L"Options").c_str());
    SetUpPngButton(m_btnOptions, this, IDC_OPTIONS, {IDP_OPTIONS_CLOSED, 283, 284, 0}, Text(2207, L"Options"), 17);
    m_btnOptions.SetStretch(false);
    m_btnOptions.SetTextColors(RGB(22, 93, 255), RGB(138, 173, 255), RGB(92, 142, 255));
    SetDlgItemTextW(m_hWnd, IDC_INSTALL, Text(2205, L"Install").c_str());
    SetUpPngButton(m_btnInstall, this, IDC_INSTALL, {IDP_INSTALL_OFF, 0, 0, 0}, Text(2205, L"Install"), 21);
    m_btnInstall.SetTextColors(RGB(207, 214, 238), GetSysColor(COLOR_WINDOWFRAME));
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(2210, L"Exit").c_str());
    SetUpPngButton(m_btnExit, this, IDCANCEL, {IDP_EXIT, 276, 277, 0}, Text(2210, L"Exit"), 21);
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
    m_chkAgree.SubclassDlgItem(IDC_AGREE, this);
    m_chkAgree.SetIcons(IDI_CHECK_ON, IDI_UNCHECK_ON);
    m_chkAgree.SetCheck(SetupState.agreementAccepted != 0, true);
    // A square of the icon's size on the centre of the template's box.
    RECT box;
    GetWindowRect(m_chkAgree.m_hWnd, &box);
    // The icon is 16 units at normal scaling. For a box from 100 to 120 and a side of 16 the
    // centre is 110 and the left edge 110 - 8 = 102. The inner casts drop a half pixel of the
    // centre before the subtraction.
    int side = ScaleByDpi(16);
    double cx = box.left + (box.right - box.left) / 2.0, cy = box.top + (box.bottom - box.top) / 2.0;
    POINT corner{static_cast<int>(static_cast<int>(cx) - side / 2.0), static_cast<int>(static_cast<int>(cy) - side / 2.0)};
    // The corner was worked out in screen coordinates, but MoveWindow places a child relative to
    // its parent.
    ScreenToClient(m_hWnd, &corner);
    MoveWindow(m_chkAgree.m_hWnd, corner.x, corner.y, side, side, TRUE);
    return TRUE;
}

void CVorlWelcomeDlg::OnAgreeClicked()
{
    // The Install button only changes its look and is never disabled here, so a click without
    // agreement still reaches Install, which answers with a message. The four pictures are given
    // in the order normal, pressed, hover and off.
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

void CVorlWelcomeDlg::ShowOptions(bool show)
{
    ShowItem(IDC_SYSTEM_REQUIRE, show);
    ShowItem(IDC_PANEL_LABEL, show);
    m_rows.Show(show);
    // The option controls lie on a different background picture, so the skin changes together with
    // their visibility. The whole page is then invalidated, because the controls just hidden or
    // shown leave areas to redraw.
    SetSkin(show ? IDP_WELCOME_OPTIONS : IDP_WELCOME);
    if (show)
        m_btnOptions.SetPngIds(IDP_OPTIONS_OPEN, 286, 287, 0);
    else
        m_btnOptions.SetPngIds(IDP_OPTIONS_CLOSED, 283, 284, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CVorlWelcomeDlg::ShowPathEdit()
{
    HWND edit = GetDlgItem(m_hWnd, IDC_PATH);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    int length = GetWindowTextLengthW(edit);
    // Equal start and end positions select nothing and put the caret behind the last character.
    // The scroll that follows brings the end of a long path into view.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

std::wstring CVorlWelcomeDlg::PathText()
{
    return ItemText(IDC_PATH);
}

bool CVorlWelcomeDlg::ValidatePath()
{
    // ValidateFolder changes SetupState.targetDir itself. The edit field is refreshed only if that
    // happened, so the user sees the folder that is really meant, also when a complaint follows.
    std::wstring before = SetupState.targetDir;
    int complaint = ValidateFolder(SetupState.targetDir);
    if (SetupState.targetDir != before) SetDlgItemTextW(m_hWnd, IDC_PATH, SetupState.targetDir.c_str());
    switch (complaint) {
        case 0:
            return true;
        case 2029:
            // The answer to this prompt is not used: a drive root is refused whichever button
            // closes it.
            Prompt(PROMPT_CONFIRM, Text(2029, texts::k2029));
            return false;
        case 2028:
            Prompt(PROMPT_OK_ONLY, Text(2028, texts::k2028));
            return false;
        default:
            Prompt(PROMPT_OK_ONLY, Text(2027, texts::k2027));
            return false;
    }
}

void CVorlWelcomeDlg::Install()
{
    // The box is read again here, so its mark decides and not the value last kept by
    // OnAgreeClicked.
    SetupState.agreementAccepted = m_chkAgree.GetCheck() ? 1 : 0;
    if (SetupState.agreementAccepted == 0) {
        Prompt(PROMPT_OK_ONLY, Text(2034, L"You must agree to the License Agreement before installing."));
        return;
    }
    // Validation works on SetupState and not on the field, so the typed text has to be stored
    // first. A refusal leads back to the edit field with the caret at the end.
    SetupState.targetDir = TidyTyped(PathText());
    if (!ValidatePath()) return ShowPathEdit();
    // The question comes up only for a folder that has contents. An answer other than OK leaves
    // the page open with nothing written.
    if (!IsFolderEmptyOrMissing(SetupState.targetDir) &&
        Prompt(PROMPT_CONFIRM, NotEmptyText()) != IDOK)
        return;
    // A network path has no drive to measure. Otherwise the text before the first backslash is
    // used: "D:\Apps\X" gives "D:". A result other than 1 keeps the page open.
    if (!PathIsNetworkPathW(SetupState.targetDir.c_str())) {
        std::wstring drive = SetupState.targetDir.substr(0, SetupState.targetDir.find(L'\\'));
        if (CheckDiskSpace(drive, m_hWnd) != 1) return;
    }
    // Placed after the last check, so a run that is turned back above leaves no trace in the
    // registry.
    WriteSetupRegistry();
    EndDialog(IDC_INSTALL);
}

void CVorlWelcomeDlg::Browse()
{
    std::wstring path = PathText();
    // The first browse starts at the typed path. Later ones start at the folder last picked,
    // without the product name that FolderFromBrowser added, because that subfolder may not exist
    // yet.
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
    // Both codes have the value 0, so clicks on buttons and labels pass, while notices such as a
    // text change in the path field are dropped here.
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
            // The options open or close only on a usable path. A bad one brings up the complaint
            // and then the edit field, and the switch keeps its state.
            SetupState.targetDir = TidyTyped(PathText());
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
            // Only blanks and tabs are trimmed here, because the user is about to go on editing.
            // Trailing dots go when the path is used by Install or by the options button.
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
            // The package boxes have ids made at run time and so cannot have cases of their own.
            // This page is not used for modifying, hence the false.
            return m_rows.OnClicked(m_hWnd, id, false) ? TRUE : FALSE;
    }
}

void CVorlWelcomeDlg::OnCancel()
{
    // Leaving needs a confirmation, and with an answer other than OK the base is not called and
    // the page stays.
    if (Prompt(PROMPT_CONFIRM, Text(2057, texts::k2057)) == IDOK) CWizardPage::OnCancel();
}

// ---- options page ----

CVorlFeatureDlg::CVorlFeatureDlg(classlib::CWnd* parent) : CWizardPage(IDD_OPTIONS, IDP_OPTIONS, parent) {}

BOOL CVorlFeatureDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_linkLicense.SubclassDlgItem(IDC_LICENSE_LINK, this);
    m_linkPrivacy.SubclassDlgItem(IDC_PRIVACY_LINK, this);
    m_lblAgreement.SubclassDlgItem(IDC_AGREE_TEXT, this);
    m_stcCaption.SubclassDlgItem(IDC_PAGE_CAPTION, this);
    m_lblAgreement.SetTextColor(RGB(0, 0, 0));
    SetStaticText(m_stcCaption, Text(2059, texts::k2059));
    m_stcCaption.SetCentered(true);
    for (CLabelEx* link : {&m_linkLicense, &m_linkPrivacy}) {
        link->SetTextColor(RGB(0, 0, 255));
        link->SetHoverCursor(LoadCursorW(nullptr, IDC_HAND));
        link->SetUnderline(true, RGB(0, 0, 255));
    }
    m_btnFolder.SubclassDlgItem(IDC_FOLDER_BUTTON, this);
    m_btnFolder.SetBitmapId(IDB_FOLDER);
    m_btnFolder.SetCornerSize(10, 10);
    // This page has no edit field: the path is held in m_strPath, shown on the folder button, and
    // goes to SetupState only on Back or Next.
    m_strPath = SetupState.targetDir;
    ShowPath();
    SetDlgItemTextW(m_hWnd, IDC_BACK, Text(2200, L"Back").c_str());
    SetUpPngButton(m_btnBack, this, IDC_BACK, {IDP_BACK, 279, 280, 281}, Text(2200, L"Back"), 21);
    m_btnBack.SetTextColors(RGB(255, 255, 255));
    SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(2206, L"Next").c_str());
    SetUpPngButton(m_btnNext, this, IDC_NEXT, {IDP_NEXT, 306, 307, 0}, Text(2206, L"Next"), 21);
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(2203, L"Cancel").c_str());
    SetUpPngButton(m_btnCancel, this, IDCANCEL, {IDP_CANCEL, 303, 304, 0}, Text(2203, L"Cancel"), 21);
    SetGreyText(m_btnCancel);
    m_chkAgree.SubclassDlgItem(IDC_AGREE, this);
    // An interface package is installed exactly when one of its modules is there.
    static const wchar_t* const kInterfaceFiles[] = {
        L"VrTzLoader.vrx", L"VrTzArch.vrx",  L"VrTzElec.vrx", L"VrTzHvac.vrx",  L"VrTzPlumb.vrx",
        L"VrTzStruct.vrx", L"VrAecBase.dll", L"VrAecObj.dll", L"VrAecUtil.dll", L"VrAecRes.dll"};
    // The saved check of these packages is overwritten from what is on the disk in the target
    // folder. It is cleared first, and a single one of the listed files is enough to set it again.
    for (SetupPackage& package : SetupState.packages) {
        if (package.showFlag != 4) continue;
        package.check = 0;
        for (const wchar_t* name : kInterfaceFiles)
            if (FileExists(SetupState.targetDir + L"\\" + name)) package.check = 1;
    }
    // Has to follow the loop above, because Create copies each package's check into its box and
    // does not look at it again. The folder button serves as the lower anchor.
    m_rows.Create(m_hWnd, IDC_ROW_CHECK_RECT, IDC_ROW_LABEL_RECT, IDC_FOLDER_BUTTON);
    // A modification keeps the installed folder, so the folder button goes away. The agreement
    // controls are brought up only in the other modes, and the Next case asks for consent in those
    // modes alone.
    if (SetupState.mode == MODE_MODIFY) {
        EnableWindow(GetDlgItem(m_hWnd, IDC_FOLDER_BUTTON), FALSE);
        ShowItem(IDC_FOLDER_BUTTON, false);
    } else {
        for (int id : {IDC_AGREE, IDC_AGREE_TEXT, IDC_LICENSE_LINK, IDC_PRIVACY_LINK}) ShowItem(id, true);
        m_chkAgree.SetCheck(SetupState.agreementAccepted != 0, true);
    }
    return TRUE;
}

BOOL CVorlFeatureDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED && code != STN_CLICKED) return FALSE;
    bool modify = SetupState.mode == MODE_MODIFY;
    switch (id) {
        case IDC_BACK:
            // Even on the way back the folder must be valid, since the page before takes it from
            // SetupState. In modify mode it cannot have changed, so the check is skipped.
            SetupState.targetDir = TidyTyped(m_strPath);
            if (modify || ValidateOrComplain()) EndDialog(IDC_BACK);
            return TRUE;
        case IDC_FOLDER_BUTTON: {
            std::wstring folder;
            // Unlike the welcome page, this one leaves out the new dialog style, so the older
            // dialog appears, which has the status line that the callback fills.
            if (BrowseForFolder(m_hWnd, m_strPath, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT, folder)) {
                m_strPath = FolderFromBrowser(folder, SetupState.productName);
                ShowPath();
            }
            return TRUE;
        }
        case IDC_AGREE:
            SetupState.agreementAccepted = m_chkAgree.GetCheck() ? 1 : 0;
            return TRUE;
        case IDC_LICENSE_LINK:
            OpenDocument(SetupState.licenseAgreePath);
            return TRUE;
        case IDC_PRIVACY_LINK:
            OpenDocument(SetupState.privacyPolicyPath);
            return TRUE;
        case IDC_NEXT: {
            // The order decides which message comes first: consent, then the form of the folder,
            // then its contents, then the disk space. Modify mode skips to the last, because there
            // the folder is fixed and full by nature.
            if (!modify && SetupState.agreementAccepted == 0) {
                Prompt(PROMPT_OK_ONLY, Text(2034, L"You must agree to the License Agreement before installing."));
                return TRUE;
            }
            SetupState.targetDir = TidyTyped(m_strPath);
            if (!modify) {
                if (!ValidateOrComplain()) return TRUE;
                if (!IsFolderEmptyOrMissing(SetupState.targetDir) &&
                    Prompt(PROMPT_CONFIRM, NotEmptyText()) !=
                        IDOK)
                    return TRUE;
            }
            // The space is checked in modify mode too, since added packages need room as well. The
            // drive is the part before the first backslash.
            if (!PathIsNetworkPathW(SetupState.targetDir.c_str()) &&
                CheckDiskSpace(SetupState.targetDir.substr(0, SetupState.targetDir.find(L'\\')), m_hWnd) != 1)
                return TRUE;
            EndDialog(IDC_NEXT);
            WriteSetupRegistry();
            return TRUE;
        }
        default:
            return m_rows.OnClicked(m_hWnd, id, modify) ? TRUE : FALSE;
    }
}

bool CVorlFeatureDlg::ValidateOrComplain()
{
    // On success the tidied folder is copied back to m_strPath, so that the member and SetupState
    // agree. On failure m_strPath keeps the text the user chose, and only SetupState holds the
    // changed form.
    int complaint = ValidateFolder(SetupState.targetDir);
    if (!complaint) {
        m_strPath = SetupState.targetDir;
        return true;
    }
    Prompt(PROMPT_OK_ONLY, complaint == 2028   ? Text(2028, texts::k2028)
                           : complaint == 2029 ? Text(2029, texts::k2029)
                                               : Text(2027, texts::k2027));
    return false;
}

void CVorlFeatureDlg::ShowPath()
{
    // The window text stays in step for keyboard users; the face draws the caption.
    SetDlgItemTextW(m_hWnd, IDC_FOLDER_BUTTON, m_strPath.c_str());
    m_btnFolder.SetCaption(m_strPath);
    InvalidateRect(m_btnFolder.m_hWnd, nullptr, TRUE);
}

void CVorlFeatureDlg::OnCancel()
{
    // Uses another text than the welcome page's exit prompt but follows the same rule: only OK
    // lets the base close the page.
    if (Prompt(PROMPT_CONFIRM, Text(2053, texts::k2053)) == IDOK) CWizardPage::OnCancel();
}

namespace {
DWORD CALLBACK ReadLicense(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    // The rich edit control calls this again and again until it reports 0 bytes read, which is the
    // normal end of the file. A return value other than 0 breaks the transfer off. The cookie
    // carries the open file handle.
    DWORD got = 0;
    BOOL ok = ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(size), &got, nullptr);
    *read = static_cast<LONG>(got);
    return ok ? 0 : 1;
}
}  // namespace

// ---- licence page (kept, not travelled by the sequencing's pages) ----

CVorlLicenseDlg::CVorlLicenseDlg(classlib::CWnd* parent) : CWizardPage(IDD_LICENSE, IDP_OPTIONS, parent) {}

BOOL CVorlLicenseDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_lblCaption.SubclassDlgItem(IDC_LABEL_1032, this);
    m_linkSystemRequire.SubclassDlgItem(IDC_SYSTEM_REQUIRE, this);
    m_lblCaption.SetTextColor(SetupState.textColor);
    m_linkSystemRequire.SetTextColor(RGB(255, 255, 255));
    // No cursor of its own: the label falls back on its default hand.
    m_linkSystemRequire.SetHoverCursor(nullptr);
    HANDLE file = CreateFileW((ModuleFolder() + L"\\License.rtf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // EM_STREAMIN returns only after the callback has delivered the text, so the stream record
        // may live on the stack and the file can be closed straight after. Without the licence
        // file the control keeps its own text.
        EDITSTREAM stream{};
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(file);
        stream.pfnCallback = &ReadLicense;
        SendDlgItemMessageW(m_hWnd, IDC_LICENSE_TEXT, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        CloseHandle(file);
    }
    m_chkAgree.SubclassDlgItem(IDC_LICENSE_AGREE, this);
    m_chkDecline.SubclassDlgItem(IDC_LICENSE_DECLINE, this);
    m_btnBack.SubclassDlgItem(IDC_BACK, this);
    m_btnBack.LoadBitmaps(163, 164, 165, 0);
    m_btnBack.SetCaption(Text(2200, L"Back"));
    SetGreyText(m_btnBack);
    m_btnBack.SetFontSize(21);
    m_btnNext.SubclassDlgItem(IDC_NEXT, this);
    m_btnNext.LoadBitmaps(153, 154, 155, 156);
    m_btnNext.SetCaption(Text(2206, L"Next"));
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    m_btnNext.SetFontSize(21);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.LoadBitmaps(171, 172, 173, 0);
    m_btnCancel.SetCaption(Text(2203, L"Cancel"));
    SetGreyText(m_btnCancel);
    m_btnCancel.SetFontSize(21);
    // Next starts out in line with the consent given so far, and OnCommand keeps it so with each
    // choice.
    EnableWindow(GetDlgItem(m_hWnd, IDC_NEXT), SetupState.agreementAccepted != 0);
    return TRUE;
}

BOOL CVorlLicenseDlg::OnCommand(int id, int code)
{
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
            // The link's own text becomes the window title, and the page's client rectangle goes
            // along as the window's measure. Both must be set before DoModal opens the dialog.
            CHtmlDlg requirements(nullptr);
            requirements.m_strResourceName = L"REQUIREMENT";
            requirements.m_strTitle = ItemText(IDC_SYSTEM_REQUIRE);
            GetClientRect(m_hWnd, &requirements.m_rcWindow);
            requirements.DoModal();
            return TRUE;
        }
        case IDC_NEXT:
            // Repeats in code what the disabled button shows, so the step does not depend on the
            // button's state alone.
            if (SetupState.agreementAccepted == 0) return TRUE;
            if (!IsFolderEmptyOrMissing(SetupState.targetDir) &&
                Prompt(PROMPT_CONFIRM, NotEmptyText()) != IDOK)
                return TRUE;
            if (!PathIsNetworkPathW(SetupState.targetDir.c_str()) &&
                CheckDiskSpace(SetupState.targetDir.substr(0, SetupState.targetDir.find(L'\\')), m_hWnd) != 1)
                return TRUE;
            // The folder's contents and the disk space have been settled by now, so an earlier
            // return leaves the registry untouched.
            WriteSetupRegistry();
            EndDialog(IDC_NEXT);
            return TRUE;
        default:
            return FALSE;
    }
}

void CVorlLicenseDlg::OnCancel()
{
    if (Prompt(PROMPT_CONFIRM, Text(2057, texts::k2057)) == IDOK) CWizardPage::OnCancel();
}

// ---- copy-progress page ----

namespace {
// One picture of the show: titleId is the text id of the title, and the next id, titleId + 1, is
// that of the body. The two strings are the defaults passed along with those ids.
struct Slide {
    int titleId;
    const wchar_t* title;
    const wchar_t* text;
};
// The ids go up in steps of 2 because each slide uses a pair. The timer code counts with a fixed
// 6, which has to match the number of rows here, and the pictures must have consecutive ids in the
// same order.
const Slide kSlides[] = {
    {2250, L"Excellent Performance", L"Powerful tools help you automate and intelligentize your work."},
    {2252, L"Full Compatibility", L"Native DWG support, fully compatible in command, menu, API and operating habits."},
    {2254, L"Robust API", L"Rich vertical applications and add-ons based on .NET, VBA, VRX and LISP."},
    {2256, L"Innovative Features", L"Plenty of innovative features, boost productivity with practical toolsets."},
    {2258, L"Collaborative Design", L"More smooth communication, more efficient team design work."},
    {2260, L"Flexible licensing", L"Lifetime or subscription, up to your decision."},
};
}  // namespace

CVorlCopyFilesDlg::CVorlCopyFilesDlg(classlib::CWnd* parent) : CWizardPage(IDD_PROGRESS, IDP_SLIDE_FIRST, parent) {}

CVorlCopyFilesDlg::~CVorlCopyFilesDlg()
{
    // Others find the page through this handle, so it is cleared once the page is gone.
    SetupState.progressPageWnd = nullptr;
}

BOOL CVorlCopyFilesDlg::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_lbl1032.SubclassDlgItem(IDC_LABEL_1032, this);
    m_lbl1033.SubclassDlgItem(IDC_LABEL_1033, this);
    m_progress.SubclassDlgItem(IDC_PROGRESS_BAR, this);
    m_stcStatus.SubclassDlgItem(IDC_STATUS, this);
    m_stc2104.SubclassDlgItem(IDC_STATIC_2104, this);
    m_stcSlideTitle.SubclassDlgItem(IDC_SLIDE_TITLE, this);
    m_stcSlideText.SubclassDlgItem(IDC_SLIDE_TEXT, this);
    m_stcSlideTitle.SetTextSizeAndColor(35, RGB(7, 25, 54));
    m_stcSlideTitle.SetCentered(true);
    m_stcSlideTitle.SetFontType(2);
    m_stcSlideText.SetTextSizeAndColor(21, RGB(60, 68, 94));
    m_stcSlideText.SetCentered(true);
    // An uninstall shows no slides and starts no timer, and Finish tests the same mode before it
    // stops the timer. The first slide is set here because the timer brings its first change only
    // after 5 seconds.
    if (SetupState.mode != MODE_UNINSTALL) {
        SetStaticText(m_stcSlideTitle, Text(kSlides[0].titleId, kSlides[0].title));
        SetStaticText(m_stcSlideText, Text(kSlides[0].titleId + 1, kSlides[0].text));
        SetTimer(m_hWnd, kSlideTimer, 5000, nullptr);
    }
    m_lbl1032.SetTextColor(SetupState.textColor);
    m_lbl1033.SetTextColor(SetupState.textColor);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetPngIds(IDP_EXIT, 276, 277, 0);
    // Set before the worker starts, so the handle is there from its first step on. The range and
    // the first position are ready by then too.
    SetupState.progressPageWnd = m_hWnd;
    // The presence of Windows Installer is passed as the first argument, so a system without it
    // gets one more step in the range.
    m_nRange = ProgressRange(WindowsInstallerPresent(), SetupState.nativeX64, SetupState.wow64,
                             SetupState.packages);
    ShowWindow(m_progress.m_hWnd, SW_SHOW);
    m_progress.SetRange(0, m_nRange);
    SetPos(1);
    m_progress.SetStartColor(m_progress.GetStartColor());
    m_progress.SetEndColor(m_progress.GetEndColor());
    m_progress.SetTextColor(m_progress.GetTextColor());
    m_progress.SetBackColor(RGB(200, 200, 200));
    // The worker is idle until the start message, which gives it this window as the target for its
    // reports.
    m_pWorker = classlib::AfxBeginThread(new CInstallThread);
    if (m_pWorker) {
        m_pWorker->PostToThread(WM_INSTALL_START, 0, reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // Nothing would ever end the page: say so and end as failed.
        Prompt(PROMPT_OK_ONLY, Text(2033, texts::k2033));
        // The same result that Finish gives for a failed run. It ends the page directly, without
        // the rollback, since the work was never started.
        EndDialog(2);
    }
    return TRUE;
}

void CVorlCopyFilesDlg::SetPos(int position)
{
    // The page keeps its own record of the position, from which the next step is counted in
    // OnMessage.
    m_nPosition = position;
    // The bar tells the page (1324) before it moves; the status line
    // follows from there.
    m_progress.SetPos(position);
}

void CVorlCopyFilesDlg::Finish(int result)
{
    // Fills the bar for success and failure alike, because the single steps stop at one below the
    // range.
    SetPos(m_nRange);
    if (result == 1) {
        // Sleep stops this thread's message loop, so the full bar has to be painted before it and
        // not after.
        UpdateWindow(m_hWnd);
        Sleep(1000);  // the full bar stays in sight for a moment
    }
    if (SetupState.mode != MODE_UNINSTALL) KillTimer(m_hWnd, kSlideTimer);
    // The quit message goes out while the pointer is still valid. Clearing the pointer afterwards
    // keeps the page from touching an object that may already have deleted itself.
    if (m_pWorker) m_pWorker->PostToThread(WM_QUIT, 0, 0);
    m_pWorker = nullptr;  // the thread deletes its object when it ends
    // Only a failed run is undone, and that happens before EndDialog, so the caller gets its
    // result after the rollback is over.
    if (result == 2) RollbackInstall();
    EndDialog(result);
}

INT_PTR CVorlCopyFilesDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_INSTALL_STEP_END:
        case WM_PROGRESS_ADVANCE:
            handled = true;
            // The end of a step and an advance within a step both count as one, in line with the
            // way ProgressRange adds them up.
            SetPos(NextProgressPosition(m_nPosition, m_nRange));
            return TRUE;
        case WM_PROGRESS_CYCLE:
            handled = true;
            m_nRange = 3;
            SetPos(NextProgressPosition(m_nPosition % 3, 3));
            return TRUE;
        case WM_INSTALL_DONE:
            handled = true;
            Finish(1);
            return TRUE;
        case WM_INSTALL_FAILED:
            handled = true;
            Finish(2);
            return TRUE;
        case WM_INSTALL_BEGIN:
        case WM_INSTALL_STEP_BEGIN:
            handled = true;
            return TRUE;
        case WM_PROMPT_OPENED:
        case WM_PROMPT_CLOSED:
            // While the worker's prompt is up the mouse passes the bar by,
            // as it passes the rest of the page.
            m_progress.m_nNoHit = msg == WM_PROMPT_OPENED ? 1 : 0;
            // Not marked as handled: the message goes on to the wizard base, which keeps its own
            // note of the open prompt.
            break;
        case WM_PROGRESS_POS_CHANGED: {
            handled = true;
            // The phase is read from SetupState at the moment the bar moves, so a new phase shows
            // up in the status line with the next change of position.
            int id = StatusTextId(SetupState.installPhase);
            static const wchar_t* const kDefaults[] = {texts::k2039, texts::k2040, texts::k2041};
            // Ids 2047 and 2058 lie outside the array and are picked out first. The rest, 2039 to
            // 2041, become the indexes 0 to 2.
            std::wstring text = id == 2058   ? Text(2058, texts::k2058)
                                : id == 2047 ? Text(2047, texts::k2047)
                                             : Text(id, kDefaults[id - 2039]);
            // The bar moves more often than the phase changes. Comparing first avoids a needless
            // repaint, since SetItemText redraws the page under the label at once.
            if (ItemText(IDC_STATUS) != text) {
                m_stcStatus.SetTextSizeAndColor(17, RGB(78, 89, 105));
                SetStaticText(m_stcStatus, text);
            }
            return TRUE;
        }
        case WM_TIMER:
            if (wParam == kSlideTimer) {
                handled = true;
                // Runs from 1 to 6 and round again: 2 becomes 2 % 6 + 1 = 3, and 6 becomes 1.
                // Slide 3 then takes row 2 of the table and picture 263.
                m_nSlide = m_nSlide % 6 + 1;
                const Slide& slide = kSlides[m_nSlide - 1];
                SetSkin(static_cast<UINT>(260 + m_nSlide));
                SetStaticText(m_stcSlideTitle, Text(slide.titleId, slide.title));
                SetStaticText(m_stcSlideText, Text(slide.titleId + 1, slide.text));
                return TRUE;
            }
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                // The run cannot be stopped half-way: neither key ends the page.
                handled = true;
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CWizardPage::OnMessage(msg, wParam, lParam, handled);
}

// ---- finish page ----

CVorlFinishDlg::CVorlFinishDlg(classlib::CWnd* parent) : CResizingWizardPage(IDD_FINISH, IDP_FINISH_SECOND, parent) {}

BOOL CVorlFinishDlg::OnInitDialog()
{
    // The page has two looks. In install mode it asks for the workspace and leads on with Next; in
    // the other modes it hides the workspace tiles and offers only Finish. OnCommand opens a
    // second object of this class to show the latter after the former.
    CResizingWizardPage::OnInitDialog();
    m_lbl1032.SubclassDlgItem(IDC_LABEL_1032, this);
    m_stcTitle.SubclassDlgItem(IDC_FINISH_TITLE, this);
    m_stcQuestion.SubclassDlgItem(IDC_QUESTION, this);
    m_stc2D.SubclassDlgItem(IDC_NAME_2D, this);
    m_stcClassic.SubclassDlgItem(IDC_NAME_CLASSIC, this);
    m_lbl1032.SetTextColor(SetupState.textColor);
    for (CVorlStatic* label : {&m_stcQuestion, &m_stc2D, &m_stcClassic}) label->SetCentered(true);
    m_stcQuestion.SetTextSizeAndColor(27, RGB(7, 25, 54));
    m_stc2D.SetTextColor(RGB(255, 255, 255));
    m_stcClassic.SetTextColor(RGB(255, 255, 255));
    SetStaticText(m_stcQuestion, Text(2264, L"Please select your favourite workspace"));
    SetStaticText(m_stc2D, Text(2262, L"2D Drafting"));
    SetStaticText(m_stcClassic, Text(2263, L"Vorlane Classic"));
    SetDlgItemTextW(m_hWnd, IDC_WORKSPACE_2D, Text(2262, L"2D Drafting").c_str());
    SetDlgItemTextW(m_hWnd, IDC_WORKSPACE_CLASSIC, Text(2263, L"Vorlane Classic").c_str());
    // The name labels stay hidden in both looks. They still give the tiles a place and a text
    // style, which works because a hidden window keeps its rectangle.
    ShowItem(IDC_NAME_2D, false);
    ShowItem(IDC_NAME_CLASSIC, false);
    ShowItem(IDC_QUESTION, false);
    m_btnNext.SubclassDlgItem(IDC_NEXT, this);
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    m_btnNext.SetFontSize(21);
    m_btn2D.SubclassDlgItem(IDC_WORKSPACE_2D, this);
    m_btnClassic.SubclassDlgItem(IDC_WORKSPACE_CLASSIC, this);
    if (SetupState.mode == MODE_INSTALL) {
        SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(2206, L"Next").c_str());
        m_btnNext.SetPngIds(IDP_NEXT, 306, 307, 0);
        m_btnNext.SetCaption(Text(2206, L"Next"));
        ShowItem(IDC_QUESTION, true);
        ShowItem(IDC_FINISH_TITLE, false);
        SetSkin(IDP_FINISH_INSTALL);
        SetWindowPos(m_btn2D.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The tiles draw the workspace names in the look and at the places of
        // the hidden labels: white, at the labels' size.
        const struct {
            CFinishPngButton& tile;
            const CVorlStatic& label;
        } tiles[] = {{m_btn2D, m_stc2D}, {m_btnClassic, m_stcClassic}};
        for (const auto& t : tiles) {
            t.tile.CopyTextLook(t.label);
            RECT r;
            GetWindowRect(t.label.m_hWnd, &r);
            // The label's rectangle comes in screen coordinates and is turned into page
            // coordinates before the tile gets it.
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            t.tile.SetSecondTextRect(r);
        }
        ShowWorkspace();
    } else {
        SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(2204, L"Finish").c_str());
        m_btnNext.SetPngIds(IDP_FINISH, 300, 301, 0);
        m_btnNext.SetCaption(Text(2204, L"Finish"));
        SetSkin(IDP_FINISH_LOOK);
        m_stcTitle.SetCentered(true);
        m_stcTitle.SetTextSizeAndColor(35, RGB(77, 77, 77));
        // Our finish image carries no title of its own: the label shows the
        // template's.
        m_stcTitle.SetText(ItemText(IDC_FINISH_TITLE));
        ShowItem(IDC_WORKSPACE_2D, false);
        ShowItem(IDC_WORKSPACE_CLASSIC, false);
        // Remembers that the page was opened with the finish look, so that Next ends it without
        // registering.
        m_bFinishOnly = true;
    }
    return TRUE;
}

void CVorlFinishDlg::ShowWorkspace()
{
    // The two tiles act as a pair: the same flag picks the marked picture for one and the unmarked
    // picture for the other.
    bool classic = SetupState.classic != 0;
    m_btn2D.SetPngIds(classic ? IDP_WORKSPACE_2D_OFF : IDP_WORKSPACE_2D_ON, 0, 0, 0);
    m_btnClassic.SetPngIds(classic ? IDP_WORKSPACE_CLASSIC_ON : IDP_WORKSPACE_CLASSIC_OFF, 0, 0, 0);
}

bool CVorlFinishDlg::RunRegistration()
{
    // Starts the registration program that fits the system, and returns false when it does not
    // run, in which case the workspace choice is not written either.
    std::wstring program =
        ModuleFolder() + (SetupState.wow64 != 0 ? L"\\files\\Telbrook_x64.exe" : L"\\files\\Telbrook.exe");
    if (!RunWithProperties(program, nullptr)) return false;
    std::wstring ini = SetupState.targetDir + L"\\Setup.ini";
    // The profile function would create a missing file, so the choice is written only where the
    // install has left its Setup.ini.
    if (FileExists(ini))
        WritePrivateProfileStringW(L"SETUP", L"CLASSIC", SetupState.classic ? L"1" : L"0", ini.c_str());
    return true;
}

BOOL CVorlFinishDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
        case IDC_WORKSPACE_2D:
        case IDC_WORKSPACE_CLASSIC:
            // The choice goes to SetupState at once and is written to Setup.ini only by
            // RunRegistration.
            SetupState.classic = id == IDC_WORKSPACE_CLASSIC ? 1 : 0;
            ShowWorkspace();
            InvalidateRect(m_hWnd, nullptr, TRUE);
            RedrawWindow(m_btnNext.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            return TRUE;
        case IDC_NEXT: {
            RECT r;
            GetClientRect(m_hWnd, &r);
            EndDialog(IDC_NEXT);
            // The page and its background are hidden first, because what follows may take time or
            // open further dialogs while this method has not yet returned.
            ShowWindow(m_hWnd, SW_HIDE);
            if (m_hBackground) ShowWindow(m_hBackground, SW_HIDE);
            // In uninstall mode the removal itself starts here, after the button has been pressed,
            // and a failure is reported by a prompt.
            if (SetupState.mode == MODE_UNINSTALL) {
                if (!UninstallProduct()) Prompt(PROMPT_OK_ONLY, Format(L"%ls", Text(2013, texts::k2013).c_str()));
                return TRUE;
            }
            if (SetupState.mode != MODE_INSTALL || m_bFinishOnly) return TRUE;
            if (!RunRegistration()) return TRUE;
            // The privacy question is asked only for this language, which can be spelt with a
            // hyphen or an underscore. SetKeyParts brings both to the hyphen before they become
            // part of a registry key.
            if (EqualsNoCase(SetupState.language, L"zh-cn") || EqualsNoCase(SetupState.language, L"zh_cn")) {
                CPrivacySetDlg privacy(m_pBackground);
                privacy.SetKeyParts(SetupState.language, SetupState.migrateVersion, SetupState.productId,
                                    SetupState.companyName);
                privacy.DoModal();
            }
            // Must change before the second page opens: the mode gives that page its finish look,
            // and it keeps the WM_DESTROY handling from registering again when the page closes.
            SetupState.mode = MODE_REPAIR;
            CVorlFinishDlg second(nullptr);
            // The second page has no parent and is given the first one's background instead, so
            // both appear on the same picture.
            second.AttachToBackground(m_pBackground);
            second.DoModal();
            if (m_hBackground) ShowWindow(m_hBackground, SW_HIDE);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

INT_PTR CVorlFinishDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // A first page closed without Next still registers the product once.
    if (msg == WM_DESTROY && SetupState.mode == MODE_INSTALL) RunRegistration();
    return CResizingWizardPage::OnMessage(msg, wParam, lParam, handled);
}

// ---- maintenance page ----

CVRUninstallWelcomeDialog::CVRUninstallWelcomeDialog(classlib::CWnd* parent)
    : CWizardPage(IDD_MAINTENANCE, IDP_MAINTENANCE, parent)
{
}

BOOL CVRUninstallWelcomeDialog::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_stcCaption.SubclassDlgItem(IDC_PAGE_CAPTION, this);
    SetStaticText(m_stcCaption, Text(2059, texts::k2059));
    m_stcCaption.SetCentered(true);
    static const wchar_t* const kChoices[] = {L"Modify Vorlane features", L"Repair Vorlane 2025",
                                              L"Uninstall Vorlane 2025"};
    SetDlgItemTextW(m_hWnd, IDOK, Text(2206, L"Next").c_str());
    SetUpPngButton(m_btnOK, this, IDOK, {IDP_NEXT, 306, 307, 308}, Text(2206, L"Next"), 21);
    m_btnOK.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(207, 214, 238));
    // OK stays disabled until OnCommand has seen a choice, because no choice is marked at the
    // start.
    EnableWindow(m_btnOK.m_hWnd, FALSE);
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(2203, L"Cancel").c_str());
    SetUpPngButton(m_btnCancel, this, IDCANCEL, {IDP_CANCEL, 303, 304, 0}, Text(2203, L"Cancel"), 21);
    SetGreyText(m_btnCancel);
    // Normal, selected and hover pictures of modify, repair and uninstall.
    static const int kBitmaps[3][3] = {{3028, 3034, 3031}, {3030, 3036, 3033}, {3029, 3035, 3032}};
    // The index k ties everything together: the control id IDC_MODIFY + k, the row of pictures and
    // the texts. The three ids must be consecutive, in the order modify, repair, uninstall, as
    // OnCommand relies on that as well.
    for (int k = 0; k < 3; ++k) {
        SelectBitmapButton& choice = m_btnChoices[k];
        choice.SubclassDlgItem(static_cast<UINT>(IDC_MODIFY + k), this);
        choice.LoadBitmaps(kBitmaps[k][0], kBitmaps[k][1], kBitmaps[k][2], 0);
        // The labels only place the texts that the choice draws.
        choice.SetTexts(Text(3004 + k, L""), Text(3007 + k, kChoices[k]));
        choice.SetAnchors(GetDlgItem(m_hWnd, IDC_CHOICE_LABEL + 2 * k), GetDlgItem(m_hWnd, IDC_CHOICE_LABEL + 2 * k + 1));
        // The composited style paints the window through a buffer, which avoids flicker when the
        // picture changes.
        SetWindowLongPtrW(choice.m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(choice.m_hWnd, GWL_EXSTYLE) | WS_EX_COMPOSITED);
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CVRUninstallWelcomeDialog::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    if (id >= IDC_MODIFY && id <= IDC_REMOVE) {
        int k = id - IDC_MODIFY;
        // A negative value means that nothing has been chosen yet. Clicking the same choice again
        // skips this part and leaves it selected.
        if (m_nChoice >= 0 && m_nChoice != k) {
            SelectBitmapButton& previous = m_btnChoices[m_nChoice];
            previous.SetSelected(false);
            RECT r;
            GetWindowRect(previous.m_hWnd, &r);
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            // The page's area under the old choice is invalidated as well as the choice itself, so
            // that what lies beneath it is drawn afresh.
            InvalidateRect(m_hWnd, &r, TRUE);
            InvalidateRect(previous.m_hWnd, nullptr, TRUE);
        }
        m_nChoice = k;
        m_btnChoices[k].SetSelected(true);
        InvalidateRect(m_btnChoices[k].m_hWnd, nullptr, TRUE);
        EnableWindow(GetDlgItem(m_hWnd, IDOK), TRUE);
        return TRUE;
    }
    if (id != IDOK || m_nChoice < 0) return FALSE;
    // Choice 2 is the uninstall. It needs an extra confirmation, and a refusal keeps the page open
    // with the choice still marked. Modify and repair write the setup registry data instead.
    if (m_nChoice == 2) {
        if (Prompt(PROMPT_OK_CANCEL, Text(2014, texts::k2014)) != IDOK) return TRUE;
    } else {
        WriteSetupRegistry();
    }
    EndDialog(IDOK);
    return TRUE;
}

void CVRUninstallWelcomeDialog::OnCancel()
{
    // Leaving maintenance has a prompt text of its own, and here too an answer other than OK keeps
    // the page open.
    if (Prompt(PROMPT_CONFIRM, Text(2055, texts::k2055)) == IDOK) CWizardPage::OnCancel();
}

// ---- privacy dialog ----

CPrivacySetDlg::CPrivacySetDlg(classlib::CWnd* parent) : CArcBitmapDialog(IDD_PRIVACY, parent)
{
    m_nImageId = IDP_PRIVACY;
    m_crKey = RGB(250, 255, 255);
}

void CPrivacySetDlg::SetKeyParts(std::wstring language, std::wstring version, std::wstring product,
                                 std::wstring company)
{
    // The parts later become pieces of the registry path, so "zh_cn" and "zh-cn" must lead to the
    // same key. They have to be set before DoModal, because OnOK uses them as they are.
    m_strLanguage = ReplaceAll(std::move(language), L"_", L"-");
    m_strVersion = std::move(version);
    m_strProduct = std::move(product);
    m_strCompany = std::move(company);
}

BOOL CPrivacySetDlg::OnInitDialog()
{
    CArcBitmapDialog::OnInitDialog();
    // Joining is marked at the start, so confirming without a change is stored as choice 1.
    CheckRadioButton(m_hWnd, IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PROGRAMME_JOIN);
    // The placeholder is put into the field as real text. It is kept in a member because the focus
    // handling, the text colour and OnOK tell an untouched field by comparing with it.
    m_strPlaceholder = Text(1058, kPlaceholderDefault);
    SetDlgItemTextW(m_hWnd, IDC_EMAIL, m_strPlaceholder.c_str());
    SetDlgItemTextW(m_hWnd, IDOK, Text(2201, L"OK").c_str());
    SetUpPngButton(m_btnOK, this, IDOK, {IDP_NEXT, 306, 307, 0}, Text(2201, L"OK"), 21);
    m_btnOK.SetTextColors(RGB(255, 255, 255));
    m_btnPolicy.SubclassDlgItem(IDC_PRIVACY_POLICY_BUTTON, this);
    m_btnPolicy.SetTextColor(RGB(36, 177, 183));
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(m_hWnd);
    return TRUE;
}

BOOL CPrivacySetDlg::PreTranslateMessage(MSG* msg)
{
    // Keys reach the dialog and its e-mail field; only Esc (which would
    // leave without an answer) and F1 stay swallowed by the base.
    return CArcBitmapDialog::PreTranslateMessage(msg);
}

INT_PTR CPrivacySetDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_ERASEBKGND: {
            handled = true;
            RECT client;
            GetClientRect(m_hWnd, &client);
            HDC dc = reinterpret_cast<HDC>(wParam);
            // The plain fill comes first and remains visible when the picture cannot be loaded.
            FillRect(dc, &client, m_brush);
            if (auto image = LoadPngResource(m_nImageId)) {
                Gdiplus::Graphics graphics(dc);
                graphics.DrawImage(image.get(), 0, 0, static_cast<INT>(client.right), static_cast<INT>(client.bottom));
            }
            // A dialog procedure passes most results through this slot, and its own TRUE only says
            // that the message was dealt with. The 1 tells Windows that the background has been
            // erased.
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_EMAIL) {
                // The buffer takes up to 255 characters and the terminator. The call returns the
                // number copied, and the resize cuts the string to that length so that the
                // comparison below works.
                std::wstring text(256, L'\0');
                text.resize(static_cast<size_t>(GetDlgItemTextW(m_hWnd, IDC_EMAIL, text.data(), 256)));
                // Gaining the focus clears the placeholder, and losing it brings the placeholder
                // back if nothing was typed. The message is not marked as handled, so the base
                // class sees it as well.
                if (HIWORD(wParam) == EN_SETFOCUS && text == m_strPlaceholder) SetDlgItemTextW(m_hWnd, IDC_EMAIL, L"");
                if (HIWORD(wParam) == EN_KILLFOCUS && text.empty())
                    SetDlgItemTextW(m_hWnd, IDC_EMAIL, m_strPlaceholder.c_str());
            } else if (LOWORD(wParam) == IDC_PRIVACY_POLICY_BUTTON && HIWORD(wParam) == BN_CLICKED) {
                OpenDocument(SetupState.privacyPolicyPath);
                handled = true;
                return TRUE;
            }
            break;
        case WM_CTLCOLORBTN:
            // The link button draws no face: the picture shows through.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_PRIVACY_POLICY_BUTTON) {
                handled = true;
                // For the colour messages the dialog procedure returns the brush directly and does
                // not use the result slot that the erase message needs.
                return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
            }
            break;
        case WM_CTLCOLOREDIT:
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_EMAIL) {
                std::wstring text(256, L'\0');
                text.resize(static_cast<size_t>(GetDlgItemTextW(m_hWnd, IDC_EMAIL, text.data(), 256)));
                // Only the placeholder is drawn in light grey. Typed text keeps the default
                // colour, because the comparison is made at each paint.
                if (text == m_strPlaceholder) SetTextColor(reinterpret_cast<HDC>(wParam), RGB(211, 211, 211));
                handled = true;
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            }
            break;
        default:
            break;
    }
    return CArcBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

void CPrivacySetDlg::OnOK()
{
    PrivacyAnswer answer;
    // The three buttons form one radio group, so at most one test succeeds. If none is marked, the
    // answer keeps the value it was created with.
    if (IsChecked(m_hWnd, IDC_PROGRAMME_JOIN))
        answer.choice = 1;
    else if (IsChecked(m_hWnd, IDC_PROGRAMME_OTHER))
        answer.choice = 2;
    else if (IsChecked(m_hWnd, IDC_PRIVACY_DECLINE))
        answer.choice = 0;
    std::wstring email(256, L'\0');
    email.resize(static_cast<size_t>(GetDlgItemTextW(m_hWnd, IDC_EMAIL, email.data(), 256)));
    // An untouched field still holds the placeholder, which must not be stored as an address. It
    // becomes empty, and WritePrivacyAnswer then leaves out the e-mail value.
    answer.email = email == m_strPlaceholder ? std::wstring() : email;
    WritePrivacyAnswer(answer, m_strCompany, m_strProduct, m_strVersion, m_strLanguage);
    CArcBitmapDialog::OnOK();
}

// ---- page host ----

namespace {
template <class Page>
int RunPage(Page& page)
{
    // Looked up anew for each page and possibly null. After the page has closed the background is
    // hidden, so it does not stay on the screen alone between two pages; the next page shows it
    // again in OnInitDialog.
    CVrPngBkDlg* background = MainBackground();
    page.AttachToBackground(background);
    int result = static_cast<int>(page.DoModal());
    if (background && background->m_hWnd) ShowWindow(background->m_hWnd, SW_HIDE);
    return result;
}

template <class Page>
int RunNewPage()
{
    // The page object lives only for this call, so its destructor has run before the caller gets
    // the result. Anything the caller needs beyond the result must be in SetupState.
    Page page(MainBackground());
    return RunPage(page);
}
}  // namespace

int CWizardPages::Welcome()
{
    return RunNewPage<CVorlWelcomeDlg>();
}

int CWizardPages::Options()
{
    return RunNewPage<CVorlFeatureDlg>();
}

int CWizardPages::License()
{
    return RunNewPage<CVorlLicenseDlg>();
}

int CWizardPages::Progress()
{
    return RunNewPage<CVorlCopyFilesDlg>();
}

int CWizardPages::Finish()
{
    return RunNewPage<CVorlFinishDlg>();
}

int CWizardPages::Maintenance(int& choice)
{
    // Made here and not through RunNewPage, because the choice is read from the page object after
    // the dialog has closed.
    CVRUninstallWelcomeDialog page(MainBackground());
    int result = RunPage(page);
    // A cancelled page may still have a marked choice, so -1 is given unless the page ended with
    // OK. Otherwise 0 stands for modify, 1 for repair and 2 for uninstall.
    choice = result == IDOK ? page.m_nChoice : -1;
    return result;
}

void CWizardPages::ShowInformationPage(const std::wstring& address)
{
    // The address must be set before DoModal. This dialog bypasses RunPage: it has no parent and
    // leaves the wizard's background as it is.
    CInfoImportDlg page(nullptr);
    page.SetUrl(address);
    page.DoModal();
}
