// Tests of the information page and the HTML page dialog under Wine: the
// rules that decide what they do, and the real dialogs opened from the
// resource library and worked through their message loop.
#include "engine/engine.h"
#include "engine/texts.h"
#include "ui/browser_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/local_http_server.h"
#include "tests/modal_work.h"

namespace {

// ---- rules ----

struct Address {
    VARIANT value;
    // Sets only the type tag, so the default gives an empty VARIANT and VT_I4 leaves the number
    // for the test to fill in.
    explicit Address(VARTYPE type = VT_EMPTY) { VariantInit(&value), value.vt = type; }
    // A null text still gives the type VT_BSTR, with a null pointer as its string. That differs
    // from the empty VARIANT of the other constructor.
    explicit Address(const wchar_t* text)
    {
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = text ? SysAllocString(text) : nullptr;
    }
    // VariantClear frees the BSTR according to the type tag, so the tag must match what the value
    // holds. Each Address here stays a local that is not copied, which leaves its string with one
    // owner.
    ~Address() { VariantClear(&value); }
};

TEST(InfoPageCloseRule, OnlyAStringAddressWithTheExactRequestCloses)
{
    struct Case {
        const wchar_t* address;
        bool closes;
    };
    const Case cases[] = {
        {L"https://a.example/done?closeWindows=yes", true},
        {L"http://127.0.0.1:8080/frame/inner.htm?x=1&closeWindows=yes&y=2", true},  // a frame's document
        {L"https://a.example/closeWindows=yes/page", true},                         // anywhere in the address
        {L"https://a.example/done?closewindows=yes", false},
        {L"https://a.example/done?CLOSEWINDOWS=YES", false},
        {L"https://a.example/done?closeWindows=Yes", false},
        {L"https://a.example/done?closeWindows=no", false},
        {L"https://a.example/landing", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        Address address(c.address);
        // Each address is judged twice against the same expectation: as a plain string here, then
        // wrapped in a reference below.
        EXPECT_EQ(DocumentClosesInfoPage(&address.value), c.closes)
            << std::string(c.address, c.address + wcslen(c.address));
        // As the browser passes it to the event: a VARIANT by reference.
        VARIANT byRef;
        VariantInit(&byRef);
        byRef.vt = VT_VARIANT | VT_BYREF;
        // Only borrows the value: the Address still owns the string, so byRef needs no clearing of
        // its own and must not be used after it.
        byRef.pvarVal = &address.value;
        EXPECT_EQ(DocumentClosesInfoPage(&byRef), c.closes);
    }
}

TEST(InfoPageCloseRule, AddressesThatAreNoStringNeverClose)
{
    EXPECT_FALSE(DocumentClosesInfoPage(nullptr));
    Address empty;
    EXPECT_FALSE(DocumentClosesInfoPage(&empty.value));
    // The type says string but there is no text behind it, so a check of the type alone is not
    // enough before reading.
    Address nullString(static_cast<const wchar_t*>(nullptr));
    EXPECT_FALSE(DocumentClosesInfoPage(&nullString.value));
    Address number(VT_I4);
    number.value.lVal = 1;
    EXPECT_FALSE(DocumentClosesInfoPage(&number.value));
    // A string held by reference is not a string address.
    BSTR text = SysAllocString(L"https://a.example/?closeWindows=yes");
    VARIANT stringByRef;
    VariantInit(&stringByRef);
    stringByRef.vt = VT_BSTR | VT_BYREF;
    // The VARIANT points at the local variable and does not own the string, which is why the test
    // frees it with SysFreeString.
    stringByRef.pbstrVal = &text;
    EXPECT_FALSE(DocumentClosesInfoPage(&stringByRef));
    SysFreeString(text);
    // Text after an embedded zero is part of the address.
    const wchar_t withZero[] = L"https://a.example/\0?closeWindows=yes";
    VARIANT zero;
    VariantInit(&zero);
    zero.vt = VT_BSTR;
    // The length is passed explicitly because SysAllocString would stop at the embedded zero. The
    // array has 37 elements; taking off the closing zero leaves 36 characters: 18 before the
    // embedded zero, the zero itself and 17 after it.
    zero.bstrVal = SysAllocStringLen(withZero, static_cast<UINT>(std::size(withZero) - 1));
    EXPECT_TRUE(DocumentClosesInfoPage(&zero));
    VariantClear(&zero);
}

TEST(ResourceAddress, NamesTheModuleByItsFullPathAndTheResourceAfterIt)
{
    EXPECT_EQ(classlib::ResourceAddress(L"C:\\dist\\Tamberlin.dll", L"REQUIREMENT"),
              L"res://C:\\dist\\Tamberlin.dll/REQUIREMENT");
    // Spaces, parentheses and backslashes stay as they are, without percent escapes, and a
    // numbered resource keeps its # sign.
    EXPECT_EQ(classlib::ResourceAddress(L"C:\\Program Files (x86)\\Vorlane 2025\\Tamberlin.dll", L"#113"),
              L"res://C:\\Program Files (x86)\\Vorlane 2025\\Tamberlin.dll/#113");
}

// ---- the dialogs ----

class BrowserDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_module = LoadResourceLibrary();
        classlib::AfxSetResourceHandle(s_module);
    }
    static void TearDownTestSuite()
    {
        // The handle is reset before the library is freed, so it does not go on naming an unloaded
        // module.
        classlib::AfxSetResourceHandle(nullptr);
        if (s_module) FreeLibrary(s_module);
    }
    // A fatal failure in SetUp keeps the test body from running, so no dialog is opened without
    // its resources.
    void SetUp() override { ASSERT_NE(s_module, nullptr) << "Tamberlin.dll beside the test program"; }
    // The steps capture locals of the test by reference, so none may be left to run after it ends.
    void TearDown() override { modal_work::Clear(); }
    static HMODULE s_module;
};
HMODULE BrowserDialogs::s_module = nullptr;

// The run without the browser control (its library switched off) says so.
bool BrowserSwitchedOff()
{
    wchar_t value[8] = {};
    // The call returns 0 when the variable is not set. Only the first character is compared, so
    // "10" counts as switched on just as "1" does.
    return GetEnvironmentVariableW(L"VORL_NO_BROWSER", value, 8) > 0 && value[0] == L'1';
}

SIZE WindowSize(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The keys are posted, not sent, so they pass through the dialog's message loop like typed ones.
// The key-up value sets the two top bits, for a key that was down and is being released, with a
// repeat count of 1.
void PostKey(HWND window, WPARAM key)
{
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

TEST_F(BrowserDialogs, InfoPageOpensSizedAndTitledAndOnlyEscapeClosesIt)
{
    CInfoImportDlg page(nullptr);
    page.SetUrl(L"http://127.0.0.1:9/landing");
    std::wstring title;
    SIZE size{};
    bool fillsAfterOpen = false, fillsAfterResize = false, openAfterEnter = false;
    auto fills = [&page] {
        HWND browser = GetDlgItem(page.m_hWnd, IDC_INFO_BROWSER);
        RECT client{}, placed{};
        GetClientRect(page.m_hWnd, &client);
        GetWindowRect(browser, &placed);
        // GetWindowRect gives screen coordinates; the RECT is converted as two points so it can be
        // compared with the client area. Without a browser window the result is false.
        MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
        return browser && EqualRect(&client, &placed);
    };
    // The steps are set up first because DoModal does not return until the dialog ends. They read
    // page.m_hWnd when they run, as there is no window yet at this point. The empty step after
    // Enter leaves the loop a turn to handle the key before the window is checked.
    modal_work::Start({
        [&] {
            wchar_t text[256] = {};
            GetWindowTextW(page.m_hWnd, text, 256);
            title = text;
            size = WindowSize(page.m_hWnd);
            fillsAfterOpen = fills();
        },
        [&] { SetWindowPos(page.m_hWnd, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER); },
        [&] { fillsAfterResize = fills(); },
        [&] { PostKey(GetFocus() ? GetFocus() : page.m_hWnd, VK_RETURN); },
        [&] {},
        [&] { openAfterEnter = page.m_hWnd && IsWindowVisible(page.m_hWnd); },
        [&] { PostKey(GetFocus() ? GetFocus() : page.m_hWnd, VK_ESCAPE); },
    });
    // Escape is the last step, so this result also shows that Enter had not ended the dialog with
    // another one.
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(title, L"Thank you for using Vorlane2025");
    EXPECT_EQ(size.cx, 695);
    EXPECT_EQ(size.cy, 620);
    EXPECT_TRUE(fillsAfterOpen);
    EXPECT_TRUE(fillsAfterResize);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(page.m_hWnd, nullptr);
}

TEST_F(BrowserDialogs, InfoPageRequestCarriesTheProductAsUserAgentInOneCompleteHeaderLine)
{
    if (BrowserSwitchedOff()) GTEST_SKIP() << "no browser control to send the request";
    // The request goes straight to the listener, never through a proxy.
    for (const wchar_t* name : {L"http_proxy", L"HTTP_PROXY", L"all_proxy", L"ALL_PROXY"})
        SetEnvironmentVariableW(name, nullptr);
    LocalHttpServer server({ScriptedReply(200, "")});
    CInfoImportDlg page(nullptr);
    page.SetUrl(server.Url(L"/landing"));
    // Escape once the request has come, or after some seconds without it.
    std::vector<std::function<void()>> work(60, [&] {
        // The focus may be in a child window of the page, so the key goes there first and to the
        // dialog only if nothing has the focus.
        if (!server.Requests().empty()) PostKey(GetFocus() ? GetFocus() : page.m_hWnd, VK_ESCAPE);
    });
    // This last step does not depend on a request, so DoModal returns even if none arrives and the
    // assertion below can report it.
    work.push_back([&] { PostKey(GetFocus() ? GetFocus() : page.m_hWnd, VK_ESCAPE); });
    modal_work::Start(work);
    page.DoModal();
    std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty()) << "the information page sent no request";
    const ReceivedRequest& request = requests.front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/landing");
    std::istringstream lines(request.headers);
    std::string line;
    std::vector<std::string> agents;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "a header line without its line break: " << line;
        line.pop_back();
        // Every line is a header of its own, not one run into another.
        size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        std::string name = line.substr(0, colon);
        // Header names do not depend on case. The cast to unsigned char is needed because tolower
        // is undefined for negative values.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (name == "user-agent") agents.push_back(line.substr(colon + 1));
    }
    // Comparing the whole list also fails on a second user-agent line. The leading space is the
    // one after the colon, which substr keeps.
    EXPECT_EQ(agents, std::vector<std::string>{" Vorlane Drovik"}) << request.headers;
}

TEST_F(BrowserDialogs, InfoPageEndsWithOkWhenALoadedDocumentAsksToClose)
{
    CInfoImportDlg page(nullptr);
    page.SetUrl(L"http://127.0.0.1:9/landing");
    Address other(L"http://127.0.0.1:9/landing?closewindows=yes");
    Address closing(L"http://127.0.0.1:9/next?closeWindows=yes");
    bool openAfterOther = false;
    modal_work::Start({
        [&] { page.OnDocumentComplete(nullptr, &other.value); },
        [&] { openAfterOther = page.m_hWnd && IsWindowVisible(page.m_hWnd); },
        [&] { page.OnDocumentComplete(nullptr, &closing.value); },
    });
    // The handler is called directly, without waiting for a real page to load. IDOK tells this
    // ending apart from Escape, which gives IDCANCEL.
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_TRUE(openAfterOther);
}

TEST_F(BrowserDialogs, HtmlDialogEndsByItsPageButtonsOrClosesWithoutABrowser)
{
    struct Case {
        const wchar_t* element;
        INT_PTR result;
    };
    for (const Case& c : {Case{L"ButtonOK", IDOK}, Case{L"ButtonCancel", IDCANCEL}}) {
        CHtmlDlg dialog(nullptr);
        dialog.m_strResourceName = L"REQUIREMENT";
        dialog.m_strTitle = L"System requirements";
        dialog.m_rcWindow = {0, 0, 400, 300};
        // Both flags start at the failing value, so a step that never ran cannot pass for a good
        // result.
        bool otherTaken = true, created = false;
        SIZE size{};
        std::wstring title, address;
        modal_work::Start({
            [&] {
                created = dialog.m_pBrowserApp != nullptr;
                wchar_t text[256] = {};
                GetWindowTextW(dialog.m_hWnd, text, 256);
                title = text;
                size = WindowSize(dialog.m_hWnd);
                address = dialog.GetCurrentAddress();
                // Neither a click on an unknown element nor a double click on the right button may
                // be taken. If the first is taken, the second is not tried, and the test fails
                // either way.
                otherTaken = dialog.RouteElementEvent(L"Other", DISPID_CLICK, nullptr) ||
                             dialog.RouteElementEvent(c.element, DISPID_DBLCLICK, nullptr);
            },
            [&] { dialog.RouteElementEvent(c.element, DISPID_CLICK, nullptr); },
        });
        INT_PTR result = dialog.DoModal();
        EXPECT_EQ(dialog.m_hWnd, nullptr);
        if (BrowserSwitchedOff()) {
            // Nothing to show the page in: the dialog closed by itself at once.
            EXPECT_EQ(modal_work::g_next, 0u);
            EXPECT_EQ(result, IDCANCEL);
            continue;
        }
        EXPECT_TRUE(created);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(otherTaken);
        EXPECT_EQ(title, L"System requirements");
        // The window asked for is smaller than the dialog may be.
        EXPECT_GE(size.cx, 793);
        EXPECT_GE(size.cy, 586);
        wchar_t path[MAX_PATH] = {};
        // The expected address is built from the full path of the module that the suite set as
        // resource handle, so it holds wherever the library lies.
        GetModuleFileNameW(classlib::AfxGetResourceHandle(), path, MAX_PATH);
        EXPECT_EQ(address, std::wstring(L"res://") + path + L"/REQUIREMENT");
    }
}

}  // namespace
