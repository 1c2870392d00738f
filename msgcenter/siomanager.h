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

// The steps of a host thread's ConnSioServer at which the tests let
// another thread act, an observer's close above all.
enum class SioConnStep {
    kLookedUp,  // servers looked up and the query made; no lock held
    kReleased,  // the clients that observers closed released; m_connectMutex held
    kTaken,     // the client to connect taken; m_connectMutex held
};
// Called by ConnSioServer at each step. Null in the product.
extern VR365MSGCENTER_API void (*g_connSioServerHook)(SioConnStep step);

// The host calls the members by the names it was built with, spelling
// included (BindEvnet, GetLogouMsgType, GetLogouMsgTips): they are the
// exported interface and keep those names.
//
// Threads: the host calls SetSioParam, BindEvnet, ConnSioServer,
// CloseConn and GetSocketIPAndPort on its own threads, several at once if
// it likes (the destruction comes after them all). The logout members
// (SetLogoutParam, ResetLogoutParam, GetLogouMsgType, GetLogouMsgTips) are
// plain stores and reads, not guarded: the host makes them one at a time
// and keeps their order, as the text GetLogouMsgTips returns stays valid
// only until the next set, reset or destruction. The listeners, and through
// them the observers' OnMessage, run on the network thread of a client (see
// IMsgObserver). On the network thread of any manager's client (one
// manager's observer may act on another manager) only CloseConn and the
// destruction act, and neither waits for a thread; ConnSioServer is
// refused.
//
// A host thread's ConnSioServer takes the client it connects at one point,
// under m_clientMutex, and that point orders it against an observer's
// CloseConn:
// - A close that lands before it, also while the call still waits for the
//   threads of clients closed earlier, comes first. The call waits for the
//   closed client's thread, and so for its OnMessage, then connects a new
//   client: two clients never deliver at once.
// - A close that lands after it wins. Once the connect has returned, the
//   call closes that client again and waits for it, logs "socket.io closed
//   by an observer while ConnSioServer connected it: the channel stays
//   closed until the next ConnSioServer" and returns; the next
//   ConnSioServer opens the channel again.
// Either way no connection is left that the manager does not deliver from.
//
// BindEvnet binds the listeners once, before ConnSioServer starts the
// client. On a started client (connecting or connected) it is refused
// with the line "BindEvnet called on a started connection is ignored: ...":
// the network thread may be running the listeners it would replace.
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
    // Stores the servers of the reply and copies the first to `first`
    // (when given and the reply names one).
    bool ParseSocketAddr(const std::wstring& reply, SioServerAddr* first);
    // The server lookup of GetSocketIPAndPort, with the first server of its
    // reply copied to `first` (when given): another thread's lookup may
    // replace m_serverList at any time.
    bool LookUpServers(SioServerAddr* first);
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
    // True on the network thread of a client of any manager, that is inside
    // one of its listeners or an observer called from them. There a call
    // never waits for a thread: with two managers, each one's observer may
    // act on the other while the other's thread does the same.
    static bool OnNetworkThread();
    // Waits for the threads of the clients closed on them and releases the
    // clients; from a host thread only.
    void ReleaseRetired();

    // m_settingsMutex.
    std::list<SioServerAddr> m_serverList;
    // Shared with a host thread's connect in progress, so that it stays
    // valid when an observer retires it meanwhile. m_clientMutex.
    std::shared_ptr<sio::client> m_pClient;
    std::mutex m_mutex;
    // m_settingsMutex.
    CString m_strUToken;
    CString m_strUid;
    CString m_strBaseUrl;
    // Set in the constructor, only read after, as m_strSocketIoUrl.
    CString m_strMacAddr;
    // m_settingsMutex.
    CString m_strPrivateIniPath;
    std::atomic<bool> m_bConnected{false};
    // m_clientMutex.
    bool m_bClosing = false;
    int m_nLogoutType = 0;
    CString m_strLogoutTips;
    CString m_strSocketIoUrl;
    // Why no client could be made for the address (empty when one was).
    // m_clientMutex once the constructor has returned.
    std::string m_clientError;
    // Guards m_pClient, m_retired, m_clientError, m_bClosing and the flags
    // below against a close that an observer makes on the network thread
    // while host threads call in. Held only for those members and for the
    // setters of a client that has not started: never while a thread is
    // waited for or the host is called (its log function included).
    std::mutex m_clientMutex;
    // A host thread's connect and a host thread's close, one at a time: a
    // client is not closed while it is being connected. Held across the
    // release of the clients that observers closed, the connect (which may
    // wait for the client's previous thread) and the close of a client an
    // observer closed meanwhile; never taken on a network thread, so no
    // listener or observer waits for it. Taken before m_clientMutex.
    std::mutex m_connectMutex;
    // Guards the parameters, the private settings path and the server list
    // between host threads. Held only to copy them in or out: never across
    // the server lookup's request, another lock or a call into the host;
    // CloseConn never takes it.
    std::mutex m_settingsMutex;
    // Clients closed on their own network thread, which cannot wait for
    // itself: released by the next call from a host thread, and before a
    // host thread's connect starts a client.
    std::vector<std::shared_ptr<sio::client>> m_retired;
    // BindEvnet has run: a client made anew gets the same bindings.
    bool m_bEventsBound = false;
    // Closed from a network thread: the next ConnSioServer makes a new client.
    bool m_bReopen = false;
    // A host thread's ConnSioServer has connected m_pClient: its network
    // thread may be running the listeners, which BindEvnet leaves alone.
    bool m_bStarted = false;
};
