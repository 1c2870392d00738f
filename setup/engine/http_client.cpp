/*
 * Sends HTTP requests through WinINet and hands the answer back as text or writes it to a local
 * file. Text requests run through SendText and file requests through Download; both open an
 * Exchange, send, require status 200, read pieces until an empty read and compare the byte count
 * with the announced length. The retry variants repeat such a call until it succeeds, the attempts
 * run out or the observer reports a cancel. Failure codes land in m_nLastStatus, which a success
 * does not reset, so it means something only after a failed call.
 */
#include "engine/engine.h"

#include <shlobj.h>
#include <wininet.h>

#include <type_traits>
#include <vector>

bool CCloudTransfer::IsHttpsUrl(const std::wstring& url)
{
    // With the start position fixed at 0, rfind can match only at the beginning, so this is a
    // prefix test and does not scan the rest of the string.
    return url.rfind(L"https:", 0) == 0;
}

std::wstring CCloudTransfer::BuildUserAgent()
{
    // Zeroed, so that a failed GetModuleFileNameW leaves an empty path and therefore an empty
    // name.
    wchar_t path[kPathChars] = {};
    GetModuleFileNameW(nullptr, path, kPathChars);
    std::wstring full = path;
    size_t cut = full.find_last_of(L"\\/");
    // For "C:\Temp\Setup.exe" the last separator is at 7 and the name becomes "Setup.exe".
    std::wstring name = cut == std::wstring::npos ? std::wstring() : full.substr(cut + 1);
    // With that name the bracket reads "(Setup.exe 1.0; Windows NT 6.1)". The version numbers are
    // constants; the running system is not asked.
    return Format(L"Vorlane/1.0 (%ls %ls; Windows NT %d.%d)", name.c_str(), L"1.0", 6, 1);
}

namespace {

// WinINet, taken from the system folder when the first request is made (a
// copy beside the setup program must never stand in for it).
struct WinInet {
    // The pointer types are taken from the WinINet header, so a call with wrong arguments fails to
    // compile. decltype does not evaluate its operand, so these lines create no import of the
    // library.
    decltype(&::InternetCrackUrlW) CrackUrl = nullptr;
    decltype(&::InternetOpenW) Open = nullptr;
    decltype(&::InternetSetOptionW) SetOption = nullptr;
    decltype(&::InternetConnectW) Connect = nullptr;
    decltype(&::HttpOpenRequestW) OpenRequest = nullptr;
    decltype(&::HttpAddRequestHeadersW) AddRequestHeaders = nullptr;
    decltype(&::HttpSendRequestW) SendRequest = nullptr;
    decltype(&::HttpQueryInfoW) QueryInfo = nullptr;
    decltype(&::InternetReadFile) ReadFile = nullptr;
    decltype(&::InternetGetConnectedState) GetConnectedState = nullptr;
    decltype(&::InternetCheckConnectionW) CheckConnection = nullptr;
    decltype(&::InternetCloseHandle) CloseHandle = nullptr;

    // The table is filled once, on the first call, and the language makes that initialisation
    // thread-safe. A failed load is remembered as well: later calls return null without trying
    // again. The library is not freed here, so the pointers stay usable.
    static const WinInet* Get()
    {
        static const WinInet api = [] {
            WinInet w;
            HMODULE dll = LoadLibraryExW(L"wininet.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (!dll) return w;
            auto find = [dll](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                    reinterpret_cast<void*>(GetProcAddress(dll, name)));
                return fn != nullptr;
            };
            bool all = find(w.CrackUrl, "InternetCrackUrlW") && find(w.Open, "InternetOpenW") &&
                       find(w.SetOption, "InternetSetOptionW") && find(w.Connect, "InternetConnectW") &&
                       find(w.OpenRequest, "HttpOpenRequestW") &&
                       find(w.AddRequestHeaders, "HttpAddRequestHeadersW") &&
                       find(w.SendRequest, "HttpSendRequestW") && find(w.QueryInfo, "HttpQueryInfoW") &&
                       find(w.ReadFile, "InternetReadFile") &&
                       find(w.GetConnectedState, "InternetGetConnectedState") &&
                       find(w.CheckConnection, "InternetCheckConnectionW") &&
                       find(w.CloseHandle, "InternetCloseHandle");
            // A partly filled table is wiped, so callers test only the pointer from Get and not
            // each function.
            if (!all) w = WinInet{};
            return w;
        }();
        // After the wipe above, one pointer speaks for the whole table: CloseHandle is set only if
        // every other lookup succeeded.
        return api.CloseHandle ? &api : nullptr;
    }
};

// Owns one WinINet handle and closes it at the end of its scope. Copying is deleted because two
// owners would close the same handle twice. A null api is allowed as long as h stays null.
struct InternetHandle {
    const WinInet* api;
    HINTERNET h = nullptr;
    explicit InternetHandle(const WinInet* net) : api(net) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle()
    {
        if (h) api->CloseHandle(h);
    }
};

// Owns one file handle. CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null,
// so that value marks "no file" throughout.
struct LocalFile {
    HANDLE h = INVALID_HANDLE_VALUE;
    LocalFile() = default;
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;
    ~LocalFile() { Close(); }
    // CREATE_ALWAYS empties a file that already exists, so a repeated download starts from
    // nothing. Call it only while no file is held, since the old handle is overwritten without
    // being closed.
    bool Create(const std::wstring& path)
    {
        // Others may read the file while it grows, but not write to it.
        h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    }
    // Resetting the handle makes a second call harmless, which the destructor relies on after an
    // explicit Close.
    void Close()
    {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

// An answer other than 200 is a failure even when it carries a body; its
// status (or the error of the query) goes to lastStatus.
bool StatusIsOk(const WinInet* net, HINTERNET request, int& lastStatus)
{
    DWORD status = 0, size = sizeof status;
    // The number flag makes WinINet store a DWORD instead of text, which is why the address of
    // status can be passed directly.
    if (!net->QueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        lastStatus = static_cast<int>(GetLastError());
        return false;
    }
    if (status != 200) {
        lastStatus = static_cast<int>(status);
        return false;
    }
    return true;
}

// The announced body length, or -1 when the answer announces none.
long long ContentLength(const WinInet* net, HINTERNET request)
{
    wchar_t text[32] = {};
    // One character is held back from the size, so the last zeroed element remains as terminator:
    // 62 of the 64 bytes are offered.
    DWORD size = sizeof text - sizeof(wchar_t);
    // Asked for as text and parsed to 64 bits, so that a length beyond the DWORD range is kept.
    if (!net->QueryInfo(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
    return _wcstoi64(text, nullptr, 10);
}

// One piece of the body: its length, 0 at the end, -1 when the read failed.
long ReadPiece(const WinInet* net, HINTERNET request, char* buffer, DWORD size, int& lastStatus)
{
    DWORD read = 0;
    if (!net->ReadFile(request, buffer, size, &read)) {
        lastStatus = static_cast<int>(GetLastError());
        return -1;
    }
    // Callers ask for at most 65536 bytes, so the count fits a long and cannot be mistaken for the
    // -1 of a failure.
    return static_cast<long>(read);
}

// The body has ended: a connection that broke off before the announced
// length left a cut answer, which is a failure.
bool BodyComplete(const WinInet* net, HINTERNET request, long long received, int& lastStatus)
{
    long long announced = ContentLength(net, request);
    // With 1000 bytes announced and 600 received this fails; without an announced length any count
    // passes.
    if (announced >= 0 && received != announced) {
        lastStatus = ERROR_INTERNET_CONNECTION_ABORTED;
        return false;
    }
    return true;
}

// One request with its session and connection, open while its answer is
// read. Every failure is recorded in the transfer's last status (when it
// has a code) and told to the observer.
class Exchange {
public:
    // Keeps a reference to the status and a plain pointer to the observer, so both must outlive
    // the exchange. A null net is accepted here and turned into a failure by Open.
    Exchange(const WinInet* net, int& lastStatus, CTransferObserver* observer)
        : m_net(net), m_lastStatus(lastStatus), m_observer(observer)
    {
    }

    // Returns false so that callers can report and leave in one statement. It leaves the last
    // status alone, for failures whose code is already recorded or that have none.
    bool Failed()
    {
        if (m_observer) m_observer->OnFailed();
        return false;
    }
    bool Fail(DWORD code)
    {
        m_lastStatus = static_cast<int>(code);
        return Failed();
    }

    // Builds session, connection and request in that order, each from the one before. It must
    // succeed before AddHeader or Send, and runs once per object because the handles are stored
    // without closing earlier ones.
    bool Open(const wchar_t* verb, const std::wstring& url, int timeout)
    {
        if (!m_net) return Fail(ERROR_MOD_NOT_FOUND);
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        wchar_t host[256] = {}, object[2048] = {}, extra[2048] = {};
        parts.lpszHostName = host;
        // The lengths are the buffer sizes in characters. A part that does not fit makes the split
        // fail, and the URL is refused rather than shortened.
        parts.dwHostNameLength = 256;
        parts.lpszUrlPath = object;
        parts.dwUrlPathLength = 2048;
        parts.lpszExtraInfo = extra;
        parts.dwExtraInfoLength = 2048;
        if (url.empty() || !m_net->CrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
            !host[0])
            return Failed();
        std::wstring target = std::wstring(object) + extra;
        if (target.empty()) target = L"/";

        // Nothing of an answer is kept in the system's cache.
        m_session.h = m_net->Open(CCloudTransfer::BuildUserAgent().c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                  nullptr, nullptr, INTERNET_FLAG_NO_CACHE_WRITE);
        if (!m_session.h) return Fail(GetLastError());
        DWORD connectTimeout = static_cast<DWORD>(timeout);
        m_net->SetOption(m_session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout,
                         sizeof connectTimeout);
        m_connection.h =
            m_net->Connect(m_session.h, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 1);
        if (!m_connection.h) return Fail(GetLastError());
        // The connection was given only host and port, so encryption has to be requested here,
        // according to the URL's scheme.
        DWORD flags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      (CCloudTransfer::IsHttpsUrl(url) ? INTERNET_FLAG_SECURE : 0);
        m_request.h =
            m_net->OpenRequest(m_connection.h, verb, target.c_str(), nullptr, nullptr, nullptr, flags, 1);
        if (!m_request.h) return Fail(GetLastError());
        return true;
    }

    // Belongs between Open and Send. The length of -1 lets WinINet measure the zero-terminated
    // line, and ADD_IF_NEW leaves a header that is already present as it is.
    void AddHeader(const wchar_t* line)
    {
        m_net->AddRequestHeaders(m_request.h, line, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }

    bool Send(const std::string& body)
    {
        // The interface wants a non-const pointer for data it only reads, hence the cast. An empty
        // body goes out as null with length 0.
        void* data = body.empty() ? nullptr : const_cast<char*>(body.data());
        if (!m_net->SendRequest(m_request.h, nullptr, 0, data, static_cast<DWORD>(body.size())))
            return Fail(GetLastError());
        return true;
    }

    HINTERNET Request() const { return m_request.h; }
    const WinInet* Net() const { return m_net; }

private:
    const WinInet* m_net;
    int& m_lastStatus;
    CTransferObserver* m_observer;
    // The order of these members matters: m_net must come first because the handles are
    // initialised from it, and destruction in reverse closes the request, then the connection,
    // then the session.
    InternetHandle m_session{m_net};
    InternetHandle m_connection{m_net};
    InternetHandle m_request{m_net};
};

// Cancellation is asked before each attempt, the first included, and there is no pause between
// attempts. The call reports its own failures, so three failed attempts mean three OnFailed
// notices.
template <class Call>
bool Retry(CTransferObserver* observer, int attempts, Call call)
{
    // A count below one makes no request (a negative one must not run for ever).
    for (; attempts > 0 && !(observer && observer->IsCancelled()); --attempts)
        if (call()) return true;
    return false;
}

}  // namespace

// A null contentType marks a request without a body type: it adds no headers and also skips
// OnBegin. The response is assigned only once the whole answer has arrived.
bool CCloudTransfer::SendText(const wchar_t* verb, const std::wstring& url, const wchar_t* contentType,
                              const std::wstring& body, std::wstring& response, CTransferObserver* observer)
{
    Exchange exchange(WinInet::Get(), m_nLastStatus, observer);
    if (!exchange.Open(verb, url, m_nTimeout)) return false;
    if (contentType) {
        exchange.AddHeader(L"Accept: application/json, text/javascript, */*\r\n");
        exchange.AddHeader(contentType);
        if (observer) observer->OnBegin();
    }
    if (!exchange.Send(ToUtf8(body))) return false;
    // Open and Send tell the observer about their failures themselves; ReadResponse only records a
    // status, so the notice is given here.
    if (!ReadResponse(exchange.Request(), response)) return exchange.Failed();
    if (!m_bKeepEscapes) UnescapeUnicode(response);
    if (observer) observer->OnCompleted();
    return true;
}

bool CCloudTransfer::ReadResponse(void* request, std::wstring& response)
{
    const WinInet* net = WinInet::Get();
    if (!net || !StatusIsOk(net, request, m_nLastStatus)) return false;
    // Every byte is kept, a zero byte too: cutting a piece at one would drop
    // a stretch whose length depends on how the network split the answer.
    std::string body;
    char piece[10240];
    for (;;) {
        long n = ReadPiece(net, request, piece, sizeof piece, m_nLastStatus);
        if (n < 0) return false;
        if (n == 0) break;
        body.append(piece, static_cast<size_t>(n));
    }
    if (!BodyComplete(net, request, static_cast<long long>(body.size()), m_nLastStatus)) return false;
    // Converted whole, so that a character split between two pieces stays one.
    response = Utf8ToWide(body);
    return true;
}

void CCloudTransfer::UnescapeUnicode(std::wstring& text)
{
    auto hex = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound guarantees all six characters of the escape: at i = 0 the text must have at
        // least 6, so index 5 exists.
        if (text[i] == L'\\' && i + 5 < text.size() && text[i + 1] == L'u') {
            int value = 0;
            size_t digit = 2;
            for (; digit < 6; ++digit) {
                int d = hex(text[i + digit]);
                if (d < 0) break;
                // For "00e9" the value runs 0, 0, 14, 233.
                value = value * 16 + d;
            }
            if (digit == 6) {
                out += static_cast<wchar_t>(value);
                // Skips five characters; the loop's own step takes the sixth.
                i += 5;
                continue;
            }
        }
        out += text[i];
    }
    text.swap(out);
}

bool CCloudTransfer::PostForm(const std::wstring& url, const std::wstring& body, std::wstring& response,
                              CTransferObserver* observer)
{
    return SendText(L"POST", url, L"Content-type: application/x-www-form-urlencoded\r\n", body, response,
                    observer);
}

bool CCloudTransfer::PostJson(const std::wstring& url, const std::wstring& body, std::wstring& response,
                              CTransferObserver* observer)
{
    return SendText(L"POST", url, L"Content-type: application/json\r\n", body, response, observer);
}

bool CCloudTransfer::GetString(const std::wstring& url, std::wstring& response, CTransferObserver* observer)
{
    return SendText(L"GET", url, nullptr, std::wstring(), response, observer);
}

// When checked is set, the file is created, and an old one emptied, before the request goes out;
// otherwise an existing file is untouched until status 200 has arrived. A failure during the
// transfer leaves the part already written on disk.
bool CCloudTransfer::Download(const std::wstring& url, const std::wstring& localPath,
                              CTransferObserver* observer, bool checked)
{
    Exchange exchange(WinInet::Get(), m_nLastStatus, observer);
    LocalFile file;
    // The checked download claims its file before it asks the network.
    if (checked ? !file.Create(localPath) : localPath.empty()) return exchange.Failed();
    if (!exchange.Open(L"GET", url, m_nTimeout) || !exchange.Send(std::string())) return false;
    if (!StatusIsOk(exchange.Net(), exchange.Request(), m_nLastStatus)) return exchange.Failed();
    long long total = ContentLength(exchange.Net(), exchange.Request());
    if (observer) {
        // An unknown length is shown as 0, so observers cannot tell it from an empty body. The
        // received count restarts here for each attempt.
        observer->m_nTotal = total < 0 ? 0 : total;
        observer->m_nReceived = 0;
    }
    if (!checked && !file.Create(localPath)) return exchange.Failed();
    if (observer) observer->OnBegin();

    std::vector<char> piece(65536);
    std::string head;  // the first bytes, where the service's error reply would begin
    long long received = 0;
    bool cancelled = false;
    for (;;) {
        long n = ReadPiece(exchange.Net(), exchange.Request(), piece.data(), static_cast<DWORD>(piece.size()),
                           m_nLastStatus);
        if (n < 0) return exchange.Failed();
        if (n == 0) break;
        received += n;
        if (observer) observer->m_nReceived += n;
        // Collects at most 100 bytes across pieces: after a first piece of 60, only 40 of the next
        // are taken.
        if (head.size() < 100) head.append(piece.data(), std::min<size_t>(100 - head.size(), n));
        DWORD written = 0;
        if (!WriteFile(file.h, piece.data(), static_cast<DWORD>(n), &written, nullptr) ||
            written != static_cast<DWORD>(n))
            return exchange.Fail(GetLastError());
        // Asked after the piece is written and counted, so the observer's totals already include
        // it.
        if (observer && !observer->OnChunk()) {
            cancelled = true;
            break;
        }
    }
    // Closed before the final notices, so that an observer reacting to them finds the file
    // complete and no longer held open.
    file.Close();
    // A stopped transfer is no finished one: the file holds only a part.
    if (cancelled) {
        observer->OnCancelled();
        // True keeps Retry from starting a cancelled transfer again; the caller learns of the
        // cancel only through the observer.
        return true;
    }
    if (!BodyComplete(exchange.Net(), exchange.Request(), received, m_nLastStatus)) return exchange.Failed();
    // A prefix test on four characters, so any checked download that begins this way counts as a
    // failure, whatever its status was.
    if (checked && head.rfind("{\"co", 0) == 0) return exchange.Failed();
    if (observer) observer->OnCompleted();
    return true;
}

bool CCloudTransfer::DownloadFile(const std::wstring& url, const std::wstring& localPath,
                                  CTransferObserver* observer)
{
    return Download(url, localPath, observer, false);
}

bool CCloudTransfer::DownloadFileChecked(const std::wstring& url, const std::wstring& localPath,
                                         CTransferObserver* observer)
{
    return Download(url, localPath, observer, true);
}

bool CCloudTransfer::PostWithRetry(const std::wstring& url, const std::wstring& body, std::wstring& response,
                                   CTransferObserver* observer, int attempts, bool json)
{
    // Capturing by reference is sound because Retry runs the call before it returns and does not
    // store it.
    return Retry(observer, attempts, [&] {
        return json ? PostJson(url, body, response, observer) : PostForm(url, body, response, observer);
    });
}

bool CCloudTransfer::GetStringWithRetry(const std::wstring& url, std::wstring& response,
                                        CTransferObserver* observer, int attempts)
{
    return Retry(observer, attempts, [&] { return GetString(url, response, observer); });
}

bool CCloudTransfer::DownloadFileWithRetry(const std::wstring& url, const std::wstring& localPath,
                                           CTransferObserver* observer, int attempts)
{
    return Retry(observer, attempts, [&] { return DownloadFile(url, localPath, observer); });
}

bool CCloudTransfer::DownloadFileCheckedWithRetry(const std::wstring& url, const std::wstring& localPath,
                                                  CTransferObserver* observer, int attempts)
{
    return Retry(observer, attempts, [&] { return DownloadFileChecked(url, localPath, observer); });
}

bool CCloudTransfer::IsServerReachable(const std::wstring& url)
{
    const WinInet* net = WinInet::Get();
    DWORD state = 0;
    // The local connection state is asked first; the test that contacts the URL runs only if that
    // succeeds.
    return net && net->GetConnectedState(&state, 0) &&
           net->CheckConnection(url.c_str(), FLAG_ICC_FORCE_CONNECTION, 0);
}

std::wstring GetUpdateFolder()
{
    std::wstring folder = ModuleFolder() + L"\\Update";
    // Missing parent folders are made too. The result is not examined: the path is returned even
    // if the folder could not be created.
    if (!IsDirectory(folder)) SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder;
}
