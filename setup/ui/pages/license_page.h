// The licence page: the licence text, agree or decline, and the system
// requirements.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"
#include "ui/pages/page_base.h"

class CVorlLicenseDlg : public CWizardPage {
public:
    explicit CVorlLicenseDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;

private:
    CLabelEx m_lblCaption, m_linkSystemRequire;
    CVorlShadeButtonST m_chkAgree, m_chkDecline;
    CSoftBitmapButton m_btnBack, m_btnNext, m_btnCancel;
};
