// The two dialogs that show web content: the information page opened after
// an install (a web address of the advertising service) and the HTML page
// dialog that shows an HTML resource of the resource library.
#pragma once

#include <string>

#include "../classlib/activex_host.h"
#include "../res/resource_ids.h"

// True when the information page has reached the address that asks it to close.
bool InformationPageShouldClose(const std::wstring& address);

// The extra request header the information page sends with its address, a
// complete header line.
extern const wchar_t kInfoPageHeaders[];

// True when a finished document (its address as the browser passes it, a
// VARIANT that may come by reference) asks the information page to close:
// only a string address counts.
bool DocumentClosesInfoPage(const VARIANT* address);

// The web browser control of the information page, attached to the host
// window of control 2101; the two members of its dispatch interface the page
// uses.
class CExplorer_login : public classlib::CWnd {
public:
    // Navigate (dispatch id 104): each VARIANT pointer may be null for none.
    HRESULT Navigate(const std::wstring& url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                     VARIANT* headers);
    // Silent (dispatch id 551, property put).
    HRESULT put_Silent(bool silent);

private:
    IDispatch* Dispatch() const;
};

class CInfoImportDlg : public classlib::CDialog {
public:
    explicit CInfoImportDlg(classlib::CWnd* parent);
    ~CInfoImportDlg() override;
    void SetUrl(const std::wstring& url) { m_strUrl = url; }

    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // A document has finished loading (dispatch id 259 of the browser).
    void OnDocumentComplete(IDispatch* frame, VARIANT* url);

    CExplorer_login m_browser;
    HICON m_hIcon = nullptr;
    std::wstring m_strUrl;

private:
    void OnSize(UINT type, int cx, int cy);
    void OnBnClickedOk() {}
    void OpenUrl();
    void ReleaseBrowser();
    classlib::COleControlSite* m_pSite = nullptr;
};

class CHtmlDlg : public classlib::CDHtmlDialog {
public:
    explicit CHtmlDlg(classlib::CWnd* parent);

    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    HICON GetIcon() const { return m_hIcon; }

    std::wstring m_strResourceName;
    std::wstring m_strTitle;
    RECT m_rcWindow{};
    HICON m_hIcon = nullptr;

protected:
    const DHtmlEventMapEntry* GetDHtmlEventMap() const override;

private:
    HRESULT OnButtonOK(IHTMLElement* element);
    HRESULT OnButtonCancel(IHTMLElement* element);
};
