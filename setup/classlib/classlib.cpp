/*
 * Ties Win32 windows, dialogs, threads and the program's start to C++ objects. A subclassed window
 * finds its object through a window property, and a dialog finds its own through its user data;
 * both then turn messages into virtual calls. Notifications that controls send to a dialog are
 * reflected back to the object attached to the control, if there is one. Modal dialogs run a
 * message loop here, which offers each message to the dialogs above its window before dispatching
 * it. Window objects are cut loose at WM_NCDESTROY, and PostNcDestroy is the last call made on
 * them.
 */
#include "classlib/classlib.h"

#include <shlwapi.h>

#include <vector>

namespace classlib {

namespace {
HINSTANCE g_resourceHandle = nullptr;
CWinApp* g_app = nullptr;
}  // namespace

// Falls back to the module of the executable until AfxSetResourceHandle has stored a handle, and
// again after it is given null.
HINSTANCE AfxGetResourceHandle()
{
    return g_resourceHandle ? g_resourceHandle : GetModuleHandleW(nullptr);
}

void AfxSetResourceHandle(HINSTANCE module)
{
    g_resourceHandle = module;
}

std::wstring LoadResString(HINSTANCE module, UINT id)
{
    if (!module) return {};
    const wchar_t* text = nullptr;
    // Length 0 asks for a read-only pointer into the string table itself.
    int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text) return {};
    // Strings in the table carry a length and need not end in a null, so the copy goes by the
    // count n.
    return std::wstring(text, static_cast<size_t>(n));
}

// ---- CWnd ----

namespace {
const wchar_t kObjectProp[] = L"classlib.CWnd";
}

// m_pfnSuper marks a window this object has subclassed; a handle merely stored in m_hWnd is left
// alone.
CWnd::~CWnd()
{
    if (m_pfnSuper) UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd) return nullptr;
    return static_cast<CWnd*>(GetPropW(hwnd, kObjectProp));
}

// Attaches at most one object to a window, and one window to an object; otherwise, or for a dead
// handle, it returns FALSE and changes nothing.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd) || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    m_hWnd = hwnd;
    // Runs with m_hWnd set but before the procedure is replaced, so messages caused in here still
    // reach the old procedure only.
    PreSubclassWindow();
    // The property must be in place before the procedure, because SubclassProc finds the object
    // through it.
    if (!SetPropW(hwnd, kObjectProp, this)) {
        m_hWnd = nullptr;
        return FALSE;
    }
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    return TRUE;
}

// A missing control gives an empty string. The buffer has room for the terminator, which the final
// resize drops: "Setup" has n = 5, is read into 6 characters and cut back to 5.
std::wstring CWnd::DlgItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    int n = item ? GetWindowTextLengthW(item) : 0;
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    if (item) GetWindowTextW(item, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent || !parent->m_hWnd) return FALSE;
    return SubclassWindow(GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

// Returns the handle that was attached, or null. Clearing m_pfnSuper as well makes a second call,
// such as the one from the destructor, harmless.
HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (hwnd && m_pfnSuper) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        RemovePropW(hwnd, kObjectProp);
    }
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

LRESULT CWnd::Default(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, msg, wParam, lParam);
    return DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Default(msg, wParam, lParam);
}

bool CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

// Finds the control that a parent's message is about and offers it to the attached object. Returns
// false when there is none, as for a menu command, whose lParam is 0; the parent then handles the
// message itself.
bool CWnd::ReflectChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND child = nullptr;
    if (msg == WM_COMMAND || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC))
        child = reinterpret_cast<HWND>(lParam);
    else if (msg == WM_DRAWITEM && lParam)
        child = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    CWnd* object = FromHandlePermanent(child);
    if (!object) return false;
    LRESULT local = 0;
    // A caller may pass no result; the local stands in, so that OnChildNotify can write through
    // the pointer without checking.
    return object->OnChildNotify(msg, wParam, lParam, result ? result : &local);
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = FromHandlePermanent(hwnd);
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // The order matters: Default needs the old procedure that UnsubclassWindow forgets, and
    // PostNcDestroy may delete the object, so nothing touches self after it.
    if (msg == WM_NCDESTROY) {
        LRESULT r = self->Default(msg, wParam, lParam);
        self->UnsubclassWindow();
        self->PostNcDestroy();
        return r;
    }
    return self->WindowProc(msg, wParam, lParam);
}

// ---- CButton ----

bool CButton::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg != WM_DRAWITEM) return CWnd::OnChildNotify(msg, wParam, lParam, result);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return true;
}

// ---- CDialog ----

namespace {
// A dialog procedure is attached only after CreateWindowEx returns, so the
// messages of the creation itself would never reach the dialog object. A
// hook sees the dialog window first (its controls come later) and puts a
// procedure in front that hands those messages over.
thread_local CDialog* t_creating = nullptr;
const wchar_t kCreatingProp[] = L"classlib.CDialog.creating";
const wchar_t kDialogProp[] = L"classlib.CDialog";
const wchar_t kCreationProcProp[] = L"classlib.CDialog.proc";

// Runs the window's own procedure first and then shows the dialog object the early messages. It
// stays in front for the window's whole life and takes its properties away at WM_NCDESTROY.
LRESULT CALLBACK CreationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kCreationProcProp));
    auto* dialog = static_cast<CDialog*>(GetPropW(hwnd, kCreatingProp));
    LRESULT result = original ? CallWindowProcW(original, hwnd, msg, wParam, lParam)
                              : DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        RemovePropW(hwnd, kCreatingProp);
        RemovePropW(hwnd, kCreationProcProp);
        return result;
    }
    // Once the dialog procedure is attached, DialogProc delivers these messages; without this test
    // a later WM_SIZE or WM_MOVE would reach OnMessage twice.
    bool creating = dialog && GetWindowLongPtrW(hwnd, DWLP_DLGPROC) == 0;
    if (creating && (msg == WM_GETMINMAXINFO || msg == WM_CREATE || msg == WM_SIZE || msg == WM_MOVE)) {
        bool handled = false;
        INT_PTR answer = dialog->OnMessage(msg, wParam, lParam, handled);
        // Answering -1 to WM_CREATE makes the creation of the window fail, so OnMessage can refuse
        // the dialog.
        if (msg == WM_CREATE && handled && answer == -1) return -1;
    }
    return result;
}

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_creating) {
        auto hwnd = reinterpret_cast<HWND>(wParam);
        CDialog* dialog = t_creating;
        // Cleared at the first window, so that the controls created next are not taken for the
        // dialog.
        t_creating = nullptr;
        // Set this early because OnMessage already runs during creation, long before
        // WM_INITDIALOG.
        dialog->m_hWnd = hwnd;
        SetPropW(hwnd, kCreatingProp, dialog);
        SetPropW(hwnd, kCreationProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)));
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CreationProc));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

HWND CDialog::CreateFromTemplate(HWND owner)
{
    // The outer value is kept and put back, so that a dialog created while another creation is
    // pending does not lose that one's place.
    CDialog* outer = t_creating;
    t_creating = this;
    HHOOK hook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
    HWND hwnd = CreateDialogParamW(AfxGetResourceHandle(), TemplateResource(), owner, &CDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    if (hook) UnhookWindowsHookEx(hook);
    t_creating = outer;
    // The hook may have stored a handle for a window whose creation then failed.
    if (!hwnd) m_hWnd = nullptr;
    return hwnd;
}

// The links to the object are cut before the window goes: the derived parts are already destroyed
// here, so DialogProc must find no object and make no virtual calls.
CDialog::~CDialog()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        RemovePropW(m_hWnd, kDialogProp);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

// WM_INITDIALOG brings the object in lParam and binds it to the window; before that, messages are
// answered FALSE. A WM_COMMAND from a control goes to the control's object first, then to
// OnMessage. Drawing and colour messages go the other way round, so OnMessage can override what
// the control would do.
INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CDialog* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        SetPropW(hwnd, kDialogProp, self);
        self->m_hWnd = hwnd;
    } else {
        self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    if (msg == WM_INITDIALOG) return self->OnInitDialog();
    if (msg == WM_COMMAND && lParam) {
        // The control first (its own notification codes), as reflection goes.
        LRESULT ignored = 0;
        if (CWnd::ReflectChildNotify(msg, wParam, lParam, &ignored)) return TRUE;
    }
    bool handled = false;
    INT_PTR result = self->OnMessage(msg, wParam, lParam, handled);
    if (handled) return result;
    switch (msg) {
        case WM_DRAWITEM: {
            LRESULT ignored = 0;
            if (CWnd::ReflectChildNotify(msg, wParam, lParam, &ignored)) return TRUE;
            break;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            LRESULT brush = 0;
            // Colour messages are among the few whose result a dialog procedure returns directly,
            // so the brush is the return value.
            if (CWnd::ReflectChildNotify(msg, wParam, lParam, &brush)) return static_cast<INT_PTR>(brush);
            break;
        }
        case WM_COMMAND:
            // Notifications other than a click are ignored even from a control with the id IDOK or
            // IDCANCEL. The test for lParam 0 lets in accelerators, which have 1 in the high word.
            if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
                if (LOWORD(wParam) == IDOK) {
                    self->OnOK();
                    return TRUE;
                }
                if (LOWORD(wParam) == IDCANCEL) {
                    self->OnCancel();
                    return TRUE;
                }
            }
            break;
        case WM_CLOSE:
            self->OnCancel();
            return TRUE;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, DWLP_USER, 0);
            RemovePropW(hwnd, kDialogProp);
            self->m_hWnd = nullptr;
            // Comes last, with the window's links already cleared, since PostNcDestroy may delete
            // the object.
            self->PostNcDestroy();
            return FALSE;
        default:
            break;
    }
    return FALSE;
}

INT_PTR CDialog::OnMessage(UINT, WPARAM, LPARAM, bool&)
{
    return 0;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    return m_hWnd && IsDialogMessageW(m_hWnd, msg);
}

CDialog* CDialog::FromHandle(HWND hwnd)
{
    return hwnd ? static_cast<CDialog*>(GetPropW(hwnd, kDialogProp)) : nullptr;
}

namespace {
// Offers the message to the dialogs from its window upwards. Only windows of
// this thread: a dialog of another thread is not ours to call.
bool WalkPreTranslate(MSG* msg)
{
    DWORD thread = GetCurrentThreadId();
    for (HWND hwnd = msg->hwnd; hwnd && GetWindowThreadProcessId(hwnd, nullptr) == thread;
         hwnd = GetParent(hwnd)) {
        CDialog* dialog = CDialog::FromHandle(hwnd);
        if (dialog && dialog->PreTranslateMessage(msg)) return true;
    }
    return false;
}
}  // namespace

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nTemplateId = templateId;
    m_strTemplateName.clear();
    return Create(parent);
}

BOOL CDialog::Create(CWnd* parent)
{
    m_pParent = parent;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    return CreateFromTemplate(owner) != nullptr;
}

BOOL CDialog::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// A modal dialog only records its result here; DoModal sees m_bEnded, leaves its loop and destroys
// the window. A modeless one is destroyed at once.
void CDialog::EndDialog(INT_PTR result)
{
    m_nModalResult = result;
    m_bEnded = true;
    if (!m_bModal && m_hWnd) ::DestroyWindow(m_hWnd);
    // Wake the modal loop, which may be waiting in GetMessage.
    if (m_bModal) PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

// Returns the value given to EndDialog, or -1 when the template is missing, the window cannot be
// created or GetMessage fails.
INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParent ? m_pParent->m_hWnd : nullptr;
    if (!FindResourceW(AfxGetResourceHandle(), TemplateResource(), MAKEINTRESOURCEW(5))) return -1;
    m_bModal = true;
    // Reset before the window is created, because OnInitDialog may already call EndDialog; the
    // dialog is then never shown and the loop is skipped.
    m_bEnded = false;
    m_nModalResult = -1;
    HWND hwnd = CreateFromTemplate(owner);
    if (!hwnd) {
        m_bModal = false;
        return -1;
    }
    // An owner that was already disabled, for example by another modal dialog, stays disabled
    // afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    if (!m_bEnded) ShowWindow(hwnd, SW_SHOW);
    MSG msg;
    while (!m_bEnded) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {  // WM_QUIT: end the dialog and let the outer loop see it
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (!m_bEnded) m_nModalResult = IDCANCEL;
            break;
        }
        if (got == -1) break;
        // A message taken here has been fully handled, so it must not be translated and dispatched
        // again.
        if (WalkPreTranslate(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The owner is enabled before the dialog is destroyed; a disabled owner cannot be activated,
    // and Windows would bring some other window to the front.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (m_hWnd) {
        ShowWindow(m_hWnd, SW_HIDE);
        ::DestroyWindow(m_hWnd);
    }
    if (owner && ownerWasEnabled) SetActiveWindow(owner);
    m_bModal = false;
    return m_nModalResult;
}

// ---- CWinThread ----

BOOL CWinThread::PostToThread(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return ::PostThreadMessageW(m_nThreadID, msg, wParam, lParam);
}

// Signals readiness only once the message queue exists, so that a PostToThread right after
// AfxBeginThread is not lost. When InitInstance returns FALSE the loop is skipped, but
// ExitInstance still runs. The thread closes its own handle and deletes its object.
DWORD WINAPI CWinThread::ThreadEntry(void* param)
{
    auto* self = static_cast<CWinThread*>(param);
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // creates the queue
    SetEvent(self->m_hReady);
    int code = 0;
    if (self->InitInstance()) {
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Messages posted to the thread have no window, so DispatchMessage would drop them.
            if (msg.hwnd == nullptr) {
                self->OnThreadMessage(msg);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    code = self->ExitInstance();
    if (self->m_hThread) CloseHandle(self->m_hThread);
    delete self;
    return static_cast<DWORD>(code);
}

// Takes ownership of the object, which must come from new: it is deleted here on failure and by
// its own thread at the end. The wait covers only the creation of the queue, so InitInstance may
// still be running on return.
CWinThread* AfxBeginThread(CWinThread* thread)
{
    if (!thread) return nullptr;
    thread->m_hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!thread->m_hReady) {
        delete thread;
        return nullptr;
    }
    // A local copy, because the object may be gone by the time the event is closed.
    HANDLE ready = thread->m_hReady;
    DWORD id = 0;
    // Suspended, so that the handle and id are stored before the thread runs.
    HANDLE h = CreateThread(nullptr, 0, &CWinThread::ThreadEntry, thread, CREATE_SUSPENDED, &id);
    if (!h) {
        CloseHandle(ready);
        delete thread;
        return nullptr;
    }
    thread->m_hThread = h;
    thread->m_nThreadID = id;
    ResumeThread(h);
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    return thread;
}

// ---- CWinApp ----

CWinApp::CWinApp()
{
    g_app = this;
}
CWinApp::~CWinApp()
{
    // Another application object may have registered since; its entry is left in place.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    // The flag must be set before this is called. The registration's own result is ignored, so
    // InitInstance returns TRUE either way.
    if (m_dwRestartManagerSupportFlags & 1) {
        // The arguments, without the program path in front of them.
        std::wstring arguments = PathGetArgsW(GetCommandLineW());
        RegisterApplicationRestart(arguments.empty() ? nullptr : arguments.c_str(), 0);
    }
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

// There is no message loop here: the program's work happens inside InitInstance, whose result is
// not looked at. A main window still alive afterwards is destroyed before ExitInstance supplies
// the return value. Without an application object the result is 1.
int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->InitInstance();
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd && IsWindow(app->m_pMainWnd->m_hWnd))
        DestroyWindow(app->m_pMainWnd->m_hWnd);
    return app->ExitInstance();
}

}  // namespace classlib
