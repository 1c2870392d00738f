#include "engine/engine.h"

#include <wininet.h>

#include <rapidjson/document.h>

#include <type_traits>

bool CCloudTransfer::IsHttpsUrl(const std::wstring& url)
{
    return url.rfind(L"https:", 0) == 0;
}

std::wstring CCloudTransfer::BuildUserAgent()
{
    wchar_t path[kPathChars] = {};
    GetModuleFileNameW(nullptr, path, kPathChars);
    std::wstring full = path;
    size_t cut = full.find_last_of(L"\\/");
    std::wstring name = cut == std::wstring::npos ? std::wstring() : full.substr(cut + 1);
    return Format(L"Vorlane/1.0 (%ls %ls; Windows NT %d.%d)", name.c_str(), L"1.0", 6, 1);
}

namespace {

// WinINet, taken from the system folder when the first request is made (a
// copy beside the setup program must never stand in for it).
struct WinInet {
    decltype(&::InternetCrackUrlW) CrackUrl = nullptr;
    decltype(&::InternetOpenW) Open = nullptr;
    decltype(&::InternetSetOptionW) SetOption = nullptr;
    decltype(&::InternetConnectW) Connect = nullptr;
    decltype(&::HttpOpenRequestW) OpenRequest = nullptr;
    decltype(&::HttpAddRequestHeadersW) AddRequestHeaders = nullptr;
    decltype(&::HttpSendRequestW) SendRequest = nullptr;
    decltype(&::HttpQueryInfoW) QueryInfo = nullptr;
    decltype(&::InternetReadFile) ReadFile = nullptr;
    decltype(&::InternetCloseHandle) CloseHandle = nullptr;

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
                       find(w.ReadFile, "InternetReadFile") && find(w.CloseHandle, "InternetCloseHandle");
            if (!all) w = WinInet{};
            return w;
        }();
        return api.CloseHandle ? &api : nullptr;
    }
};

struct InternetHandle {
    const WinInet* api;
    HINTERNET h = nullptr;
    ~InternetHandle()
    {
        if (h) api->CloseHandle(h);
    }
};

}  // namespace

bool CCloudTransfer::PostForm(const std::wstring& url, const std::wstring& body, std::wstring& response)
{
    const WinInet* net = WinInet::Get();
    if (!net) {
        m_nLastStatus = static_cast<int>(ERROR_MOD_NOT_FOUND);
        return false;
    }
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256] = {}, object[2048] = {};
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = object;
    parts.dwUrlPathLength = 2048;
    wchar_t extra[2048] = {};
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 2048;
    if (url.empty() || !net->CrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !host[0])
        return false;
    bool secure = IsHttpsUrl(url);
    std::wstring target = std::wstring(object) + extra;
    if (target.empty()) target = L"/";

    InternetHandle session{
        net, net->Open(BuildUserAgent().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.h) {
        m_nLastStatus = static_cast<int>(GetLastError());
        return false;
    }
    DWORD timeout = static_cast<DWORD>(m_nTimeout);
    net->SetOption(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetHandle connection{
        net, net->Connect(session.h, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 1)};
    if (!connection.h) {
        m_nLastStatus = static_cast<int>(GetLastError());
        return false;
    }
    DWORD flags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  (secure ? INTERNET_FLAG_SECURE : 0);
    InternetHandle request{
        net, net->OpenRequest(connection.h, L"POST", target.c_str(), nullptr, nullptr, nullptr, flags, 1)};
    if (!request.h) {
        m_nLastStatus = static_cast<int>(GetLastError());
        return false;
    }
    net->AddRequestHeaders(request.h, L"Accept: application/json, text/javascript, */*\r\n",
                           static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    net->AddRequestHeaders(request.h, L"Content-type: application/x-www-form-urlencoded\r\n",
                           static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    std::string bytes = ToUtf8(body);
    if (!net->SendRequest(request.h, nullptr, 0, bytes.data(), static_cast<DWORD>(bytes.size()))) {
        m_nLastStatus = static_cast<int>(GetLastError());
        return false;
    }
    DWORD status = 0, size = sizeof status;
    if (!net->QueryInfo(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr) ||
        status != 200) {
        m_nLastStatus = static_cast<int>(status);
        return false;
    }
    std::string answer;
    char piece[10240];
    DWORD read = 0;
    while (net->ReadFile(request.h, piece, sizeof piece, &read) && read > 0) answer.append(piece, read);
    response = FromUtf8(answer);
    return true;
}

bool CCloudTransfer::PostWithRetry(const std::wstring& url, const std::wstring& body, std::wstring& response,
                                   int attempts)
{
    for (; attempts != 0; --attempts)
        if (PostForm(url, body, response)) return true;
    return false;
}

bool PostSignedForm(const std::wstring& base, const std::wstring& path, const CommandLineMap& parameters,
                    std::wstring& response)
{
    std::wstring url = base + path;
    CommandLineMap signedParameters = parameters;
    signedParameters[L"sign"] = SignRequest(path, parameters);
    std::wstring body;
    for (const auto& [key, value] : signedParameters)
        body += PercentEncode(key) + L"=" + PercentEncode(value) + L"&";
    while (!body.empty() && body.back() == L'&') body.pop_back();
    CCloudTransfer transfer;
    return transfer.PostWithRetry(url, body, response, 1);
}

namespace {

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF16<wchar_t>>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF16<wchar_t>>;

struct FormatError {};

int DecimalOf(const wchar_t* text)
{
    return static_cast<int>(wcstol(text, nullptr, 10));
}

std::wstring StringOf(const JsonValue& object, const wchar_t* key, const std::wstring& fallback)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return fallback;
    if (!it->value.IsString()) throw FormatError{};
    return std::wstring(it->value.GetString(), it->value.GetStringLength());
}

int IntOf(const JsonValue& object, const wchar_t* key, int fallback)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return fallback;
    if (!it->value.IsInt()) throw FormatError{};
    return it->value.GetInt();
}

}  // namespace

bool ParseAdSettingResponse(const std::wstring& text, std::vector<AdSetting>& list, AdSettingError* error)
{
    // The reply is parsed as it came: the parser itself decodes \u escapes
    // inside strings, so escaped quotes cannot change the reply's structure.
    try {
        JsonDocument document;
        document.Parse(text.c_str());
        if (document.HasParseError() || !document.IsObject()) throw FormatError{};
        auto code = document.FindMember(L"code");
        if (code == document.MemberEnd() || !code->value.IsString()) throw FormatError{};
        int value = DecimalOf(code->value.GetString());
        if (value != 0) {
            if (error) {
                error->code = value;
                error->msg = StringOf(document, L"msg", L"");
            }
            return false;
        }
        auto rs = document.FindMember(L"rs");
        if (rs != document.MemberEnd() && rs->value.IsArray()) {
            for (const JsonValue& element : rs->value.GetArray()) {
                if (!element.IsObject()) throw FormatError{};
                AdSetting entry;
                entry.adId = StringOf(element, L"adId", L"");
                entry.adName = StringOf(element, L"adName", L"");
                entry.adUrl = StringOf(element, L"adUrl", L"");
                entry.targetUrl = StringOf(element, L"targetUrl", L"");
                entry.isTagAdd = IntOf(element, L"isTagAdd", 1);
                entry.openType = IntOf(element, L"openType", 1);
                auto icons = element.FindMember(L"icons");
                if (icons != element.MemberEnd() && icons->value.IsArray()) {
                    for (const JsonValue& item : icons->value.GetArray()) {
                        if (!item.IsObject()) throw FormatError{};
                        AdIcon icon;
                        icon.height = DecimalOf(StringOf(item, L"height", L"0").c_str());
                        icon.width = DecimalOf(StringOf(item, L"width", L"0").c_str());
                        icon.imgUrl = StringOf(item, L"imgUrl", L"");
                        entry.icons.push_back(icon);
                    }
                }
                list.push_back(entry);
            }
        }
        return true;
    } catch (const FormatError&) {
        if (error) {
            error->code = -1;
            error->msg = L"error formatting";
        }
        return false;
    }
}

std::wstring RequestAdSetting(const std::wstring& base, const std::wstring& version,
                              const std::wstring& language, const std::wstring& channel)
{
    CommandLineMap parameters{{L"clientType", L"DF_Vorlane"},
                              {L"clientVersion", version},
                              {L"channelNo", channel},
                              {L"language", language},
                              {L"type", L"7"},
                              {L"ts", MakeTimestamp()}};
    std::wstring reply;
    if (!PostSignedForm(base, L"/api/v3/adSetting", parameters, reply)) return {};
    std::vector<AdSetting> list;
    if (!ParseAdSettingResponse(reply, list, nullptr) || list.empty()) return {};
    return list.front().targetUrl;
}

std::wstring BuildInfoPageAddress(const std::wstring& targetUrl, const std::wstring& language,
                                  const std::wstring& version)
{
    // Only a web page may be opened: the address comes from the network.
    std::wstring lower = ToLower(targetUrl);
    if (lower.rfind(L"http://", 0) != 0 && lower.rfind(L"https://", 0) != 0) return {};
    if (targetUrl.find_first_of(L" \t\r\n\"<>") != std::wstring::npos) return {};
    wchar_t separator = targetUrl.find(L'?') == std::wstring::npos ? L'?' : L'&';
    return targetUrl + separator + L"clientType=DF_Vorlane&channelNo=" + PercentEncode(language) +
           L"&clientVersion=" + PercentEncode(version);
}
