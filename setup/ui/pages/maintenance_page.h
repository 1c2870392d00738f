// The maintenance page: modify, repair or uninstall.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/pages/page_base.h"

class CVRUninstallWelcomeDialog : public CWizardPage {
public:
    explicit CVRUninstallWelcomeDialog(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;
    int m_nChoice = -1;

private:
    CVorlStatic m_stcCaption;
    SelectBitmapButton m_btnChoices[3];
    CPngButton m_btnOK, m_btnCancel;
};
