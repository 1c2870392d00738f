/*
 * Offers modify, repair and uninstall as three picture buttons of which at most one is selected.
 * Initialisation sets up the buttons with OK disabled; the first pick in OnCommand stores its
 * index in m_nChoice and enables OK. OK then confirms an uninstall, or calls WriteSetupRegistry
 * for the other two, and ends the dialog. The caller reads the pick through GetChoice.
 */
#include "ui/pages/maintenance_page.h"

#include "engine/texts.h"

CVRUninstallWelcomeDialog::CVRUninstallWelcomeDialog(classlib::CWnd* parent)
    : CWizardPage(IDD_MAINTENANCE, IDP_MAINTENANCE, parent)
{
}

CVRUninstallWelcomeDialog::CVRUninstallWelcomeDialog() : CVRUninstallWelcomeDialog(nullptr) {}

BOOL CVRUninstallWelcomeDialog::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    m_stcCaption.SubclassDlgItem(IDC_PAGE_CAPTION, this);
    SetStaticText(m_stcCaption, Text(texts::kMaintenanceCaption));
    m_stcCaption.SetCentered(true);
    // The window text and the caption drawn by the picture button are stored separately, so a
    // change of wording has to be made in both calls.
    SetDlgItemTextW(m_hWnd, IDOK, Text(texts::kNext).c_str());
    SetUpPngButton(m_btnOK, this, IDOK, {IDP_NEXT, IDP_NEXT_PRESSED, IDP_NEXT_HOVER, IDP_NEXT_OFF},
                   Text(texts::kNext), 21);
    m_btnOK.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(207, 214, 238));
    // Matches m_nChoice at -1; OnCommand enables the button again when a choice is picked.
    EnableWindow(m_btnOK.m_hWnd, FALSE);
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(texts::kCancel).c_str());
    SetUpPngButton(m_btnCancel, this, IDCANCEL, {IDP_CANCEL, IDP_CANCEL_PRESSED, IDP_CANCEL_HOVER, 0},
                   Text(texts::kCancel), 21);
    SetGreyText(m_btnCancel);
    // Normal, selected and hover pictures of modify, repair and uninstall.
    static const int kBitmaps[3][3] = {
        {IDB_CHOICE_MODIFY, IDB_CHOICE_MODIFY_SELECTED, IDB_CHOICE_MODIFY_HOVER},
        {IDB_CHOICE_REPAIR, IDB_CHOICE_REPAIR_SELECTED, IDB_CHOICE_REPAIR_HOVER},
        {IDB_CHOICE_UNINSTALL, IDB_CHOICE_UNINSTALL_SELECTED, IDB_CHOICE_UNINSTALL_HOVER}};
    // The title and the text of each choice.
    static constexpr TextEntry kChoiceTexts[3][2] = {
        {texts::kChoiceTitleModify, texts::kChoiceTextModify},
        {texts::kChoiceTitleRepair, texts::kChoiceTextRepair},
        {texts::kChoiceTitleUninstall, texts::kChoiceTextUninstall}};
    // The labels where each choice draws its title and its text.
    static const int kLabels[3][2] = {{IDC_CHOICE_MODIFY_TITLE, IDC_CHOICE_MODIFY_TEXT},
                                      {IDC_CHOICE_REPAIR_TITLE, IDC_CHOICE_REPAIR_TEXT},
                                      {IDC_CHOICE_UNINSTALL_TITLE, IDC_CHOICE_UNINSTALL_TEXT}};
    // One index ties together the three tables, m_btnChoices and the control ids. The ids must
    // therefore run on from IDC_MODIFY in the order modify, repair, uninstall, and a table row
    // moved alone would put its text or picture on another action.
    for (int k = 0; k < 3; ++k) {
        SelectBitmapButton& choice = m_btnChoices[k];
        choice.SubclassDlgItem(static_cast<UINT>(IDC_MODIFY + k), this);
        choice.LoadBitmaps(kBitmaps[k][0], kBitmaps[k][1], kBitmaps[k][2], 0);
        // The labels only place the texts that the choice draws.
        choice.SetTexts(Text(kChoiceTexts[k][0]), Text(kChoiceTexts[k][1]));
        choice.SetAnchors(GetDlgItem(m_hWnd, kLabels[k][0]), GetDlgItem(m_hWnd, kLabels[k][1]));
        // The new style is added to the bits already there, so the control keeps its others.
        // WS_EX_COMPOSITED has the window painted through an off-screen buffer, which reduces
        // flicker.
        SetWindowLongPtrW(choice.m_hWnd, GWL_EXSTYLE,
                          GetWindowLongPtrW(choice.m_hWnd, GWL_EXSTYLE) | WS_EX_COMPOSITED);
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL CVRUninstallWelcomeDialog::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) return FALSE;
    // k indexes an array of three, so IDC_REMOVE must not lie more than 2 above IDC_MODIFY.
    if (id >= IDC_MODIFY && id <= IDC_REMOVE) {
        int k = id - IDC_MODIFY;
        // Going from modify to uninstall clears button 0 before button 2 is selected. Picking the
        // same choice again has nothing to clear.
        if (m_nChoice >= 0 && m_nChoice != k) {
            SelectBitmapButton& previous = m_btnChoices[m_nChoice];
            previous.SetSelected(false);
            RECT r;
            GetWindowRect(previous.m_hWnd, &r);
            // GetWindowRect answers in screen coordinates while InvalidateRect wants the page's
            // own, so the rectangle is mapped as its two corner points. The page area under the
            // old choice and the button itself are then both repainted.
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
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
    // Only uninstall asks for confirmation; refusing keeps the page open with the choice still
    // selected.
    if (m_nChoice == 2) {
        if (Prompt(PROMPT_OK_CANCEL, Text(texts::kUninstallConfirm)) != IDOK) return TRUE;
    } else {
        WriteSetupRegistry();
    }
    EndDialog(IDOK);
    return TRUE;
}

void CVRUninstallWelcomeDialog::OnCancel()
{
    // Any answer but IDOK, -1 included, returns without reaching the base, so the page stays open
    // with its choice intact.
    if (Prompt(PROMPT_CONFIRM, Text(texts::kExitMaintenanceConfirm)) == IDOK) CWizardPage::OnCancel();
}
