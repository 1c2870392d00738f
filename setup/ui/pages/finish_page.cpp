/*
 * Shows one of two looks, chosen by SetupState.mode. In an install the page offers two workspace
 * tiles, keeps the choice in SetupState.classic, and on Next registers the product, may show the
 * privacy dialog and then opens a second instance of itself as the closing page. In the other
 * modes it shows a title and a finish button, and after an uninstall run that button starts
 * UninstallProduct. The mode is therefore shared control state: changing it to MODE_REPAIR turns
 * the second instance into the plain look and keeps OnDestroy from registering again.
 */
#include "ui/pages/finish_page.h"

#include "engine/texts.h"
#include "ui/pages/privacy_dialog.h"

CVorlFinishDlg::CVorlFinishDlg(classlib::CWnd* parent)
    : CResizingWizardPage(IDD_FINISH, IDP_FINISH_SECOND, parent)
{
}

BOOL CVorlFinishDlg::OnInitDialog()
{
    CResizingWizardPage::OnInitDialog();
    m_lblHeading.SubclassDlgItem(IDC_HEADING, this);
    m_stcTitle.SubclassDlgItem(IDC_FINISH_TITLE, this);
    m_stcQuestion.SubclassDlgItem(IDC_QUESTION, this);
    m_stc2D.SubclassDlgItem(IDC_NAME_2D, this);
    m_stcClassic.SubclassDlgItem(IDC_NAME_CLASSIC, this);
    m_lblHeading.SetTextColor(SetupState.textColor);
    for (CVorlStatic* label : {&m_stcQuestion, &m_stc2D, &m_stcClassic}) label->SetCentered(true);
    m_stcQuestion.SetTextSizeAndColor(27, RGB(7, 25, 54));
    m_stc2D.SetTextColor(RGB(255, 255, 255));
    m_stcClassic.SetTextColor(RGB(255, 255, 255));
    SetStaticText(m_stcQuestion, Text(texts::kWorkspaceQuestion));
    SetStaticText(m_stc2D, Text(texts::kWorkspace2D));
    SetStaticText(m_stcClassic, Text(texts::kWorkspaceClassic));
    SetDlgItemTextW(m_hWnd, IDC_WORKSPACE_2D, Text(texts::kWorkspace2D).c_str());
    SetDlgItemTextW(m_hWnd, IDC_WORKSPACE_CLASSIC, Text(texts::kWorkspaceClassic).c_str());
    // The name labels stay hidden in both looks, but the install look still reads their font,
    // colour and position for the tiles, so they must be set up before that.
    ShowItem(IDC_NAME_2D, false);
    ShowItem(IDC_NAME_CLASSIC, false);
    ShowItem(IDC_QUESTION, false);
    m_btnNext.SubclassDlgItem(IDC_NEXT, this);
    m_btnNext.SetTextColors(RGB(255, 255, 255));
    m_btnNext.SetFontSize(21);
    m_btn2D.SubclassDlgItem(IDC_WORKSPACE_2D, this);
    m_btnClassic.SubclassDlgItem(IDC_WORKSPACE_CLASSIC, this);
    if (SetupState.mode == MODE_INSTALL) {
        SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(texts::kNext).c_str());
        m_btnNext.SetPngIds(IDP_NEXT, IDP_NEXT_PRESSED, IDP_NEXT_HOVER, 0);
        m_btnNext.SetCaption(Text(texts::kNext));
        ShowItem(IDC_QUESTION, true);
        ShowItem(IDC_FINISH_TITLE, false);
        SetSkin(IDP_FINISH_INSTALL);
        // Only the stacking order changes: the two flags make Windows ignore the zero position and
        // size.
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
            // Turns the label's screen rectangle into page coordinates, both corners at once. With
            // the page's client area starting at screen x 100, a left edge of 140 becomes 40.
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            t.tile.SetSecondTextRect(r);
        }
        ShowWorkspace();
    } else {
        SetDlgItemTextW(m_hWnd, IDC_NEXT, Text(texts::kFinish).c_str());
        m_btnNext.SetPngIds(IDP_FINISH, IDP_FINISH_PRESSED, IDP_FINISH_HOVER, 0);
        m_btnNext.SetCaption(Text(texts::kFinish));
        SetSkin(IDP_FINISH_LOOK);
        m_stcTitle.SetCentered(true);
        m_stcTitle.SetTextSizeAndColor(35, RGB(77, 77, 77));
        // Our finish image carries no title of its own: the label shows the
        // template's.
        m_stcTitle.SetText(ItemText(IDC_FINISH_TITLE));
        ShowItem(IDC_WORKSPACE_2D, false);
        ShowItem(IDC_WORKSPACE_CLASSIC, false);
        // Makes Next on this page close it without registration or a further page.
        m_bFinishOnly = true;
    }
    return TRUE;
}

// Gives one tile its "on" picture and the other its "off" picture from SetupState.classic.
// Repainting is left to the caller, as OnCommand does after a click.
void CVorlFinishDlg::ShowWorkspace()
{
    bool classic = SetupState.classic != 0;
    m_btn2D.SetPngIds(classic ? IDP_WORKSPACE_2D_OFF : IDP_WORKSPACE_2D_ON, 0, 0, 0);
    m_btnClassic.SetPngIds(classic ? IDP_WORKSPACE_CLASSIC_ON : IDP_WORKSPACE_CLASSIC_OFF, 0, 0, 0);
}

// Runs the registration program from the setup's own files folder, then records the workspace
// choice in the target folder. False means the program step failed, and the choice is then not
// written. A missing Setup.ini still counts as success; the check matters because
// WritePrivateProfileStringW would otherwise create the file.
bool CVorlFinishDlg::RunRegistration()
{
    std::wstring program =
        ModuleFolder() + (SetupState.wow64 != 0 ? L"\\files\\Telbrook_x64.exe" : L"\\files\\Telbrook.exe");
    if (!RunWithProperties(program, nullptr)) return false;
    std::wstring ini = SetupState.targetDir + L"\\Setup.ini";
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
            SetupState.classic = id == IDC_WORKSPACE_CLASSIC ? 1 : 0;
            ShowWorkspace();
            InvalidateRect(m_hWnd, nullptr, TRUE);
            RedrawWindow(m_btnNext.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            return TRUE;
        case IDC_NEXT: {
            // The privacy dialog takes the page's place on the screen.
            RECT r;
            // Taken in screen coordinates before the page is hidden, since the privacy dialog is
            // placed on this rectangle later.
            GetClientRect(m_hWnd, &r);
            MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
            // EndDialog only marks the dialog to end. The page object and its window live on until
            // this handler returns, so the prompt and the nested dialogs below still run inside
            // it.
            EndDialog(IDC_NEXT);
            ShowWindow(m_hWnd, SW_HIDE);
            if (m_hBackground) ShowWindow(m_hBackground, SW_HIDE);
            if (SetupState.mode == MODE_UNINSTALL) {
                if (!UninstallProduct())
                    Prompt(PROMPT_OK_ONLY, Format(L"%ls", Text(texts::kUninstallFailed).c_str()));
                return TRUE;
            }
            if (SetupState.mode != MODE_INSTALL || m_bFinishOnly) return TRUE;
            // When registration fails, neither the privacy dialog nor the second page appears.
            if (!RunRegistration()) return TRUE;
            if (EqualsNoCase(SetupState.language, L"zh-cn") || EqualsNoCase(SetupState.language, L"zh_cn")) {
                CPrivacySetDlg privacy(m_pBackground);
                privacy.SetPlacement(r);
                privacy.SetKeyParts(SetupState.language, SetupState.migrateVersion, SetupState.productId,
                                    SetupState.companyName);
                privacy.DoModal();
            }
            // Must come before the second page is opened and before this one is destroyed, as both
            // read the mode. The second page's own Next then returns early, so the nesting stops
            // at one level.
            SetupState.mode = MODE_REPAIR;
            CVorlFinishDlg second(nullptr);
            second.AttachToBackground(m_pBackground);
            second.DoModal();
            if (m_hBackground) ShowWindow(m_hBackground, SW_HIDE);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

HBRUSH CVorlFinishDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    if (msg != WM_CTLCOLORSTATIC) return CXResizingDialog::OnCtlColor(msg, dc, control);
    return StaticInSetupColour(dc);
}

bool CVorlFinishDlg::OnPaint()
{
    // The page draws nothing of its own: its background window shows the
    // picture, so the resizing base's size grip must not land on it.
    PAINTSTRUCT paint;
    // The empty BeginPaint and EndPaint pair is needed: it validates the update region, without
    // which Windows would keep sending WM_PAINT.
    BeginPaint(m_hWnd, &paint);
    EndPaint(m_hWnd, &paint);
    return true;
}

void CVorlFinishDlg::OnDestroy()
{
    // A first page closed without Next still registers the product once.
    if (SetupState.mode == MODE_INSTALL) RunRegistration();
}
