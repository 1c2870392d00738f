// The maintenance page: modify, repair or uninstall.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/pages/page_base.h"

class CVRUninstallWelcomeDialog : public CWizardPage {
public:
    explicit CVRUninstallWelcomeDialog(classlib::CWnd* parent);
    // The page without an owner window.
    CVRUninstallWelcomeDialog();
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;
    // The last picked choice (0 modify, 1 repair, 2 uninstall) whatever the
    // page ended with; 2 when nothing was picked.
    int GetChoice() const { return m_nChoice >= 0 ? m_nChoice : 2; }

private:
    // -1 until the user picks: OK stays off, and no radio is to be cleared.
    int m_nChoice = -1;
    CVorlStatic m_stcCaption;
    SelectBitmapButton m_btnChoices[3];
    CPngButton m_btnOK, m_btnCancel;
};
