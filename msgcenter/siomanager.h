// The host's push channel: chooses the service address, connects the
// socket.io client and hands every pushed message to the observers.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "msgcenter_api.h"
#include "vr_cstring.h"
#include "socketio/sio_client.h"

struct SioServerAddr {
    CString strIp;
    CString strPort;
};

// The host calls the members by the names it was built with, spelling
// included (BindEvnet, GetLogouMsgType, GetLogouMsgTips): they are the
// exported interface and keep those names.
class VR365MSGCENTER_API CSioManager {
public:
    CSioManager();
    ~CSioManager();
    CSioManager(const CSioManager&) = delete;
    CSioManager& operator=(const CSioManager&) = delete;

    void SetSioParam(CString uid, CString utoken, CString baseUrl);
    void BindEvnet();
    void ConnSioServer();
    void CloseConn();
    bool GetSocketIPAndPort();

    void SetLogoutParam(int type, const wchar_t* tips);
    void ResetLogoutParam();
    int GetLogouMsgType();
    wchar_t* GetLogouMsgTips();

private:
    void OnConnected(const std::string& nsp);
    void OnReConnect(unsigned attempt, unsigned delay);
    void OnClosed(const sio::client::close_reason& reason);
    void OnFailed();
    void OnConnRet(sio::event& ev);
    void OnSingleMsgRet(sio::event& ev);
    void OnRoomMsgRet(sio::event& ev);
    bool ParseSocketAddr(const std::wstring& reply);
    void InitSocketIOAddr();
    void InitMacAddr();
    // True without a server_private.ini whose MODE is not 0.
    bool IsPublicServerMode();
    // Where server_private.ini belongs: the region's folder under the local
    // application data.
    CString PrivateIniPath();
    CString GetRegion();
    bool CombinePath(wchar_t* dst, const wchar_t* dir, const wchar_t* file);
    // A client for m_strSocketIoUrl, or null with m_clientError set.
    std::shared_ptr<sio::client> MakeClient();
    // Binds the listeners and the push event of BindEvnet on one client.
    void BindClient(sio::client& client);
    // A listener of `client` that runs `handler` knowing which client and
    // manager it runs for.
    template <typename... Args>
    auto Listener(sio::client* client, void (CSioManager::*handler)(Args...));
    // True on the network thread of one of this manager's clients, that is
    // inside one of its listeners or an observer called from them.
    bool OnNetworkThread() const;
    // Waits for the threads of the clients closed on them and releases the
    // clients; from a host thread only.
    void ReleaseRetired();

    std::list<SioServerAddr> m_serverList;
    // Shared with a host thread's connect in progress, so that it stays
    // valid when an observer retires it meanwhile.
    std::shared_ptr<sio::client> m_pClient;
    std::mutex m_mutex;
    CString m_strUToken;
    CString m_strUid;
    CString m_strBaseUrl;
    CString m_strMacAddr;
    CString m_strPrivateIniPath;
    std::atomic<bool> m_bConnected{false};
    bool m_bClosing = false;
    int m_nLogoutType = 0;
    CString m_strLogoutTips;
    CString m_strSocketIoUrl;
    // Why no client could be made for the address (empty when one was).
    std::string m_clientError;
    // Guards m_pClient, m_retired, m_bClosing and the flags below against a
    // close that an observer makes on the network thread while a host
    // thread calls in. Held only for those members: never while a thread
    // is waited for or the host is called (its log function included).
    std::mutex m_clientMutex;
    // A host thread's connect and a host thread's close, one at a time: a
    // client is not closed while it is being connected. Held across the
    // connect, which may wait for the client's previous thread; never taken
    // on a network thread, so no listener or observer waits for it.
    std::mutex m_connectMutex;
    // Clients closed on their own network thread, which cannot wait for
    // itself: released by the next call from a host thread.
    std::vector<std::shared_ptr<sio::client>> m_retired;
    // BindEvnet has run: a client made anew gets the same bindings.
    bool m_bEventsBound = false;
    // Closed from a network thread: the next ConnSioServer makes a new client.
    bool m_bReopen = false;
};
