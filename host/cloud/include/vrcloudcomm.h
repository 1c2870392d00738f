// Stand-in of the host's cloud communication library: the server link, the
// client's identity, and POST requests through the cloud gateway.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "vr_cstring.h"

#if defined(_WIN32) && defined(VRCLOUDCOMM_BUILD)
#define VRCLOUDCOMM_API __declspec(dllexport)
#elif defined(_WIN32)
#define VRCLOUDCOMM_API __declspec(dllimport)
#else
#define VRCLOUDCOMM_API __attribute__((visibility("default")))
#endif

// The service addresses the host knows; the 21st field is the socket.io
// service.
struct CloudServerLink {
    CString fields[23];
    CString& SocketIoUrl() { return fields[20]; }
};

struct CloudOpResult {
    int32_t code = -1;
    CString message;
    int64_t time = 0;
};

class VRCLOUDCOMM_API CommunicationMgr {
public:
    static CommunicationMgr* GetInstance();

    bool GetServerLink(CloudServerLink& link);
    // POSTs `body` to `url`; true with the reply text for a 2xx answer,
    // otherwise false with the HTTP status (or transport error) in `result`.
    bool zuulApiPost(const wchar_t* url, const wchar_t* body, std::wstring& reply, CloudOpResult* result);

    // Stand-in only: the link the host would have from its configuration.
    void SetServerLink(const CloudServerLink& link);

private:
    std::mutex m_mutex;
    CloudServerLink m_link;
};

class VRCLOUDCOMM_API CommunicationMgrEx {
public:
    static CommunicationMgrEx* GetInstance();

    CommunicationMgr* getCommMgr();
    CString GetClientType();
    CString GetClientVersion();
    CString GetLanguage();

    // Stand-in only: the client identity the host would report.
    void SetClientInfo(const CString& type, const CString& version, const CString& language);

private:
    std::mutex m_mutex;
    CString m_type = L"VorlaneDesktop";
    CString m_version = L"2025.1.0";
    CString m_language = L"en-US";
};
