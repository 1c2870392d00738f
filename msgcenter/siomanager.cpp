#include "siomanager.h"

#include <map>
#include <stdexcept>

#include "macaddr.h"
#include "msgsubject.h"
#include "payload.h"
#include "platform.h"
#include "vr365.h"
#include "vrcloudcomm.h"

#define VRMSG_WIDE2(x) L##x
#define VRMSG_WIDE(x) VRMSG_WIDE2(x)
#define VRMSG_LOG(level, ...) gLogReport(VRMSG_WIDE(__FILE__), __LINE__, level, 4, __VA_ARGS__)

namespace {

constexpr int kLogFailure = 3;
constexpr int kLogEvent = 6;

// The service's test server, used in private mode when the file names none.
const wchar_t kDefaultPrivateSocketIo[] = L"https://push-test.vorlane.example";

const wchar_t* Widen(const std::string& utf8)
{
    const wchar_t* wide = gStrfromutf8(utf8.c_str());
    return wide ? wide : L"";
}

// The manager and the client whose listener this thread is running. The
// listeners take their client from here, not from m_pClient, which a host
// thread may replace while an older client's thread still ends.
struct HandlerContext {
    const CSioManager* manager = nullptr;
    sio::client* client = nullptr;
};
thread_local HandlerContext t_handler;

class HandlerScope {
public:
    HandlerScope(const CSioManager* manager, sio::client* client) : m_outer(t_handler)
    {
        t_handler = HandlerContext{manager, client};
    }
    ~HandlerScope() { t_handler = m_outer; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    HandlerContext m_outer;
};

sio::client& HandlerClient()
{
    return *t_handler.client;
}

}  // namespace

void (*g_connSioServerHook)(SioConnStep) = nullptr;

CSioManager::CSioManager()
{
    InitMacAddr();
    InitSocketIOAddr();
}

CSioManager::~CSioManager()
{
    CloseConn();
    if (!OnNetworkThread()) return;
    // Deleted by an observer, on the network thread of this manager's
    // client (still below on the stack) or of another manager's (while this
    // manager's thread may be inside OnMessage). A network thread never
    // waits for a network thread: nothing of these clients may call into
    // this manager again, and each is released by a thread of its own once
    // its network thread has ended; that thread keeps the library loaded
    // until it is done.
    std::vector<std::shared_ptr<sio::client>> retired;
    {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        retired.swap(m_retired);
    }
    for (auto& client : retired) {
        client->clear_con_listeners();
        client->clear_socket_listeners();
        vrplatform::RunOnOwnThread([own = std::move(client)]() mutable { own.reset(); });
    }
}

bool CSioManager::OnNetworkThread()
{
    return t_handler.manager != nullptr;
}

void CSioManager::SetSioParam(CString uid, CString utoken, CString baseUrl)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_strUid = uid;
    m_strUToken = utoken;
    m_strBaseUrl = baseUrl;
}

void CSioManager::InitMacAddr()
{
    m_strMacAddr = L"00-00-00-00-00-00-00-00";
    GetFirstMacAddr(m_strMacAddr);
}

void CSioManager::InitSocketIOAddr()
{
    // In the constructor: no other thread knows the manager yet.
    m_strPrivateIniPath = PrivateIniPath();
    if (IsPublicServerMode()) {
        CloudServerLink link;
        CommunicationMgr::GetInstance()->GetServerLink(link);
        m_strSocketIoUrl = link.SocketIoUrl();
    } else {
        m_strSocketIoUrl =
            CString(vrplatform::ReadProfileString(m_strPrivateIniPath.str(), L"linkurl", L"SOCKETIO",
                                                  kDefaultPrivateSocketIo, vrplatform::kMaxPath));
    }
    m_pClient = MakeClient();
}

std::shared_ptr<sio::client> CSioManager::MakeClient()
{
    // An address the client cannot use must not throw into the host: the
    // connect call reports it instead.
    const std::string address = vrplatform::ToMultiByte(m_strSocketIoUrl.str());
    if (address.empty()) return nullptr;
    try {
        return std::make_shared<sio::client>(address);
    } catch (const std::exception& e) {
        m_clientError = e.what();
        return nullptr;
    }
}

CString CSioManager::GetRegion()
{
    const std::wstring program = vrplatform::ModuleFileName();
    if (program.empty()) return CString(L"zh-CN");
    std::wstring folder = program;
    const size_t cut = folder.find_last_of(vrplatform::kPathSeparator);
    folder = cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
    CString ini;
    ini.Format(L"%ls%lcserver.ini", folder.c_str(), vrplatform::kPathSeparator);
    return CString(
        vrplatform::ReadProfileString(ini.str(), L"VDN", L"REGION", L"zh-CN", vrplatform::kMaxPath));
}

bool CSioManager::CombinePath(wchar_t* dst, const wchar_t* dir, const wchar_t* file)
{
    return vrplatform::CombinePath(dst, dir, file);
}

CString CSioManager::PrivateIniPath()
{
    wchar_t folder[vrplatform::kMaxPath] = {};
    const std::wstring appdata = vrplatform::LocalAppDataFolder();
    appdata.copy(folder, vrplatform::kMaxPath - 1);
    CombinePath(folder, folder, L"Pellwick");
    CombinePath(folder, folder, L"VR365");
    const CString region = GetRegion();
    CombinePath(folder, folder, region);
    CString path;
    path.Format(L"%ls%lcserver_private.ini", folder, vrplatform::kPathSeparator);
    return path;
}

bool CSioManager::IsPublicServerMode()
{
    const CString path = PrivateIniPath();
    if (!vrplatform::FileExists(path.str())) return true;
    return vrplatform::ReadProfileInt(path.str(), L"linkurl", L"MODE", 0) == 0;
}

bool CSioManager::GetSocketIPAndPort()
{
    return LookUpServers(nullptr);
}

bool CSioManager::LookUpServers(SioServerAddr* first)
{
    CString baseUrl;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        baseUrl = m_strBaseUrl;
    }
    CString address;
    address.Format(L"%ls/nimbo-socket-manager/v5/socket/get", baseUrl.GetString());
    const CString body;
    std::wstring reply;
    CloudOpResult result;
    result.time = static_cast<int64_t>(std::time(nullptr));
    CommunicationMgr* comm = CommunicationMgrEx::GetInstance()->getCommMgr();
    if (comm->zuulApiPost(address, body, reply, &result)) return ParseSocketAddr(reply, first);
    VRMSG_LOG(kLogFailure, L"GetSocketIoAddr failed. params:%ls,  errorCode: %d, message:%ls",
              body.GetString(), result.code, result.message.GetString());
    return false;
}

bool CSioManager::ParseSocketAddr(const std::wstring& reply, SioServerAddr* first)
{
    // Each lookup answers the current servers: its list replaces the last.
    std::list<SioServerAddr> servers;
    VrJsonHandle root = gJsonReadTextual(reply.c_str());
    if (root && gJsonIsObject(root)) {
        VrJsonHandle list = gJsonObjectAt(root, L"serverList");
        if (list && gJsonIsArray(list)) {
            const int count = gJsonArraySize(list);
            for (int i = 0; i < count; ++i) {
                VrJsonHandle item = gJsonArrayAt(list, i);
                const wchar_t* ip = gJsonPathGetString(item, L"socketIp");
                CString port;
                port.Format(L"%d", gJsonPathGetInt(item, L"socketPort"));
                servers.push_back(SioServerAddr{CString(ip ? ip : L""), port});
            }
        }
    }
    gJsonFree(root);
    const bool found = !servers.empty();
    if (found && first) *first = servers.front();
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_serverList = std::move(servers);
    }
    if (!found) {
        VRMSG_LOG(kLogFailure, L"get socket.io address empty");
        return false;
    }
    return true;
}

void CSioManager::BindEvnet()
{
    {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        if (!m_pClient) return;
        if (!m_bStarted) {
            // No network thread runs the listeners yet.
            BindClient(*m_pClient);
            m_bEventsBound = true;
            return;
        }
    }
    VRMSG_LOG(kLogEvent,
              L"BindEvnet called on a started connection is ignored: the events are bound once, before "
              L"ConnSioServer");
}

template <typename... Args>
auto CSioManager::Listener(sio::client* client, void (CSioManager::*handler)(Args...))
{
    return [this, client, handler](Args... args) {
        HandlerScope scope(this, client);
        (this->*handler)(args...);
    };
}

void CSioManager::BindClient(sio::client& client)
{
    sio::client* c = &client;
    client.set_socket_open_listener(Listener(c, &CSioManager::OnConnected));
    client.set_close_listener(Listener(c, &CSioManager::OnClosed));
    client.set_fail_listener(Listener(c, &CSioManager::OnFailed));
    client.set_reconnect_listener(Listener(c, &CSioManager::OnReConnect));
    client.socket("")->on("pushMessageReturn",
                          sio::socket::event_listener(Listener(c, &CSioManager::OnSingleMsgRet)));
    client.set_reconnect_attempts(30);
}

void CSioManager::ConnSioServer()
{
    if (OnNetworkThread()) {
        // The lookup would run on the network thread, a new client's thread
        // could deliver while this message is still being handled, and the
        // release of closed clients would wait for network threads, this
        // one's or another manager's.
        VRMSG_LOG(kLogEvent,
                  L"ConnSioServer called on the network thread is ignored: the channel is opened again "
                  L"from a host thread");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        // Closed from a host thread: the client is gone for good.
        if (!m_pClient && !m_bReopen && m_clientError.empty() && !m_strSocketIoUrl.IsEmpty()) return;
    }
    // The lookup runs with no lock held: its request can take the network's
    // timeout, and a CloseConn meanwhile does not wait for it.
    const CString privateIni = PrivateIniPath();
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_strPrivateIniPath = privateIni;
    }
    std::map<std::string, std::string> query;
    SioServerAddr first;
    if (!IsPublicServerMode() && LookUpServers(&first)) {
        query["socketIp"] = vrplatform::ToMultiByte(first.strIp.str());
        query["socketPort"] = vrplatform::ToMultiByte(first.strPort.str());
    }
    CString uid;
    CString token;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        uid = m_strUid;
        token = m_strUToken;
    }
    CommunicationMgrEx* ex = CommunicationMgrEx::GetInstance();
    query["utoken"] = vrplatform::ToMultiByte(token.str());
    query["clientType"] = vrplatform::ToMultiByte(ex->GetClientType().str());
    query["clientVersion"] = vrplatform::ToMultiByte(ex->GetClientVersion().str());
    query["language"] = vrplatform::ToMultiByte(ex->GetLanguage().str());
    query["uuid"] = vrplatform::ToMultiByte(m_strMacAddr.str());
    query["uid"] = vrplatform::ToMultiByte(uid.str());
    const bool usable = !vrplatform::ToMultiByte(m_strSocketIoUrl.str()).empty() && !token.IsEmpty();
    if (g_connSioServerHook) g_connSioServerHook(SioConnStep::kLookedUp);

    std::shared_ptr<sio::client> client;
    std::string error;
    bool overtaken = false;
    {
        std::lock_guard<std::mutex> connectLock(m_connectMutex);
        for (;;) {
            // Waits for the threads of the clients that observers closed,
            // with no lock held that a network thread takes.
            ReleaseRetired();
            if (g_connSioServerHook) g_connSioServerHook(SioConnStep::kReleased);
            std::lock_guard<std::mutex> lock(m_clientMutex);
            // Closed by an observer since the release: that client's thread
            // may still be inside OnMessage, and no new client may deliver
            // beside it.
            if (!m_retired.empty()) continue;
            if (!usable) break;
            if (!m_pClient && m_bReopen) {
                // Closed by an observer: the channel opens again on a new client.
                m_pClient = MakeClient();
                if (m_pClient && m_bEventsBound) BindClient(*m_pClient);
                m_bStarted = false;
                m_bReopen = false;
                m_bClosing = false;
            }
            client = m_pClient;
            error = m_clientError;
            if (client) m_bStarted = true;
            break;
        }
        if (client) {
            if (g_connSioServerHook) g_connSioServerHook(SioConnStep::kTaken);
            // May wait for the client's previous thread to end, with no
            // lock held that a network thread takes.
            client->connect(query);
            {
                std::lock_guard<std::mutex> lock(m_clientMutex);
                overtaken = m_pClient != client;
            }
            if (overtaken) {
                // An observer closed this client after it was taken: the
                // close wins. Whatever the connect opened is closed again,
                // and the channel opens on a new client at the next call.
                client->sync_close();
                client.reset();
                ReleaseRetired();
            }
        }
    }
    if (!usable) {
        VRMSG_LOG(kLogEvent, L"socket.io address empty...");
        return;
    }
    if (overtaken) {
        VRMSG_LOG(kLogEvent,
                  L"socket.io closed by an observer while ConnSioServer connected it: the channel stays "
                  L"closed until the next ConnSioServer");
        return;
    }
    if (!client) {
        if (error.empty()) return;  // closed meanwhile from a host thread
        VRMSG_LOG(kLogEvent, L"socket.io address not usable (%ls): %ls", m_strSocketIoUrl.GetString(),
                  Widen(error));
        return;
    }
    VRMSG_LOG(kLogEvent, L"socket.io connecting to %ls", m_strSocketIoUrl.GetString());
}

void CSioManager::CloseConn()
{
    const bool onNetworkThread = OnNetworkThread();
    std::shared_ptr<sio::client> closing;
    bool unbound = false;
    {
        // A host thread's connect ends before its client is taken away. A
        // network thread never waits for it: that connect may be waiting
        // for this very thread (or, for another manager, for a thread that
        // waits for this one).
        std::unique_lock<std::mutex> connecting(m_connectMutex, std::defer_lock);
        if (!onNetworkThread) connecting.lock();
        std::lock_guard<std::mutex> lock(m_clientMutex);
        if (m_bConnected && !m_bClosing) {
            m_bClosing = true;
            if (m_pClient) m_pClient->socket("")->off_all();
            unbound = true;
        }
        if (onNetworkThread) {
            // A network thread waits for no thread (its own, or another
            // manager's, which may be closing this one): the close starts
            // now, no push reaches an observer any more (also when the
            // unbinding above was skipped because the namespace never
            // connected), and the client is kept until its thread has left
            // the listeners and ended.
            if (m_pClient) {
                m_pClient->socket("")->off_all();
                m_pClient->close();
                m_retired.push_back(std::move(m_pClient));
                m_bReopen = true;
            }
        } else {
            closing = std::move(m_pClient);
            m_bReopen = false;
        }
    }
    if (unbound) VRMSG_LOG(kLogEvent, L"clear the event bindings and listeners by off_all");
    if (onNetworkThread) return;
    // The listeners use the client until its thread has ended, so it is
    // closed and waited for before it goes; outside the locks, as an
    // observer running meanwhile may call in.
    if (closing) closing->sync_close();
    closing.reset();
    ReleaseRetired();
}

void CSioManager::ReleaseRetired()
{
    std::vector<std::shared_ptr<sio::client>> released;
    {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        released.swap(m_retired);
    }
    // Outside the lock: each waits for its thread, which ends on its own
    // after the close.
    released.clear();
}

void CSioManager::SetLogoutParam(int type, const wchar_t* tips)
{
    m_nLogoutType = type;
    m_strLogoutTips = CString(tips ? tips : L"");
}

void CSioManager::ResetLogoutParam()
{
    m_nLogoutType = 0;
    m_strLogoutTips.Empty();
}

int CSioManager::GetLogouMsgType()
{
    return m_nLogoutType;
}

wchar_t* CSioManager::GetLogouMsgTips()
{
    return m_strLogoutTips.GetBuffer();
}

void CSioManager::OnConnected(const std::string&)
{
    m_bConnected = true;
    VRMSG_LOG(kLogEvent, L"socket.io connect success，session id: %ls",
              Widen(HandlerClient().get_session_id()));
}

void CSioManager::OnReConnect(unsigned, unsigned)
{
    VRMSG_LOG(kLogEvent, L"socket.io reconnected");
    if (HandlerClient().get_http_status() == 401) {
        VRMSG_LOG(kLogEvent, L"socket.io status_code is 401");
        HandlerClient().close();
    }
}

void CSioManager::OnClosed(const sio::client::close_reason&)
{
    VRMSG_LOG(kLogEvent, L"socket.io closed, session id: %ls", Widen(HandlerClient().get_session_id()));
}

void CSioManager::OnFailed()
{
    VRMSG_LOG(kLogEvent, L"socket.io connect failed.");
}

void CSioManager::OnSingleMsgRet(sio::event& ev)
{
    sio::message::ptr payload;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        payload = ev.get_message();
    }
    PushMessage msg;
    std::string error;
    if (!DecodePushPayload(payload, msg, error)) {
        VRMSG_LOG(kLogEvent, L"push message dropped: %ls", Widen(error));
        return;
    }
    const wchar_t* converted = gStrfromutf8(msg.message.c_str());
    if (!converted) return;
    // The observers may convert texts of their own on this thread.
    const std::wstring text = converted;
    VRMSG_LOG(kLogEvent, L"recv msg :%ls", text.c_str());
    // A host that ends its process while still connected: the module's end
    // has given the registry up, and nobody is left to tell.
    const std::shared_ptr<CMsgSubject> subject = ShareMsgSubject();
    if (!subject) return;
    subject->Notify(static_cast<int>(static_cast<uint32_t>(msg.type)), text.c_str());
}

void CSioManager::OnConnRet(sio::event& ev)
{
    sio::message::ptr payload;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        payload = ev.get_message();
    }
    PushMessage msg;
    std::string error;
    if (DecodePushPayload(payload, msg, error) && msg.message == "success") return;
    VRMSG_LOG(kLogEvent, L"socket.io status is not success, need reconn.");
}

void CSioManager::OnRoomMsgRet(sio::event& ev)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    sio::message::ptr first = ev.get_message();
    if (first && first->get_flag() == sio::message::flag_binary) {
        std::shared_ptr<const std::string> bytes = first->get_binary();
        (void)bytes;
    }
}
