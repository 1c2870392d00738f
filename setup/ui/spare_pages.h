// Pages that no road of the wizard opens but that a road may use: register
// user, start copy, welcome to maintenance, destination path and completion
// error, and an edit with a rounded frame.
#pragma once

#include <string>

#include "engine/engine.h"
#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"
#include "ui/dialog_bases.h"

// ---- rules of the pages that do not need a window ----

// The destination-path page's checks of the typed folder, in order: no drive
// and no folder part, a misplaced colon or backslash (IDS_PATH_INPUT_ERROR, OK only),
// a character that no path may hold after the drive (IDS_PATH_INVALID_CHARS, OK only) or
// after the leading backslashes of a network path (IDS_PATH_INVALID_CHARS, OK and Cancel).
// textId 0 when the folder passes.
struct PathComplaint {
    int textId = 0;
    int kind = PROMPT_OK_ONLY;
};
PathComplaint CheckDestinationPath(const std::wstring& path);
// Where the destination-path page's browser choice lands: trimmed of white
// space and then of trailing backslashes (dots stay), and the product's
// folder name appended unless the folder already names it.
std::wstring DestinationFromBrowser(std::wstring chosen, const std::wstring& productName);
// After Next on the welcome-maintenance page in modify or repair mode: the
// product counts as not installed, and the package choices and the workspace
// come back from the installed Setup.ini when it is there.
void ReloadInstalledChoices();

// ---- pages ----

// A bitmap page of the wizard: the icon of the resource library as its small
// icon, one of its bitmaps stretched over the page, and its caption label
// in the setup's text colour.
class CSpareBitmapPage : public CBitmapDialog {
public:
    CSpareBitmapPage(UINT templateId, UINT bitmapId, classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Returns TRUE when the command was taken.
    virtual BOOL OnCommand(int id, int code)
    {
        (void)id, (void)code;
        return FALSE;
    }

protected:
    HICON m_hIcon = nullptr;
    CLabelEx m_lblCaption;
    UINT m_nPageBitmap;
};

class CVorlRegisterUserDlg : public CSpareBitmapPage {
public:
    explicit CVorlRegisterUserDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
};

class CVorlStartCopyDlg : public CSpareBitmapPage {
public:
    explicit CVorlStartCopyDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

private:
    CSoftBitmapButton m_btnBack, m_btnInstall, m_btnCancel;
};

class CVorlWelcomeMaintDlg : public CSpareBitmapPage {
public:
    explicit CVorlWelcomeMaintDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;
    bool m_bFirstPaint = true;

private:
    void Next();
    CVorlShadeButtonST m_chkModify, m_chkRepair, m_chkRemove;
    CPngButton m_btnBack, m_btnNext, m_btnCancel;
};

class CVorlDestPathDlg : public CSpareBitmapPage {
public:
    explicit CVorlDestPathDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;

    std::wstring m_strPath;

private:
    void Browse();
    void Next();
};

class CVorlCompleteErrorDlg : public CArcBitmapDialog {
public:
    explicit CVorlCompleteErrorDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;
    CLabelEx m_lblCaption;
    HICON m_hIcon = nullptr;
    CPngButton m_btnNext;
};

// An edit control with a rounded grey frame in place of its own border.
class ArcEdit : public classlib::CWnd {
protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
