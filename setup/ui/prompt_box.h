// The setup program's message box.
#pragma once

#include <memory>
#include <string>

#include "dialog_bases.h"
#include "controls/static_progress.h"
#include "controls/buttons.h"

class CArcTipDialog : public CArcBitmapDialog {
public:
    explicit CArcTipDialog(classlib::CWnd* parent);
    ~CArcTipDialog() override;
    void SetMessage(int kind, const std::wstring& text);
    void SetRetryMode(bool retry) { m_bRetry = retry; }
    int GetResult() const { return m_nResult; }
    // The box over a page: the background window is created hidden with the
    // page as its parent and handed over to the box, which closes and deletes
    // it when it goes; the page counts as covered (mouse clicks, moves and
    // dragging swallowed) until then, and the box centres itself on it.
    void AttachBackground(CBitmapDialog* page, std::unique_ptr<CVrPngTipBKDlg> background);
    BOOL OnInitDialog() override;
    void OnCancel() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    int m_nResult = -1;
    int m_nKind = 0;
    std::wstring m_strTitle;
    std::wstring m_strText;
    std::unique_ptr<CVrPngTipBKDlg> m_pOwnedBackground;
    CArcBitmapDialog* m_pOwnerPage = nullptr;
    bool m_bRetry = false;
    HWND m_hOwnerPage = nullptr;

private:
    bool m_bCounted = false;
    HWND m_hDisabledPage = nullptr;
    CVorlStatic m_stcTitle;
    CVorlStatic m_stcText;
    CPngButton m_btnImage, m_btnForceClose, m_btnOK, m_btnCancel;
};

// A prompt box over a page of this thread, which stays covered while the box
// is open; IDOK, IDCANCEL or -1.
int PromptOverPage(CBitmapDialog& page, int kind, const std::wstring& text);
