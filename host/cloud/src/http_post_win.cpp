// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <memory>
#include <vector>

#include "http_post.h"

namespace vrcloud {

namespace {

// Closes a WinHTTP handle when its owner goes out of scope. unique_ptr skips the call for null, so
// a failed open needs no cleanup.
struct handle_closer {
    void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using internet = std::unique_ptr<void, handle_closer>;

// Call it right after the failing API call, before another one can replace the thread's last
// error. On a return through here the code is read before the caller's handles close. The constant
// false lets the caller report and leave in one statement.
bool failed(int& error_code, std::wstring& error, const wchar_t* what)
{
    error_code = static_cast<int>(GetLastError());
    error = std::wstring(what) + L" failed (" + std::to_wstring(error_code) + L")";
    return false;
}

}  // namespace

bool HttpPost(const std::wstring& url, const std::string& body, long& status, std::string& received,
              int& error_code, std::wstring& error)
{
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer makes WinHttpCrackUrl point into url instead of copying.
    // The parts are not null-terminated, so they are copied out by length below.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        error_code = -1;
        error = L"unsupported address";
        return false;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The query comes apart from the path and must be joined again: /a/b?x=1 splits into /a/b and
    // ?x=1.
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    internet session(WinHttpOpen(L"vrcloudcomm", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failed(error_code, error, L"WinHttpOpen");
    // Limits in milliseconds for resolving, connecting, sending and receiving, in that order.
    WinHttpSetTimeouts(session.get(), 10000, 10000, 30000, 30000);
    // Declared between session and request, so the handles close in the order request, connection,
    // session.
    internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return failed(error_code, error, L"WinHttpConnect");
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    internet request(WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return failed(error_code, error, L"WinHttpOpenRequest");
    const wchar_t headers[] = L"Content-Type: application/json\r\n";
    // The header length of -1 lets WinHTTP measure the text itself. The whole body goes along with
    // the request, so both sizes are equal and no separate write follows.
    if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1L), const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return failed(error_code, error, L"the HTTP request");
    DWORD code = 0;
    DWORD size = sizeof code;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
    status = static_cast<long>(code);
    // Only a success's body is used; the body of a refusal is not read.
    if (status < 200 || status >= 300) return true;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available))
            return failed(error_code, error, L"reading");
        // Zero bytes available marks the end of the answer.
        if (available == 0) break;
        std::vector<char> chunk(available);
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), chunk.data(), available, &read))
            return failed(error_code, error, L"reading");
        // A read may deliver less than was announced, so only the bytes really read are appended.
        received.append(chunk.data(), read);
    }
    return true;
}

}  // namespace vrcloud
