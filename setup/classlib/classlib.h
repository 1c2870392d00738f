// Our thin stand-in for the parts of the Windows class library that the
// setup program uses: application object, resource handle, dialogs with a
// modal loop that honours PreTranslateMessage (of the window a message is
// for and of every dialog above it), and a user-interface thread with a
// message loop that dispatches thread messages.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace classlib {

// The module that dialog templates, images and strings come from.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);

// Text of a string-table entry; empty when the module or the entry is missing.
std::wstring LoadResString(HINSTANCE module, UINT id);

// A window object. Dialogs own their windows; a control object is attached to
// an existing control of a dialog by subclassing it, after which its
// WindowProc sees every message of the control, and the dialog hands the
// control the notifications that concern it (reflection, see OnChildNotify).
class CWnd {
public:
    virtual ~CWnd();
    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND m_hWnd = nullptr;

    // Attaches this object to the window: PreSubclassWindow runs first, then
    // the window's procedure is replaced. FALSE when the window does not
    // exist or already has an object.
    BOOL SubclassWindow(HWND hwnd);
    // Subclasses the child with this id of the parent.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // The window text of the child with this id; empty when there is no such child.
    std::wstring ItemText(int id) const { return DlgItemText(m_hWnd, id); }
    static std::wstring DlgItemText(HWND dialog, int id);
    // Gives the window its own procedure back; returns the window.
    HWND UnsubclassWindow();
    // The object attached to a window, or nullptr.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // A notification that the parent passes back to the control it concerns:
    // WM_COMMAND (the control's notification codes), WM_DRAWITEM and the
    // WM_CTLCOLOR* messages. Return true when the control has taken it; the
    // parent then answers with *result (a brush for WM_CTLCOLOR*, ignored
    // for the others) and, for WM_COMMAND, does not see the notification.
    virtual bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Reflects one of the messages above from a parent to the control object
    // it names (the control window in lParam for WM_COMMAND and
    // WM_CTLCOLOR*, the item's window for WM_DRAWITEM); false when the control
    // has no object or did not take it.
    static bool ReflectChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    virtual void PreSubclassWindow() {}
    // Every message of a subclassed window; the default passes it on to the
    // window's own procedure.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The window's own procedure for the current message.
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called after the window has received its last message.
    virtual void PostNcDestroy() {}

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    WNDPROC m_pfnSuper = nullptr;
};

// A push button, check box or radio button of a dialog. Owner-drawn buttons
// paint in DrawItem, which the dialog reaches through reflection.
class CButton : public CWnd {
public:
    virtual void DrawItem(LPDRAWITEMSTRUCT item) { (void)item; }
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CDialog : public CWnd {
public:
    CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParent(parent) {}
    // A template with a name in place of a number.
    CDialog(const wchar_t* templateName, CWnd* parent)
        : m_nTemplateId(0), m_pParent(parent), m_strTemplateName(templateName ? templateName : L"")
    {
    }
    ~CDialog() override;

    // Runs the dialog modally on the calling thread: -1 when the template
    // cannot be found or the window cannot be created.
    virtual INT_PTR DoModal();
    // Creates the window modeless; FALSE when it cannot be created.
    BOOL Create(UINT templateId, CWnd* parent);
    // The same from the template given to the constructor.
    BOOL Create(CWnd* parent);
    BOOL DestroyWindow();
    void EndDialog(INT_PTR result);

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Return TRUE when the message was consumed before dialog navigation.
    // A modal loop offers each message to the dialog object of the window it
    // is for and then to those of the windows above it (parents, then
    // owners) on the same thread, until one consumes it; so a page still
    // filters the input of its controls while a box runs its own loop over
    // it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The dialog object of a window created by CDialog, or nullptr.
    static CDialog* FromHandle(HWND hwnd);
    // Called for every message of the dialog; set handled to stop the
    // default processing. The result is the dialog procedure's result.
    // Not handled here, WM_COMMAND notifications, WM_DRAWITEM and the
    // WM_CTLCOLOR* messages go on to the control object they concern.
    // WM_GETMINMAXINFO, WM_CREATE, WM_SIZE and WM_MOVE sent while the window
    // is being created (before the dialog procedure is attached) come here
    // too, after their default handling; their result is then ignored,
    // except -1 for WM_CREATE, which fails the creation.
    virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    void PostNcDestroy() override {}

    UINT m_nTemplateId;
    CWnd* m_pParent;
    // When not empty, the template's name, which m_nTemplateId then does not stand for.
    std::wstring m_strTemplateName;

protected:
    // The template's resource name: its name, or its number.
    LPCWSTR TemplateResource() const
    {
        return m_strTemplateName.empty() ? MAKEINTRESOURCEW(m_nTemplateId) : m_strTemplateName.c_str();
    }
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Creates the window from the template with this object watching its
    // creation messages.
    HWND CreateFromTemplate(HWND owner);
    bool m_bModal = false;
    bool m_bEnded = false;
    INT_PTR m_nModalResult = -1;
};

// A thread with a message loop; thread messages (no window) go to
// OnThreadMessage. The object deletes itself when the thread ends.
class CWinThread {
public:
    virtual ~CWinThread() = default;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual void OnThreadMessage(const MSG& msg) { (void)msg; }
    DWORD m_nThreadID = 0;
    HANDLE m_hThread = nullptr;
    BOOL PostToThread(UINT msg, WPARAM wParam, LPARAM lParam) const;

private:
    friend CWinThread* AfxBeginThread(CWinThread* thread);
    static DWORD WINAPI ThreadEntry(void* param);
    HANDLE m_hReady = nullptr;
};

// Starts the thread and returns once its message queue exists, so that a
// thread message posted right after the call is not lost. nullptr on failure
// (the object is then deleted).
CWinThread* AfxBeginThread(CWinThread* thread);

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    // The base start-up: registers the program with the restart manager
    // when m_dwRestartManagerSupportFlags asks for it.
    virtual BOOL InitInstance();
    virtual int ExitInstance() { return m_nExitCode; }
    CWnd* m_pMainWnd = nullptr;
    // 1: after a restart of Windows for an update, start the program again
    // with the arguments it had.
    DWORD m_dwRestartManagerSupportFlags = 0;
    // Exit code of the process, returned by the base ExitInstance.
    int m_nExitCode = 0;
};

CWinApp* AfxGetApp();

// The program's entry: InitInstance, then (the program has no message loop of
// its own) destroy the main window and ExitInstance. Returns the exit code.
int AfxWinMain();

}  // namespace classlib
