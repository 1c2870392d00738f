// The welcome page: the install folder, the licence agreement, and the
// package rows behind Options.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"
#include "ui/pages/package_rows.h"
#include "ui/pages/page_base.h"

class CVorlWelcomeDlg : public CWizardPage {
public:
    explicit CVorlWelcomeDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    // The rounded white field with its grey outline behind the path edit and
    // the browse button.
    void PaintPathFrame(HDC dc) const;
    void ShowOptions(bool show);
    void ShowPathEdit();
    std::wstring PathText();
    bool ValidatePath();
    void Install();
    void Browse();
    void OnAgreeClicked();
    CPackageRows m_rows;
    CPngButton m_btnOptions, m_btnInstall, m_btnBrowse, m_btnExit;
    CVorlShadeButtonST m_chkAgree;
    CVorlShadeButtonST m_chk1019;  // bound to the template's box; it does nothing of its own
    bool m_bOptionsShown = false;
    std::wstring m_strBrowseStart;
    CLabelEx m_linkSystemRequire, m_lblPanel, m_linkLicense, m_linkPrivacy, m_lblAgreement;
    CLabelPath m_lblPath;  // kept with its defaults: the template has no control for it
};
