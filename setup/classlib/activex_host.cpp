/*
 * Hosts an ActiveX control in a dialog and builds an HTML dialog on top of it. COleControlSite
 * owns a child window and the control inside it, answers the control's OLE callbacks, and forwards
 * its events through a sink to a handler function. CDHtmlDialog places a web browser in such a
 * site and loads a page from the module's resources. When the page is complete it connects a click
 * handler, and clicks are then matched by element id against the dialog's event map. Handlers may
 * close the dialog while a callback is still running, so the code holds extra references around
 * such calls and clears its pointers before it tears things down.
 */
#include "classlib/activex_host.h"

#include <exdispid.h>

#include <algorithm>

namespace classlib {

namespace {

// Besides naming the window class, this is how FromHostWindow recognises a host window.
const wchar_t kHostClass[] = L"classlib.ControlHost";
// Where a dialog without a placeholder keeps its browser.
constexpr UINT kDHtmlBrowserId = 0xE900;

bool IsInside(HWND window, HWND root)
{
    // True for the root itself and for its descendants at any depth; a null on either side gives
    // false.
    return window && root && (window == root || IsChild(root, window));
}

// A BSTR argument of an event, through one level of reference.
const VARIANT* Unwrap(const VARIANT* value)
{
    // An event may pass its URL as a reference to another VARIANT that holds the string. The
    // result points into the caller's arguments, so it must be neither freed nor kept after the
    // event.
    if (value && value->vt == (VT_VARIANT | VT_BYREF)) return value->pvarVal;
    return value;
}

}  // namespace

std::wstring ResourceAddress(const std::wstring& modulePath, const std::wstring& resourceName)
{
    return L"res://" + modulePath + L"/" + resourceName;
}

// Calls a member by its id. The arguments are given in their natural order and remain the caller's
// to clear; the vector is a copy, so reordering it here doesn't affect the caller.
HRESULT InvokeHelper(IDispatch* target, DISPID id, WORD flags, VARIANT* result, std::vector<VARIANT> args)
{
    if (!target) return E_POINTER;
    // DISPPARAMS holds arguments last first: for {a, b}, rgvarg[0] must be b.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(args.size());
    params.rgvarg = args.empty() ? nullptr : args.data();
    DISPID named = DISPID_PROPERTYPUT;
    // Automation requires the new value of a property to be passed as an argument named
    // DISPID_PROPERTYPUT; without that name, implementations reject the call.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named;
    }
    EXCEPINFO exception{};
    UINT badArgument = 0;
    HRESULT hr =
        target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &badArgument);
    // The callee hands these strings over on an exception. SysFreeString ignores null, so fields
    // that were not filled need no test.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

// ---- event sink ----

// A dispatch object that is called by id only (no type information), counted
// by its references; it answers to IDispatch and to one interface of its own.
class CDispatchObject : public IDispatch {
public:
    explicit CDispatchObject(REFIID iid) : m_iid(iid) {}
    virtual ~CDispatchObject() = default;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        // A connection point asks its sink for the event interface itself. Such an interface is
        // called through IDispatch, so the same pointer serves for all three ids.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&m_cRef);
        if (n == 0) delete this;
        // Returns the local count, since the object may already be deleted here.
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override
    {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

private:
    IID m_iid;
    // The first reference belongs to whoever creates the object, who must Release it and never
    // delete it.
    LONG m_cRef = 1;
};

// The dispatch interface the control calls for its events. It holds no
// reference to the site: the site drops the connection before it goes.
class COleControlSite::CEventSink final : public CDispatchObject {
public:
    CEventSink(REFIID iid, EventHandler handler) : CDispatchObject(iid), m_handler(std::move(handler)) {}
    // Once the handler is gone, a late event from a control that still holds the sink does
    // nothing.
    void Detach() { m_handler = nullptr; }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override
    {
        // The handler may close the dialog and with it the connection.
        AddRef();
        // A copy, because the handler may lead to Detach, which would otherwise destroy the
        // function object while it runs.
        EventHandler handler = m_handler;
        if (handler) handler(id, params);
        Release();
        return S_OK;
    }

private:
    // Private, so that outside code can end the sink only through Release.
    ~CEventSink() override = default;
    EventHandler m_handler;
};

// ---- control site ----

HRESULT COleControlSite::Create(HWND dialog, UINT id, REFCLSID clsid, DWORD docHostFlags,
                                COleControlSite** site)
{
    if (!site) return E_POINTER;
    *site = nullptr;
    // The window is made and its messages are handled on the dialog's side, so a live dialog is
    // required before anything is created.
    if (!dialog || !IsWindow(dialog)) return E_INVALIDARG;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW cls{};
    // The class is registered by the first call only; later hosts find it here.
    if (!GetClassInfoW(instance, kHostClass, &cls)) {
        cls.lpfnWndProc = &COleControlSite::HostProc;
        cls.hInstance = instance;
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        cls.lpszClassName = kHostClass;
        if (!RegisterClassW(&cls)) return HRESULT_FROM_WIN32(GetLastError());
    }

    RECT rect{};
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    HWND after = HWND_TOP;
    // A placeholder control in the template hands over its position, visibility, id and place in
    // the tab order, and is then destroyed, so that the id is free for the host window.
    if (HWND placeholder = GetDlgItem(dialog, static_cast<int>(id))) {
        GetWindowRect(placeholder, &rect);
        // Converts both corners from screen to dialog coordinates, which a child window's position
        // needs.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        if (!(GetWindowLongW(placeholder, GWL_STYLE) & WS_VISIBLE)) style &= ~WS_VISIBLE;
        // Z-order decides the tab order in a dialog, so the host goes directly behind the
        // placeholder's predecessor, or to the top if there was none.
        HWND previous = ::GetWindow(placeholder, GW_HWNDPREV);
        if (previous) after = previous;
        ::DestroyWindow(placeholder);
    } else {
        GetClientRect(dialog, &rect);
    }

    // Starts with one reference, which passes to the caller through the out parameter.
    auto* self = new COleControlSite;
    self->m_hDialog = dialog;
    self->m_dwDocHostFlags = docHostFlags;
    // The site travels as the creation parameter, from which HostProc stores it in the window.
    // Messages can arrive before this call returns, while m_pObject is still null.
    self->m_hWnd = CreateWindowExW(0, kHostClass, L"", style, rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, self);
    if (!self->m_hWnd) {
        self->Release();
        return E_FAIL;
    }
    SetWindowPos(self->m_hWnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    *site = self;
    // The site has been handed out already. If the control can't be created, the caller gets an
    // error code together with a site that still has its empty window, and must destroy and
    // release it.
    return self->CreateControl(clsid);
}

COleControlSite::~COleControlSite()
{
    Destroy();
}

// Creates the control, gives it its site and a fresh state, and activates it in the host window.
// On failure no control remains, but the window does.
HRESULT COleControlSite::CreateControl(REFCLSID clsid)
{
    // The control's apartment: OLE, not just COM, for in-place activation
    // and the clipboard. Balanced when the control is closed.
    m_bOleInitialized = SUCCEEDED(OleInitialize(nullptr));
    IOleObject* object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) {
        if (m_bOleInitialized) OleUninitialize();
        m_bOleInitialized = false;
        // A success code without an object is still reported as a failure.
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_pObject = object;
    DWORD misc = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // Some controls ask for their site before they are initialised, the others get it after
    // InitNew. If the status call fails, misc stays 0 and the later order applies.
    if (misc & OLEMISC_SETCLIENTSITEFIRST) object->SetClientSite(this);
    IPersistStreamInit* init = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&init))) && init) {
        init->InitNew();
        init->Release();
    }
    if (!(misc & OLEMISC_SETCLIENTSITEFIRST)) object->SetClientSite(this);
    RECT rect{};
    GetClientRect(m_hWnd, &rect);
    // During this call the control comes back to the site, through GetWindow and GetWindowContext
    // among others, so m_hWnd and m_hDialog must be set by now.
    hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, m_hWnd, &rect);
    if (FAILED(hr)) {
        // Keep the empty host window; only the control goes.
        HWND window = m_hWnd;
        // Hidden from Destroy, which would otherwise destroy the window as well.
        m_hWnd = nullptr;
        Destroy();
        m_hWnd = window;
        return hr;
    }
    return S_OK;
}

// Takes everything down in order: events first, so that no handler runs for a control that is
// closing, then the active object, the control, and the window last. Pointers are cleared on the
// way, so a repeated call, such as the one from the destructor, finds nothing left to do.
void COleControlSite::Destroy()
{
    if (m_pConnection) {
        // Makes the connection point drop its reference to the sink; the site's own reference goes
        // below.
        m_pConnection->Unadvise(m_dwCookie);
        m_pConnection->Release();
        m_pConnection = nullptr;
    }
    if (m_pSink) {
        m_pSink->Detach();
        m_pSink->Release();
        m_pSink = nullptr;
    }
    if (m_pActive) {
        m_pActive->Release();
        m_pActive = nullptr;
    }
    if (IOleObject* object = m_pObject) {
        // Cleared before the control is closed, so that callbacks during closing, such as
        // OnPosRectChange or Resize, see no control.
        m_pObject = nullptr;
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
            inPlace) {
            inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
        object->Release();
        // Only after the last release here, since the control needs its apartment until then. It
        // balances the successful OleInitialize in CreateControl.
        if (m_bOleInitialized) OleUninitialize();
        m_bOleInitialized = false;
    }
    if (HWND window = m_hWnd) {
        m_hWnd = nullptr;
        // With the user data at zero, the WM_DESTROY that follows finds no site in HostProc and
        // doesn't enter Destroy again.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
}

COleControlSite* COleControlSite::FromHostWindow(HWND hwnd)
{
    if (!hwnd) return nullptr;
    wchar_t name[64] = {};
    // The class is checked before the user data is read, because in a foreign window that value
    // could be anything.
    if (!GetClassNameW(hwnd, name, 64) || lstrcmpW(name, kHostClass) != 0) return nullptr;
    // A borrowed pointer without a reference of its own; null once the site has let the window go.
    return reinterpret_cast<COleControlSite*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK COleControlSite::HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before this one find no site and get the default handling.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<COleControlSite*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        switch (msg) {
            case WM_SIZE:
                self->Resize();
                break;
            case WM_DESTROY:
                // The dialog goes: the control closes while its windows still exist.
                self->m_hWnd = nullptr;
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                // Closing the control makes it drop its references to the site; this one keeps the
                // site alive until Destroy has returned.
                self->AddRef();
                self->Destroy();
                self->Release();
                break;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void COleControlSite::Resize()
{
    if (!m_pObject || !m_hWnd) return;
    RECT rect{};
    GetClientRect(m_hWnd, &rect);
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
        inPlace) {
        // Position and clipping are the same rectangle, as the control fills the host window.
        inPlace->SetObjectRects(&rect, &rect);
        inPlace->Release();
    }
}

// The caller receives a reference and must release it. The result is null without a control, or
// when the control has no IDispatch.
IDispatch* COleControlSite::GetControlDispatch() const
{
    IDispatch* dispatch = nullptr;
    if (m_pObject) m_pObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    return dispatch;
}

BOOL COleControlSite::AdviseEvents(REFIID iid, EventHandler handler)
{
    // A site holds one event connection at a time; a second call is refused until Destroy has
    // dropped the first.
    if (!m_pObject || m_pConnection) return FALSE;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(
            m_pObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        return FALSE;
    IConnectionPoint* point = nullptr;
    HRESULT hr = container->FindConnectionPoint(iid, &point);
    container->Release();
    if (FAILED(hr) || !point) return FALSE;
    auto* sink = new CEventSink(iid, std::move(handler));
    DWORD cookie = 0;
    // The connection point takes its own reference to the sink. The one from new is kept in
    // m_pSink, or released below when the connection fails.
    hr = point->Advise(static_cast<IDispatch*>(sink), &cookie);
    if (FAILED(hr)) {
        sink->Release();
        point->Release();
        return FALSE;
    }
    m_pConnection = point;
    m_pSink = sink;
    m_dwCookie = cookie;
    return TRUE;
}

BOOL COleControlSite::PreTranslateKey(MSG* msg)
{
    // Only S_OK means that the control used the key; without an active object the answer is FALSE.
    return m_pActive && m_pActive->TranslateAccelerator(msg) == S_OK;
}

// ---- IUnknown ----

STDMETHODIMP COleControlSite::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // The casts matter, because each base interface has its own address within the object.
    // IUnknown goes through IOleClientSite every time, so that COM identity comparisons hold.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler && m_dwDocHostFlags != kNoHostUI)
        *out = static_cast<IDocHostUIHandler*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) COleControlSite::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) COleControlSite::Release()
{
    LONG n = InterlockedDecrement(&m_cRef);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

// ---- IOleClientSite, IOleWindow, IOleInPlaceSite, IOleInPlaceFrame ----

STDMETHODIMP COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::GetContainer(IOleContainer** out)
{
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleControlSite::GetWindow(HWND* out)
{
    if (!out) return E_POINTER;
    *out = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

STDMETHODIMP COleControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    // The frame pointer is given with a reference that the control releases. A null document
    // window tells it that frame and document window are the same.
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(m_hWnd, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    // The frame is the dialog, while the rectangles refer to the host window inside it.
    info->hwndFrame = m_hDialog;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP COleControlSite::OnPosRectChange(LPCRECT position)
{
    if (!position || !m_pObject) return S_OK;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_pObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
        inPlace) {
        inPlace->SetObjectRects(position, position);
        inPlace->Release();
    }
    return S_OK;
}

STDMETHODIMP COleControlSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR)
{
    // The new object gets its reference before the old one is released, so setting the same object
    // twice can't destroy it in between. A null object just clears the field.
    if (object) object->AddRef();
    if (m_pActive) m_pActive->Release();
    m_pActive = object;
    return S_OK;
}

// ---- IDocHostUIHandler ----

STDMETHODIMP COleControlSite::GetHostInfo(DOCHOSTUIINFO* info)
{
    if (!info) return E_POINTER;
    // These are the flags given to Create; the control reads them through IDocHostUIHandler.
    info->dwFlags = m_dwDocHostFlags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

STDMETHODIMP COleControlSite::GetOptionKeyPath(LPOLESTR* key, DWORD)
{
    if (key) *key = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::GetDropTarget(IDropTarget*, IDropTarget** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::GetExternal(IDispatch** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out)
{
    if (out) *out = nullptr;
    // S_FALSE tells the browser that the address was not changed.
    return S_FALSE;
}

STDMETHODIMP COleControlSite::FilterDataObject(IDataObject*, IDataObject** out)
{
    if (out) *out = nullptr;
    return S_FALSE;
}

// Gives keyboard messages for windows inside the host to the control before the dialog sees them.
// TRUE means that the message is used up and must not be dispatched again.
BOOL PreTranslateForControl(HWND dialog, COleControlSite* site, MSG* msg)
{
    if (!site || !msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    HWND host = site->GetHostWindow();
    // The host window itself (no control, or the control not focused) is
    // just a dialog control: dialog keys apply.
    if (!host || msg->hwnd == host || !IsInside(msg->hwnd, host)) return FALSE;
    // Escape would otherwise end in the page, so it is turned into the dialog's Cancel command.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (site->PreTranslateKey(msg)) return TRUE;
    // The key is delivered here rather than left to the dialog, whose own handling would take keys
    // such as Tab and Enter away from the page.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// ---- HTML dialog ----

// The page's click handler: the document calls it (as its default member)
// for every click, and the dialog finds the element through the page's
// current event.
class CDHtmlDialog::CClickHandler final : public CDispatchObject {
public:
    explicit CClickHandler(CDHtmlDialog* dialog) : CDispatchObject(IID_IDispatch), m_pDialog(dialog) {}
    // Called before the dialog goes, so that a page still holding the handler can't reach a dialog
    // that no longer exists.
    void Detach() { m_pDialog = nullptr; }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        if (result) VariantInit(result);
        // The document calls its handler as a default member, so no other id is served.
        if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
        // The click may close the dialog, which releases its reference to this object while the
        // call is still running.
        AddRef();
        if (m_pDialog) m_pDialog->OnPageClick();
        Release();
        return S_OK;
    }

private:
    ~CClickHandler() = default;
    CDHtmlDialog* m_pDialog;
};

CDHtmlDialog::CDHtmlDialog(UINT templateId, UINT htmlResId, CWnd* parent)
    : CDialog(templateId, parent), m_nHtmlResID(htmlResId)
{
}

CDHtmlDialog::~CDHtmlDialog()
{
    // Covers a dialog that received no WM_DESTROY; after one, nothing is left to release.
    DestroyBrowser();
}

BOOL CDHtmlDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The result isn't tested here, because each way to fail leaves m_pBrowserApp null, which is
    // checked below.
    COleControlSite::Create(m_hWnd, kDHtmlBrowserId, CLSID_WebBrowser, m_dwHostFlags, &m_pSite);
    IUnknown* control = m_pSite ? m_pSite->GetControlUnknown() : nullptr;
    if (control) control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowserApp));
    if (!m_pBrowserApp) {
        // Nothing to show the page in: the dialog has no purpose.
        DestroyBrowser();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Connected before the page is loaded, so that its completion event isn't missed. The captured
    // pointer is good until DestroyBrowser detaches the sink.
    m_pSite->AdviseEvents(DIID_DWebBrowserEvents2,
                          [this](DISPID id, DISPPARAMS* params) { OnBrowserEvent(id, params); });
    if (m_nHtmlResID) LoadFromResource(m_nHtmlResID);
    return TRUE;
}

// The click handler is detached first, then the browser interface is released, and the site closes
// the control last. It may be called repeatedly.
void CDHtmlDialog::DestroyBrowser()
{
    if (m_pClick) {
        m_pClick->Detach();
        m_pClick->Release();
        m_pClick = nullptr;
    }
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    if (m_pSite) {
        COleControlSite* site = m_pSite;
        // Cleared before the teardown, so that messages arriving meanwhile find no site in
        // OnMessage.
        m_pSite = nullptr;
        site->Destroy();
        site->Release();
    }
}

INT_PTR CDHtmlDialog::OnMessage(UINT msg, WPARAM, LPARAM lParam, bool&)
{
    // The browser fills the client area; the default handling goes on.
    if (msg == WM_SIZE && m_pSite && m_pSite->GetHostWindow())
        MoveWindow(m_pSite->GetHostWindow(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    else if (msg == WM_DESTROY)
        DestroyBrowser();
    return 0;
}

BOOL CDHtmlDialog::PreTranslateMessage(MSG* msg)
{
    // The browser has first claim on a key; the dialog's own translation sees what it leaves.
    return PreTranslateForControl(m_hWnd, m_pSite, msg) || CDialog::PreTranslateMessage(msg);
}

HRESULT CDHtmlDialog::Navigate(const std::wstring& address)
{
    // Recorded even when there is no browser or the navigation fails.
    m_strCurrentUrl = address;
    if (!m_pBrowserApp) return E_FAIL;
    BSTR url = SysAllocString(address.c_str());
    VARIANT none;
    // Empty variants stand for the optional arguments: flags, target frame, post data and headers.
    VariantInit(&none);
    HRESULT hr = m_pBrowserApp->Navigate(url, &none, &none, &none, &none);
    SysFreeString(url);
    return hr;
}

HRESULT CDHtmlDialog::LoadFromResource(const std::wstring& resourceName)
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(AfxGetResourceHandle(), path, MAX_PATH);
    // A result of MAX_PATH means that the path was cut off, and an address built from it would
    // name the wrong module.
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    return Navigate(ResourceAddress(path, resourceName));
}

HRESULT CDHtmlDialog::LoadFromResource(UINT id)
{
    // The res protocol marks a numeric resource id with a hash sign, so 101 becomes "#101".
    return LoadFromResource(L"#" + std::to_wstring(id));
}

bool CDHtmlDialog::RouteElementEvent(const std::wstring& elementId, DISPID event, IHTMLElement* element)
{
    const DHtmlEventMapEntry* entry = GetDHtmlEventMap();
    // An entry with a null element id ends the map, and a null map matches nothing. The first
    // entry with the same event and exactly the same id, case included, wins.
    for (; entry && entry->elementId; ++entry) {
        if (entry->event == event && elementId == entry->elementId) {
            (this->*entry->handler)(element);
            return true;
        }
    }
    return false;
}

// Called for frames as well as for the page itself; an override has to tell them apart by the
// dispatch pointer or the address.
void CDHtmlDialog::OnDocumentComplete(IDispatch*, const std::wstring&) {}

void CDHtmlDialog::OnBrowserEvent(DISPID id, DISPPARAMS* params)
{
    if (id != DISPID_DOCUMENTCOMPLETE || !params || params->cArgs < 2) return;
    // Arguments arrive last first: the event passes the browser object and then the URL, so the
    // object is at index 1 and the URL at index 0.
    const VARIANT* frameArg = Unwrap(&params->rgvarg[1]);
    const VARIANT* urlArg = Unwrap(&params->rgvarg[0]);
    IDispatch* frame = frameArg && frameArg->vt == VT_DISPATCH ? frameArg->pdispVal : nullptr;
    std::wstring address = urlArg && urlArg->vt == VT_BSTR && urlArg->bstrVal ? urlArg->bstrVal : L"";
    // The page's own document, not one of its frames, carries the buttons.
    bool top = false;
    if (frame && m_pBrowserApp) {
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        m_pBrowserApp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        // Two interface pointers belong to the same COM object exactly when their IUnknown
        // pointers are equal; comparing the pointers as received could miss a match.
        top = a && a == b;
        if (a) a->Release();
        if (b) b->Release();
    }
    // A newly loaded page has a new document, so the click handler is connected again for each
    // one.
    if (top) ConnectPageEvents();
    OnDocumentComplete(frame, address);
}

// The caller owns the returned reference. The result is null before a document exists, or when the
// content isn't HTML.
IHTMLDocument2* CDHtmlDialog::HtmlDocument() const
{
    if (!m_pBrowserApp) return nullptr;
    IDispatch* document = nullptr;
    if (FAILED(m_pBrowserApp->get_Document(&document)) || !document) return nullptr;
    IHTMLDocument2* html = nullptr;
    document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
    document->Release();
    return html;
}

void CDHtmlDialog::ConnectPageEvents()
{
    IHTMLDocument2* html = HtmlDocument();
    if (!html) return;
    // One handler serves all the pages of the dialog; the reference from new stays in m_pClick
    // until DestroyBrowser.
    if (!m_pClick) m_pClick = new CClickHandler(this);
    VARIANT handler;
    VariantInit(&handler);
    handler.vt = VT_DISPATCH;
    handler.pdispVal = m_pClick;  // the document takes its own reference
    html->put_onclick(handler);
    html->Release();
}

void CDHtmlDialog::OnPageClick()
{
    IHTMLDocument2* html = HtmlDocument();
    if (!html) return;
    IHTMLWindow2* window = nullptr;
    html->get_parentWindow(&window);
    html->Release();
    if (!window) return;
    IHTMLEventObj* event = nullptr;
    // The window's event object describes the event being handled now, so it has to be fetched
    // during the click itself.
    window->get_event(&event);
    window->Release();
    if (!event) return;
    IHTMLElement* element = nullptr;
    event->get_srcElement(&element);
    event->Release();
    // The element clicked, or the nearest enclosing one the map names.
    while (element) {
        BSTR id = nullptr;
        element->get_id(&id);
        std::wstring name = id ? id : L"";
        SysFreeString(id);
        // A click on an element without an id inside a link with a mapped id fails here first and
        // succeeds on the next round with the link. The handler may close the dialog, so after a
        // match the loop uses local variables only.
        bool taken = !name.empty() && RouteElementEvent(name, DISPID_CLICK, element);
        IHTMLElement* parent = nullptr;
        if (!taken) element->get_parentElement(&parent);
        // Each step owns one reference, to the current element. After a match parent is still
        // null, which ends the loop, as does passing the topmost element.
        element->Release();
        element = parent;
    }
}

}  // namespace classlib
