// The setup program's message box and the skinned dialog base it stands on.
#pragma once

#include <string>

#include "controls/buttons.h"
#include "png_background.h"

// A caption-less page whose own background is painted in a key colour and
// made transparent, so that the PNG background window behind it shows.
class CArcBitmapDialog : public classlib::CDialog {
public:
    CArcBitmapDialog(UINT templateId, classlib::CWnd* parent) : CDialog(templateId, parent) {}
    ~CArcBitmapDialog() override;
    void AttachToBackground(CVrPngBkDlg* background);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    UINT m_nImageId = 0;
    HWND m_hBackground = nullptr;
    CVrPngBkDlg* m_pBackground = nullptr;
    bool m_bPromptOpen = false;
    COLORREF m_crKey = RGB(230, 230, 250);

protected:
    HBRUSH m_brush = nullptr;
};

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
    CPngButton m_btnImage, m_btnForceClose, m_btnOK, m_btnCancel;
    HFONT m_hTitleFont = nullptr;
    HFONT m_hTextFont = nullptr;
};
