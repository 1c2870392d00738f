// Hosting of ActiveX controls in our dialogs: a control site that creates a
// control by its class id in a child window of a dialog, activates it in
// place and passes the events of its outgoing dispatch interface on; and the
// dialog that shows an HTML page of the resource module in the web browser
// control, with its page elements' clicks routed to handlers.
//
// A dialog template cannot name an ActiveX control (the template format knows
// window classes only), so a template holds a placeholder control with the id
// the code uses, and the site takes that placeholder's place, id and size.
#pragma once

#include "classlib/classlib.h"

#include <ole2.h>
#include <exdisp.h>
#include <mshtml.h>
#include <mshtmhst.h>

#include <functional>
#include <string>
#include <vector>

namespace classlib {

// The res: address of a named (or "#n"-numbered) HTML resource of a module,
// given the module's full path.
std::wstring ResourceAddress(const std::wstring& modulePath, const std::wstring& resourceName);

// Calls a member of a dispatch interface by id. Arguments are given in the
// order of the member's declaration (they are reversed for Invoke).
HRESULT InvokeHelper(IDispatch* target, DISPID id, WORD flags, VARIANT* result, std::vector<VARIANT> args);

// The container's side of one hosted control. Reference-counted: the owner
// holds one reference from Create and gives it back with Release after
// Destroy; the control holds its own while it is alive.
class COleControlSite final : public IOleClientSite,
                              public IOleInPlaceSite,
                              public IOleInPlaceFrame,
                              public IDocHostUIHandler {
public:
    using EventHandler = std::function<void(DISPID, DISPPARAMS*)>;
    // Host flags meaning "answer no host-interface questions".
    static constexpr DWORD kNoHostUI = 0xFFFFFFFF;

    // Creates the control in place of the dialog's control id (its window is
    // destroyed, the host window takes its id, rectangle and z-order) and
    // activates it in place. *site is set even when the control cannot be
    // created, so that the empty host window keeps the control's place; the
    // result says whether the control is there. docHostFlags: unless
    // kNoHostUI, the site answers the browser's host-interface questions
    // with these flags.
    static HRESULT Create(HWND dialog, UINT id, REFCLSID clsid, DWORD docHostFlags, COleControlSite** site);

    // Deactivates and closes the control, drops the event connection and
    // destroys the host window. Safe to call more than once.
    void Destroy();

    HWND GetHostWindow() const { return m_hWnd; }
    // The control (not AddRef'ed; nullptr when it could not be created or is gone).
    IUnknown* GetControlUnknown() const { return m_pObject; }
    // The control's dispatch interface, AddRef'ed; nullptr when it has none.
    IDispatch* GetControlDispatch() const;

    // Connects to the control's outgoing dispatch interface iid; every event
    // goes to handler. FALSE when the control offers no such connection.
    BOOL AdviseEvents(REFIID iid, EventHandler handler);

    // A keyboard message for the control: the control's own accelerators
    // first. TRUE when it took the message.
    BOOL PreTranslateKey(MSG* msg);

    // The site of a host window, or nullptr.
    static COleControlSite* FromHostWindow(HWND hwnd);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override;
    STDMETHODIMP GetContainer(IOleContainer** out) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (shared by the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* out) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT position) override;

    // IOleInPlaceUIWindow / IOleInPlaceFrame: no tool space, no menus.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override;
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler (offered only when the site was given host flags)
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_FALSE; }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override
    {
        return S_FALSE;
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override;
    STDMETHODIMP GetExternal(IDispatch** out) override;
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override;

private:
    class CEventSink;
    COleControlSite() = default;
    ~COleControlSite();
    static LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HRESULT CreateControl(REFCLSID clsid);
    void Resize();

    LONG m_cRef = 1;
    HWND m_hWnd = nullptr;
    HWND m_hDialog = nullptr;
    DWORD m_dwDocHostFlags = 0;
    bool m_bOleInitialized = false;
    IOleObject* m_pObject = nullptr;
    IOleInPlaceActiveObject* m_pActive = nullptr;
    IConnectionPoint* m_pConnection = nullptr;
    CEventSink* m_pSink = nullptr;
    DWORD m_dwCookie = 0;
};

// A dialog that shows HTML pages of the resource module in the web browser
// control spread over its whole client area. Clicks on page elements go to
// the handlers of the event map, found by the element's id (the element
// clicked or the nearest enclosing one that has an id in the map).
class CDHtmlDialog : public CDialog {
public:
    CDHtmlDialog(UINT templateId, UINT htmlResId, CWnd* parent);
    ~CDHtmlDialog() override;

    struct DHtmlEventMapEntry {
        const wchar_t* elementId;
        DISPID event;  // DISPID_CLICK: the only kind the dialog routes
        HRESULT (CDHtmlDialog::*handler)(IHTMLElement* element);
    };

    // Creates the browser and shows the HTML resource given at construction.
    // When the browser cannot be created the dialog is closed (IDCANCEL).
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Shows an HTML resource of the resource module by name or number.
    HRESULT LoadFromResource(const std::wstring& resourceName);
    HRESULT LoadFromResource(UINT id);
    HRESULT Navigate(const std::wstring& address);

    // The address the dialog last asked the browser to show.
    const std::wstring& GetCurrentAddress() const { return m_strCurrentUrl; }
    // Routes a click on the element with this id (and its ancestors'); true
    // when a handler of the event map took it. Used by the page's click
    // events, and by anything that has an element in hand.
    bool RouteElementEvent(const std::wstring& elementId, DISPID event, IHTMLElement* element);

    // Host flags for the browser (DOCHOSTUIFLAG_*); set before OnInitDialog.
    DWORD m_dwHostFlags = 0;
    UINT m_nHtmlResID;
    IWebBrowser2* m_pBrowserApp = nullptr;

protected:
    virtual const DHtmlEventMapEntry* GetDHtmlEventMap() const { return nullptr; }
    virtual void OnDocumentComplete(IDispatch* frame, const std::wstring& address);

private:
    class CClickHandler;
    void OnBrowserEvent(DISPID id, DISPPARAMS* params);
    // The page shown, with a reference for the caller; nullptr without one.
    IHTMLDocument2* HtmlDocument() const;
    void ConnectPageEvents();
    void OnPageClick();
    void DestroyBrowser();

    COleControlSite* m_pSite = nullptr;
    CClickHandler* m_pClick = nullptr;
    std::wstring m_strCurrentUrl;
};

// Keyboard handling of a dialog that hosts a control, for the dialog's
// PreTranslateMessage: keys aimed inside the control go to the control (its
// accelerators first) instead of dialog navigation, so that Enter stays with
// the page; Escape still ends the dialog as Cancel. FALSE when the message
// is not the control's and dialog navigation should see it.
BOOL PreTranslateForControl(HWND dialog, COleControlSite* site, MSG* msg);

}  // namespace classlib
