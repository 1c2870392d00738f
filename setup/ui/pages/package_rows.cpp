/*
 * Places and runs a check box and a label for each shown entry of SetupState.packages. A page
 * works out the label tops with RowsAbove or RowsBelow and passes them to Create, which gives each
 * control an id made of a base plus the package's index. OnClicked turns that id back into the
 * index and updates the package record. The order of the packages must therefore stay the same
 * while the rows exist.
 */
#include "ui/pages/package_rows.h"

#include "engine/setup_state.h"
#include "res/resource_ids.h"

#include <algorithm>

std::vector<int> RowsAbove(int checkTop, int bottom, int shown)
{
    // With checkTop 100, bottom 220 and 3 rows the step is 120 / 4 = 30 and the tops are 130, 160
    // and 190. The added 1 also keeps the division valid when nothing is shown.
    int pitch = (bottom - checkTop) / (shown + 1);
    std::vector<int> tops;
    for (int c = shown; c >= 1; --c) tops.push_back(bottom - pitch * c);
    return tops;
}

std::vector<int> RowsBelow(int top, int labelTop, int shown)
{
    // With top 100, labelTop 252 and 4 rows the step is 152 / 5 = 30, the remainder being dropped,
    // and the tops are 130, 160, 190 and 220.
    int pitch = (labelTop - top) / (shown + 1);
    std::vector<int> tops;
    for (int n = 1; n <= shown; ++n) tops.push_back(top + pitch * n);
    return tops;
}

RECT ControlRectOnPage(HWND page, int id)
{
    RECT r{};
    if (HWND item = GetDlgItem(page, id)) {
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

int ShownPackages()
{
    int shown = 0;
    for (const SetupPackage& package : SetupState.packages) shown += package.show ? 1 : 0;
    return shown;
}

void CPackageRows::Create(HWND page, int checkTemplateId, int labelTemplateId,
                          const std::vector<int>& labelTops)
{
    RECT k = ControlRectOnPage(page, checkTemplateId), d = ControlRectOnPage(page, labelTemplateId);
    // With the check-box template at 100 and the label template at 103 the offset is 3, so a label
    // at 130 gets its box at 127.
    int offset = d.top - k.top;
    size_t row = 0;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    std::wstring installedIni = SetupState.targetDir + L"\\Setup.ini";
    for (size_t i = 0; i < SetupState.packages.size(); ++i) {
        const SetupPackage& package = SetupState.packages[i];
        // Stored for hidden packages too, before the skip below, so that the list is indexed by
        // package and not by row. Sections count from 1, so package 0 reads sub1; a missing file
        // or section gives 0.
        m_installedCheck.push_back(static_cast<int>(GetPrivateProfileIntW(
            Format(L"sub%01d", static_cast<int>(i) + 1).c_str(), L"check", 0, installedIni.c_str())));
        // A shown package beyond the end of labelTops gets no row, which keeps the index below in
        // range.
        if (!package.show || row >= labelTops.size()) continue;
        int y = labelTops[row++];
        HWND check = CreateWindowExW(
            0, L"Button", package.name.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, k.left,
            y - offset, k.right - k.left, k.bottom - k.top, page,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PACKAGE_CHECK + i)), instance, nullptr);
        HWND label = CreateWindowExW(
            0, L"Static", package.description.c_str(), WS_CHILD | WS_VISIBLE | SS_NOTIFY | 0x0C00, d.left, y,
            d.right - d.left, d.bottom - d.top, page,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PACKAGE_LABEL + i)), instance, nullptr);
        auto box = std::make_unique<CVorlShadeButtonST>();
        box->SubclassWindow(check);
        box->SetEnabledState(package.enable != 0);
        SendMessageW(check, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        auto labelObject = std::make_unique<CLabelEx>();
        // A label that cannot be subclassed stays a plain static control; its handle is still kept
        // below, so Show reaches it.
        if (labelObject->SubclassWindow(label)) {
            labelObject->SetTextColor(RGB(60, 68, 94));
            m_labelObjects.push_back(std::move(labelObject));
        }
        box->SetCheck(package.check == 1, true);
        // A checked package without the removable flag belongs to every install.
        box->SetEnabledState(package.check == 1 ? package.showFlag != 0 : true);
        // The vector owns the object through a pointer, so the object outlives Create and keeps
        // its address when the vector grows.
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

bool CPackageRows::OnClicked(HWND page, int id, bool modify)
{
    int index = id - IDC_PACKAGE_CHECK;
    if (index < 0 || static_cast<size_t>(index) >= SetupState.packages.size()) return false;
    HWND check = GetDlgItem(page, id);
    // Only boxes made by Create are accepted. A hidden package has no box, and another control
    // whose id happens to fall in the range is not in m_checks.
    if (!check || GetDlgCtrlID(check) != id ||
        std::find(m_checks.begin(), m_checks.end(), check) == m_checks.end())
        return false;
    SetupPackage& package = SetupState.packages[static_cast<size_t>(index)];
    // The click is taken but changes nothing, so a package that belongs to every install cannot be
    // turned off.
    if (package.showFlag == 0 && package.check == 1) return true;
    if (package.check == 1) {
        // Marks the record only when a modify run unchecks a package that the installed Setup.ini
        // had as checked. Unchecking one that was not installed leaves state alone.
        if (modify && m_installedCheck[static_cast<size_t>(index)] == 1) package.state = true;
        package.check = 0;
    } else {
        package.check = 1;
    }
    return true;
}
