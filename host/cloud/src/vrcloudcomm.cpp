/*
 * Posts a request body to an address and returns the answer as wide text, and keeps the server
 * link and client details for other code. Both managers are process-wide single objects created on
 * first use. Each guards its fields with its own mutex and hands out copies, while the POST runs
 * without a lock.
 */
#include "vrcloudcomm.h"

#include <ctime>
#include <string>

#include "vr365.h"

#include "http_post.h"
#include "utf8.h"

namespace {

// A null result means the caller wants no details, so nothing is recorded.
void fail(CloudOpResult* result, int code, const std::wstring& message)
{
    if (!result) return;
    result->code = code;
    result->message = CString(message);
    result->time = static_cast<int64_t>(std::time(nullptr));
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

// On failure reply stays untouched, and on success result does. The code in result is the
// transport's error when no answer came, or the HTTP status, such as 404, when one came outside
// 200 to 299.
bool CommunicationMgr::zuulApiPost(const wchar_t* url, const wchar_t* body, std::wstring& reply,
                                   CloudOpResult* result)
{
    std::string received;
    long status = 0;
    int error_code = 0;
    std::wstring error;
    if (!vrcloud::HttpPost(url ? url : L"", vrcloud::narrow_utf8(body), status, received, error_code,
                           error)) {
        fail(result, error_code, error);
        return false;
    }
    if (status < 200 || status >= 300) {
        fail(result, static_cast<int>(status), L"HTTP status " + std::to_wstring(status));
        return false;
    }
    wchar_t* wide = gStrfromutf8(received.c_str());
    // Copied at once, since the converted text lies in a per-thread buffer that the next
    // conversion overwrites.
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
    // One lock covers all three fields, so no getter runs between the assignments.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = type;
    m_version = version;
    m_language = language;
}
