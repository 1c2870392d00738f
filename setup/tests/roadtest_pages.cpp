// Page host of the road-test program: the wizard and maintenance pages end
// with the results that VORL_PAGES scripts, and the copy-progress page is a
// window that runs the real install worker and records what it posts.
//
//   VORL_PAGES=welcome=1018;progress=run;finish=0;maintenance=1:2;options=1001:uncheck=1;license=real;options=real
//
// An entry is the number the page ends with, as the real page would: the id
// of the button that ended it (1018 IDC_INSTALL, 1001 IDC_NEXT, 1 IDOK,
// 2 IDCANCEL) or 0. Every page takes the next entry of its own name; a page
// without an entry left cannot be created (-1). Each showing, each worker message and the
// information page's address go to the trace file VORL_TRACE.
#include "engine/engine.h"
#include "ui/pages/page_host.h"

#include <deque>

namespace {

void Trace(const std::wstring& line)
{
    wchar_t file[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VORL_TRACE", file, MAX_PATH)) return;
    std::string bytes = ToUtf8(line + L"\n");
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE h = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            CloseHandle(h);
            return;
        }
        Sleep(10);
    }
}

class CProgressStandIn {
public:
    int Run()
    {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &CProgressStandIn::Proc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"VorlProgressStandIn";
        RegisterClassW(&cls);
        m_hWnd = CreateWindowW(cls.lpszClassName, L"progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               cls.hInstance, nullptr);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetupState.progressPageWnd = m_hWnd;
        classlib::CWinThread* worker = classlib::AfxBeginThread(new CInstallThread);
        if (!worker) return 2;
        DWORD threadId = worker->m_nThreadID;
        PostThreadMessageW(threadId, WM_INSTALL_START, 0, reinterpret_cast<LPARAM>(m_hWnd));
        MSG msg;
        while (m_nResult == 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        SetupState.progressPageWnd = nullptr;
        DestroyWindow(m_hWnd);
        if (m_nResult == PROGRESS_FAILED) Trace(Format(L"ROLLBACK %d", RollbackInstall()));
        return m_nResult;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CProgressStandIn*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg >= WM_INSTALL_BEGIN && msg <= WM_PROMPT_CLOSED && msg != WM_INSTALL_START) {
            Trace(Format(L"MSG %u phase=%ld", msg, SetupState.installPhase));
            if (msg == WM_INSTALL_DONE) self->m_nResult = PROGRESS_FINISHED;
            if (msg == WM_INSTALL_FAILED) self->m_nResult = PROGRESS_FAILED;
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND m_hWnd = nullptr;
    int m_nResult = 0;
};

class CScriptedPages : public CPageHost {
public:
    CScriptedPages()
    {
        wchar_t script[4096] = {};
        GetEnvironmentVariableW(L"VORL_PAGES", script, 4096);
        std::wstring rest = script;
        while (!rest.empty()) {
            size_t end = rest.find(L';');
            std::wstring entry = rest.substr(0, end);
            rest = end == std::wstring::npos ? L"" : rest.substr(end + 1);
            size_t equals = entry.find(L'=');
            if (equals != std::wstring::npos)
                m_script.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
        }
    }

    int Welcome() override
    {
        std::wstring result = Next(L"welcome");
        if (result == std::to_wstring(IDC_INSTALL))
            WriteSetupRegistry();  // the page records the choice before it ends
        return Number(result);
    }
    int Options() override
    {
        // "real": the program's own options page, worked by the test driver.
        std::wstring entry = Next(L"options");
        if (entry == L"real") return CWizardPages().Options();
        size_t uncheck = entry.find(L":uncheck=");
        if (uncheck != std::wstring::npos) {
            size_t index = static_cast<size_t>(_wtoi(entry.c_str() + uncheck + 9) - 1);
            if (index < SetupState.packages.size() && SetupState.packages[index].check == 1) {
                SetupState.packages[index].check = 0;
                SetupState.packages[index].state = true;
            }
        }
        if (Number(entry) == IDC_NEXT) WriteSetupRegistry();
        return Number(entry);
    }
    int License() override
    {
        // "real": the program's own licence page, worked by the test driver.
        std::wstring entry = Next(L"license");
        if (entry == L"real") return CWizardPages().License();
        return Number(entry);
    }
    int Progress() override
    {
        std::wstring entry = Next(L"progress");
        if (entry != L"run") return Number(entry);
        CProgressStandIn page;
        int result = page.Run();
        Trace(Format(L"PAGE progress -> %d", result));
        return result;
    }
    int Finish() override { return Number(Next(L"finish")); }
    int Maintenance(int& choice) override
    {
        std::wstring entry = Next(L"maintenance");
        size_t colon = entry.find(L':');
        choice = colon == std::wstring::npos ? -1 : _wtoi(entry.c_str() + colon + 1);
        int result = Number(entry);
        if (result == IDOK && (choice == 0 || choice == 1)) WriteSetupRegistry();
        return result;
    }
    void ShowInformationPage(const std::wstring& address) override { Trace(L"INFOPAGE " + address); }

private:
    std::wstring Next(const wchar_t* page)
    {
        for (auto it = m_script.begin(); it != m_script.end(); ++it) {
            if (it->first == page) {
                std::wstring value = it->second;
                m_script.erase(it);
                Trace(std::wstring(L"PAGE ") + page + L" " + value);
                return value;
            }
        }
        Trace(std::wstring(L"PAGE ") + page + L" (none)");
        return L"-1";
    }
    static int Number(const std::wstring& entry) { return _wtoi(entry.c_str()); }
    std::deque<std::pair<std::wstring, std::wstring>> m_script;
};

}  // namespace

CPageHost& PageHost()
{
    static CScriptedPages pages;
    return pages;
}
