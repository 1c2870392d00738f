#include "vrcloudcomm.h"

#include <curl/curl.h>

#include <ctime>
#include <string>

#include "vr365.h"

#include "utf8.h"

namespace {


size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct curl_global {
    curl_global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~curl_global() { curl_global_cleanup(); }
};

void fail(CloudOpResult* result, int code, const std::wstring& message)
{
    if (!result) return;
    result->code = code;
    result->message = CString(message);
    result->time = static_cast<int64_t>(std::time(nullptr));
}

std::wstring widen_ascii(const char* s)
{
    std::wstring out;
    for (; s && *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return out;
}

}  // namespace

CommunicationMgr* CommunicationMgr::GetInstance()
{
    static CommunicationMgr instance;
    return &instance;
}

bool CommunicationMgr::GetServerLink(CloudServerLink& link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    link = m_link;
    return true;
}

void CommunicationMgr::SetServerLink(const CloudServerLink& link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_link = link;
}

bool CommunicationMgr::zuulApiPost(const wchar_t* url, const wchar_t* body, std::wstring& reply,
                                   CloudOpResult* result)
{
    static curl_global global;
    CURL* curl = curl_easy_init();
    if (!curl) {
        fail(result, -1, L"cannot create an HTTP request");
        return false;
    }
    const std::string address = vrcloud::narrow_utf8(url);
    const std::string payload = vrcloud::narrow_utf8(body);
    std::string received;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        fail(result, static_cast<int>(rc), widen_ascii(curl_easy_strerror(rc)));
        return false;
    }
    if (status < 200 || status >= 300) {
        fail(result, static_cast<int>(status), L"HTTP status " + std::to_wstring(status));
        return false;
    }
    wchar_t* wide = gStrfromutf8(received.c_str());
    reply = wide ? wide : L"";
    return true;
}

CommunicationMgrEx* CommunicationMgrEx::GetInstance()
{
    static CommunicationMgrEx instance;
    return &instance;
}

CommunicationMgr* CommunicationMgrEx::getCommMgr()
{
    return CommunicationMgr::GetInstance();
}

CString CommunicationMgrEx::GetClientType()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_type;
}

CString CommunicationMgrEx::GetClientVersion()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

CString CommunicationMgrEx::GetLanguage()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_language;
}

void CommunicationMgrEx::SetClientInfo(const CString& type, const CString& version, const CString& language)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = type;
    m_version = version;
    m_language = language;
}
