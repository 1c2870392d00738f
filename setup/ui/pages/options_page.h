// The options page: the package rows and the install folder of an install,
// the packages of a modify run.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"
#include "ui/controls/text_buttons.h"
#include "ui/pages/package_rows.h"
#include "ui/pages/page_base.h"

class CVorlFeatureDlg : public CWizardPage {
public:
    explicit CVorlFeatureDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;
    // Copies the page's folder into SetupState.targetDir.
    void StorePathInState();
    // Takes the package count of the Setup.ini in the install folder into
    // SetupState.packageCount; whether the last package it lists is checked
    // there.
    bool LastInstalledPackageChecked();

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

private:
    // Validates SetupState.targetDir, with the page's prompt on failure.
    bool ValidateOrComplain();
    void ShowPath();
    CPackageRows m_rows;
    std::wstring m_strPath;
    CLabelEx m_linkLicense, m_linkPrivacy, m_lblAgreement;
    CVorlStatic m_stcCaption;
    CLabelPath m_lblPath;  // kept with its defaults: the template has no control for it
    BTextButton m_btnFolder;
    CPngButton m_btnBack, m_btnNext, m_btnCancel;
    CVorlShadeButtonST m_chkAgree;
};
