// The setup program's message box.
#pragma once

#include <string>

#include "ui/dialog_bases.h"
#include "ui/controls/static_progress.h"
#include "ui/controls/buttons.h"

class CArcTipDialog : public CArcBitmapDialog {
public:
    explicit CArcTipDialog(classlib::CWnd* parent);
    ~CArcTipDialog() override;
    void SetMessage(int kind, const std::wstring& text);
    void SetRetryMode(bool retry) { m_bRetry = retry; }
    int GetResult() const { return m_nResult; }
    BOOL OnInitDialog() override;
    void OnCancel() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    int m_nResult = -1;
    int m_nKind = 0;
    std::wstring m_strTitle;
    std::wstring m_strText;
    bool m_bRetry = false;
    HWND m_hOwnerPage = nullptr;

private:
    bool m_bCounted = false;
    CVorlStatic m_stcTitle;
    CVorlStatic m_stcText;
    CPngButton m_btnImage, m_btnForceClose, m_btnOK, m_btnCancel;
};

// Hands the engine its prompt box and uninstall splash; a program that shows
// windows calls this at start-up.
void InstallSetupWindows();
