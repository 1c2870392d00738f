// The licence page: the licence text, agree or decline, and the system
// requirements. Unlike the other pages it is a plain skinned dialog: it does
// not stand on the background window and asks nothing before Cancel.
#pragma once

#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"
#include "ui/pages/page_base.h"

class CVorlLicenseDlg : public CBitmapDialog {
public:
    explicit CVorlLicenseDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

private:
    // Returns TRUE when the command was taken.
    BOOL OnCommand(int id, int code);
    void LoadDocument();
    bool m_bFirstPaint = true;
    CLabelEx m_lblCaption, m_linkSystemRequire;
    CVorlShadeButtonST m_chkAgree, m_chkDecline;
    CSoftBitmapButton m_btnBack, m_btnNext, m_btnCancel;
};
