/*
 * Hosts browser controls in two dialogs and closes each on a signal from its content. The
 * information page creates a control site, subscribes to its events and then navigates; each
 * finished document is checked, and an address carrying the closing marker ends the dialog through
 * OnOK. The HTML dialog leaves hosting to its base class, loads a page from a resource and maps
 * clicks on two page elements to OK and Cancel. The browser wrapper holds no interface pointer: it
 * fetches one from the host window for each call and releases it afterwards.
 */
#include "ui/browser_dialogs.h"

#include "engine/setup_state.h"
#include "engine/texts.h"

#include <exdispid.h>

namespace {

// Members of the browser's dispatch interface.
constexpr DISPID kDispNavigate = 104, kDispSilent = 551;
constexpr int kInfoPageWidth = 695, kInfoPageHeight = 620;
constexpr int kHtmlMinWidth = 793, kHtmlMinHeight = 586;

// LoadIconW returns a shared icon, so the dialogs that keep this handle must not destroy it.
HICON SetupIcon()
{
    return LoadIconW(classlib::AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETUP));
}

// Centres on the owner if it is visible, otherwise on the work area of the nearest monitor. With
// an area of 1920 by 1040 at the origin and a window of 800 by 600, x is (1920 - 800) / 2 = 560
// and y is 220.
void CenterOnOwner(HWND window)
{
    RECT area{};
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner && IsWindowVisible(owner)) {
        GetWindowRect(owner, &area);
    } else {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
        area = info.rcWork;
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The result only borrows its target, so it needs no VariantClear, but both value and empty must
// outlive the call it is passed to.
VARIANT ByRef(VARIANT* value, VARIANT* empty)
{
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_VARIANT | VT_BYREF;
    argument.pvarVal = value ? value : empty;
    return argument;
}

}  // namespace

// The marker may stand anywhere in the address, and the match is case-sensitive.
bool InformationPageShouldClose(const std::wstring& address)
{
    return address.find(L"closeWindows=yes") != std::wstring::npos;
}

// Each header line ends with a line break: without one the browser runs its
// own next header into this one (the server reads the user agent "Vorlane
// DrovikAccept-Encoding: ...").
const wchar_t kInfoPageHeaders[] = L"User-Agent: Vorlane Drovik\r\n";

bool DocumentClosesInfoPage(const VARIANT* address)
{
    // Unwraps one level of reference first, so the type test below sees the actual value; a
    // reference to null is caught there too.
    if (address && address->vt == (VT_VARIANT | VT_BYREF)) address = address->pvarVal;
    if (!address || address->vt != VT_BSTR || !address->bstrVal) return false;
    return InformationPageShouldClose(std::wstring(address->bstrVal, SysStringLen(address->bstrVal)));
}

// ---- browser wrapper ----

IDispatch* CExplorer_login::Dispatch() const
{
    // The site is looked up from the window on each call. Callers treat the result as their own
    // reference and release it; null means there is no control.
    classlib::COleControlSite* site = classlib::COleControlSite::FromHostWindow(m_hWnd);
    return site ? site->GetControlDispatch() : nullptr;
}

HRESULT CExplorer_login::Navigate(const std::wstring& url, VARIANT* flags, VARIANT* targetFrameName,
                                  VARIANT* postData, VARIANT* headers)
{
    IDispatch* browser = Dispatch();
    if (!browser) return E_FAIL;
    VARIANT empty;
    VariantInit(&empty);
    VARIANT address;
    VariantInit(&address);
    address.vt = VT_BSTR;
    address.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    HRESULT hr = classlib::InvokeHelper(browser, kDispNavigate, DISPATCH_METHOD, nullptr,
                                        {address, ByRef(flags, &empty), ByRef(targetFrameName, &empty),
                                         ByRef(postData, &empty), ByRef(headers, &empty)});
    // Frees the address string, which this function allocated. The caller's variants went in by
    // reference and stay the caller's to clear.
    VariantClear(&address);
    browser->Release();
    return hr;
}

HRESULT CExplorer_login::put_Silent(bool silent)
{
    IDispatch* browser = Dispatch();
    if (!browser) return E_FAIL;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    // Automation's true is -1, not 1, hence the constants.
    value.boolVal = silent ? VARIANT_TRUE : VARIANT_FALSE;
    HRESULT hr = classlib::InvokeHelper(browser, kDispSilent, DISPATCH_PROPERTYPUT, nullptr, {value});
    browser->Release();
    return hr;
}

// ---- information page ----

CInfoImportDlg::CInfoImportDlg(classlib::CWnd* parent) : CDialog(IDD_INFO_PAGE, parent), m_hIcon(SetupIcon())
{
}

CInfoImportDlg::~CInfoImportDlg()
{
    ReleaseBrowser();
}

// Runs on WM_DESTROY and again from the destructor; the second run finds null and does nothing.
// The member is cleared before Destroy, so a nested call during teardown cannot release the site
// twice.
void CInfoImportDlg::ReleaseBrowser()
{
    if (m_pSite) {
        classlib::COleControlSite* site = m_pSite;
        m_pSite = nullptr;
        site->Destroy();
        site->Release();
    }
}

BOOL CInfoImportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    std::wstring title = ReplaceAll(Text(texts::kThankYou), L"%s", Text(texts::kProductKeyName));
    SetWindowTextW(m_hWnd, title.c_str());
    SetWindowPos(m_hWnd, nullptr, 0, 0, kInfoPageWidth, kInfoPageHeight, SWP_NOMOVE | SWP_NOZORDER);

    // Without the control (no browser on this system) the host window stays
    // as an empty client area until the user closes the page.
    classlib::COleControlSite::Create(m_hWnd, IDC_INFO_BROWSER, CLSID_WebBrowser,
                                      classlib::COleControlSite::kNoHostUI, &m_pSite);
    // Must follow Create, which supplies the window with this id, and precede OpenUrl, which
    // reaches the browser through m_browser's handle.
    m_browser.SubclassDlgItem(IDC_INFO_BROWSER, this);
    if (m_pSite)
        m_pSite->AdviseEvents(DIID_DWebBrowserEvents2, [this](DISPID id, DISPPARAMS* params) {
            if (id == DISPID_DOCUMENTCOMPLETE && params && params->cArgs >= 2) {
                // Dispatch arguments arrive in reverse order: DocumentComplete(frame, URL) puts
                // the URL in rgvarg[0] and the frame in rgvarg[1].
                VARIANT* frame = &params->rgvarg[1];
                if (frame->vt == (VT_VARIANT | VT_BYREF)) frame = frame->pvarVal;
                OnDocumentComplete(frame && frame->vt == VT_DISPATCH ? frame->pdispVal : nullptr,
                                   &params->rgvarg[0]);
            }
        });
    // The resize above came before m_browser was attached, so OnSize had nothing to move; the
    // browser gets its first size here.
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (m_browser.GetSafeHwnd())
        MoveWindow(m_browser.GetSafeHwnd(), 0, 0, client.right - client.left, client.bottom - client.top,
                   TRUE);
    OpenUrl();
    return TRUE;
}

void CInfoImportDlg::OpenUrl()
{
    VARIANT headers;
    VariantInit(&headers);
    headers.vt = VT_BSTR;
    headers.bstrVal = SysAllocString(kInfoPageHeaders);
    // Silent goes first, so that the browser's own dialogs are already suppressed when the page
    // loads. Without a control both calls return E_FAIL, which is ignored here.
    m_browser.put_Silent(true);
    m_browser.Navigate(m_strUrl, nullptr, nullptr, nullptr, &headers);
    VariantClear(&headers);
}

void CInfoImportDlg::OnDocumentComplete(IDispatch* frame, VARIANT* url)
{
    (void)frame;  // a frame's document may ask as well
    if (DocumentClosesInfoPage(url)) OnOK();
}

void CInfoImportDlg::OnSize(UINT, int cx, int cy)
{
    if (m_browser.GetSafeHwnd()) MoveWindow(m_browser.GetSafeHwnd(), 0, 0, cx, cy, TRUE);
}

INT_PTR CInfoImportDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_COMMAND:
            // Marking IDOK as handled keeps the Enter key from closing the page, since
            // OnBnClickedOk is empty. WM_SIZE and WM_DESTROY leave handled untouched.
            if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
                OnBnClickedOk();
                handled = true;
                return TRUE;
            }
            break;
        case WM_DESTROY:
            ReleaseBrowser();
            break;
        default:
            break;
    }
    return 0;
}

// The control sees each message first, and the dialog's own key handling gets only what it
// declines.
BOOL CInfoImportDlg::PreTranslateMessage(MSG* msg)
{
    return classlib::PreTranslateForControl(m_hWnd, m_pSite, msg) || CDialog::PreTranslateMessage(msg);
}

// ---- HTML page dialog ----

CHtmlDlg::CHtmlDlg(classlib::CWnd* parent)
    : CDHtmlDialog(IDD_HTML_DIALOG, IDR_HTML_DEFAULT, parent), m_hIcon(SetupIcon())
{
}

// Ties element ids in the page to handlers; the null entry ends the table. The casts to the base
// member type hold because the handlers are called on a CHtmlDlg.
const classlib::CDHtmlDialog::DHtmlEventMapEntry* CHtmlDlg::GetDHtmlEventMap() const
{
    using Handler = HRESULT (CDHtmlDialog::*)(IHTMLElement*);
    static const DHtmlEventMapEntry map[] = {
        {L"ButtonOK", DISPID_CLICK, static_cast<Handler>(&CHtmlDlg::OnButtonOK)},
        {L"ButtonCancel", DISPID_CLICK, static_cast<Handler>(&CHtmlDlg::OnButtonCancel)},
        {nullptr, 0, nullptr},
    };
    return map;
}

HRESULT CHtmlDlg::OnButtonOK(IHTMLElement*)
{
    OnOK();
    return S_OK;
}

HRESULT CHtmlDlg::OnButtonCancel(IHTMLElement*)
{
    OnCancel();
    return S_OK;
}

BOOL CHtmlDlg::OnInitDialog()
{
    m_dwHostFlags = DOCHOSTUIFLAG_FLAT_SCROLLBAR;
    CDHtmlDialog::OnInitDialog();
    if (!m_pBrowserApp) return TRUE;  // already closed: nothing to show the page in
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The resource name, title and rectangle must be filled in before the dialog is shown, as they
    // are read here.
    LoadFromResource(m_strResourceName);
    SetWindowTextW(m_hWnd, m_strTitle.c_str());
    // Only the size survives the centring below, but without a visible owner the position still
    // decides which monitor is nearest.
    MoveWindow(m_hWnd, m_rcWindow.left, m_rcWindow.top, m_rcWindow.right - m_rcWindow.left,
               m_rcWindow.bottom - m_rcWindow.top, TRUE);
    CenterOnOwner(m_hWnd);
    return TRUE;
}

INT_PTR CHtmlDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // The minimum track size is written straight into the structure lParam points to; other
    // messages go to the base class.
    if (msg == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = kHtmlMinWidth;
        info->ptMinTrackSize.y = kHtmlMinHeight;
        handled = true;
        return 0;
    }
    return CDHtmlDialog::OnMessage(msg, wParam, lParam, handled);
}
