#include "ui/pages/maintenance_page.h"

#include "engine/texts.h"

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
    EnableWindow(m_btnOK.m_hWnd, FALSE);
    SetDlgItemTextW(m_hWnd, IDCANCEL, Text(2203, L"Cancel").c_str());
    SetUpPngButton(m_btnCancel, this, IDCANCEL, {IDP_CANCEL, 303, 304, 0}, Text(2203, L"Cancel"), 21);
    SetGreyText(m_btnCancel);
    // Normal, selected and hover pictures of modify, repair and uninstall.
    static const int kBitmaps[3][3] = {{3028, 3034, 3031}, {3030, 3036, 3033}, {3029, 3035, 3032}};
    for (int k = 0; k < 3; ++k) {
        SelectBitmapButton& choice = m_btnChoices[k];
        choice.SubclassDlgItem(static_cast<UINT>(IDC_MODIFY + k), this);
        choice.LoadBitmaps(kBitmaps[k][0], kBitmaps[k][1], kBitmaps[k][2], 0);
        // The labels only place the texts that the choice draws.
        choice.SetTexts(Text(3004 + k, L""), Text(3007 + k, kChoices[k]));
        choice.SetAnchors(GetDlgItem(m_hWnd, IDC_CHOICE_LABEL + 2 * k), GetDlgItem(m_hWnd, IDC_CHOICE_LABEL + 2 * k + 1));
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
        if (m_nChoice >= 0 && m_nChoice != k) {
            SelectBitmapButton& previous = m_btnChoices[m_nChoice];
            previous.SetSelected(false);
            RECT r;
            GetWindowRect(previous.m_hWnd, &r);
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
    if (Prompt(PROMPT_CONFIRM, Text(2055, texts::k2055)) == IDOK) CWizardPage::OnCancel();
}
