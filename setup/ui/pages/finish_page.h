// The finish page: the workspace choice after an install, and the last page
// of the other runs.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/pages/page_base.h"

class CVorlFinishDlg : public CResizingWizardPage {
public:
    explicit CVorlFinishDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    bool OnPaint() override;
    void OnDestroy() override;

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

private:
    bool RunRegistration();
    void ShowWorkspace();
    bool m_bFinishOnly = false;
    CLabelEx m_lblHeading;
    CVorlStatic m_stcTitle, m_stcClassic, m_stc2D, m_stcQuestion;
    CFinishPngButton m_btn2D, m_btnClassic;
    CPngButton m_btnNext;
};
