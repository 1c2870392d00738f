// The connection manager end to end: configuration files, the server
// lookup over HTTP, and pushes from real socket.io servers on loopback
// reaching the host's observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "host_program.h"
#include "msgsubject.h"
#include "platform.h"
#include "rig.h"
#include "siomanager.h"
#include "utf8.h"
#include "vr365.h"
#include "vrcloudcomm.h"

using namespace std::chrono_literals;
using rig::Event;
using rig::NodeRig;
namespace fs = std::filesystem;

namespace {

class Recorder : public IMsgObserver {
public:
    explicit Recorder(std::string name, std::vector<std::string>* order = nullptr,
                      std::mutex* order_mutex = nullptr)
        : m_name(std::move(name)), m_order(order), m_order_mutex(order_mutex)
    {
    }
    // A test that stops early leaves no observer behind for the next one.
    ~Recorder() { vrMsgRemoveObserver(this); }

    void OnMessage(int type, const wchar_t* text) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.emplace_back(type, text);
        }
        if (m_order) {
            std::lock_guard<std::mutex> lock(*m_order_mutex);
            m_order->push_back(m_name);
        }
    }
    std::vector<std::pair<int, std::wstring>> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    bool wait_count(size_t n)
    {
        return rig::eventually([&] { return received().size() >= n; });
    }

private:
    std::string m_name;
    std::vector<std::string>* m_order;
    std::mutex* m_order_mutex;
    std::mutex m_mutex;
    std::vector<std::pair<int, std::wstring>> m_received;
};

CString wide(const std::string& s)
{
    return CString(std::wstring(s.begin(), s.end()));
}

// UTF-8, whatever the system's code page, so that the log lines compare
// with the texts here on both systems.
std::string narrow(const std::wstring& w)
{
    return vrcloud::narrow_utf8(w.c_str());
}

// The query keys in the order they reached the server, after "t".
std::vector<std::string> query_keys(const Event& connection)
{
    std::string url = connection.str("url");
    std::vector<std::string> keys;
    std::string query = url.substr(url.find('?') + 1);
    size_t pos = 0;
    while (pos < query.size()) {
        size_t amp = query.find('&', pos);
        std::string pair = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        keys.push_back(pair.substr(0, pair.find('=')));
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return keys;
}

std::string query_value(const Event& connection, const char* key)
{
    const auto& q = (*connection.json)["query"];
    auto it = q.FindMember(key);
    return it == q.MemberEnd() ? std::string("<absent>") : std::string(it->value.GetString());
}

}  // namespace

class Manager : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        // The local application-data folder of the tests' Wine prefix.
        data = narrow(vrplatform::LocalAppDataFolder());
        rig::remove_tree(data + "/Pellwick");
#else
        data = rig::make_temp_dir();
        setenv("XDG_DATA_HOME", data.c_str(), 1);
#endif
        program_dir = fs::path(narrow(vrplatform::ModuleFileName())).parent_path();
        fs::remove(program_dir / "server.ini");
        vr365SetLogSink([this](int level, const std::wstring& text) { record(level, text); });
        set_link("");
    }

    void TearDown() override
    {
        vr365SetLogSink(nullptr);
        fs::remove(program_dir / "server.ini");
#ifdef _WIN32
        rig::remove_tree(data + "/Pellwick");
#else
        rig::remove_tree(data);
#endif
    }

    void record(int level, const std::wstring& text)
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        log.emplace_back(level, narrow(text));
    }

    void set_link(const std::string& url)
    {
        hostprog::use_push_service(url);
    }

    void write_private_ini(const std::string& region, const std::string& content)
    {
        fs::path dir = fs::path(data) / "Pellwick" / "VR365" / region;
        fs::create_directories(dir);
        std::ofstream(dir / "server_private.ini") << content;
    }

    void write_server_ini(const std::string& content)
    {
        std::ofstream(program_dir / "server.ini") << content;
    }

    bool logged(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        for (const auto& [level, text] : log)
            if (text.find(needle) != std::string::npos) return true;
        return false;
    }

    bool wait_logged(const std::string& needle)
    {
        return rig::eventually([&] { return logged(needle); });
    }

    int log_level_of(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        for (const auto& [level, text] : log)
            if (text.find(needle) != std::string::npos) return level;
        return -1;
    }

    std::string log_text()
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        std::string all;
        for (const auto& [level, text] : log) all += std::to_string(level) + " " + text + "\n";
        return all;
    }

    size_t log_count(const std::string& needle)
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        size_t n = 0;
        for (const auto& [level, text] : log) n += text.find(needle) != std::string::npos;
        return n;
    }

    std::string data;
    fs::path program_dir;
    std::mutex log_mutex;
    std::vector<std::pair<int, std::string>> log;
};

class ManagerWithServer : public Manager, public testing::WithParamInterface<int> {};

TEST_P(ManagerWithServer, PublicModeDeliversPushesToObserversInOrder)
{
    NodeRig server("sio", "{\"version\":" + std::to_string(GetParam()) + "}");
    set_link(server.url());
    std::mutex order_mutex;
    std::vector<std::string> order;
    Recorder a("a", &order, &order_mutex), b("b", &order, &order_mutex);
    vrMsgSetObserver(&a);
    vrMsgSetObserver(&b);
    vrMsgSetObserver(&a);

    const std::string token = "secret tok&en";
    {
        CSioManager manager;
        EXPECT_EQ(manager.GetLogouMsgType(), 0);
        EXPECT_STREQ(manager.GetLogouMsgTips(), L"");
        manager.SetSioParam(L"user-1", L"secret tok&en", L"http://127.0.0.1:1");
        manager.BindEvnet();
        manager.ConnSioServer();

        Event connection;
        ASSERT_TRUE(server.wait_for("connection", &connection));
        EXPECT_EQ(query_keys(connection),
                  (std::vector<std::string>{"EIO", "transport", "t", "clientType", "clientVersion",
                                            "language", "uid", "utoken", "uuid"}));
        EXPECT_EQ(query_value(connection, "utoken"), token);
        EXPECT_NE(connection.str("url").find("utoken=secret%20tok%26en"), std::string::npos);
        EXPECT_EQ(query_value(connection, "uid"), "user-1");
        EXPECT_EQ(query_value(connection, "clientType"), "VorlaneDesktop");
        EXPECT_EQ(query_value(connection, "uuid").size(), 23u);
        ASSERT_TRUE(wait_logged("socket.io connect success，session id: "));

        // Type 7 and "abc"; then a type above 2^32 whose low bits are 7;
        // then type 3 and a text beyond ASCII and beyond 16 bits.
        server.command(R"({"cmd":"push","args":["CAcSA2FiYw=="]})");
        server.command(R"({"cmd":"push","args":["CIeAgIAQEgNhYmM="]})");
        server.command(R"({"cmd":"push","args":["CAMSE1TDvHIgwrcg6aG555uuIPCfmIA="]})");
        ASSERT_TRUE(a.wait_count(6));
        const std::wstring wide_text = L"T\u00fcr \u00b7 \u9879\u76ee \U0001F600";
        EXPECT_EQ(a.received(),
                  (std::vector<std::pair<int, std::wstring>>{
                      {7, L"abc"}, {7, L"abc"}, {7, L"abc"}, {7, L"abc"}, {3, wide_text}, {3, wide_text}}));
        EXPECT_EQ(b.received().size(), 3u);
        {
            std::lock_guard<std::mutex> lock(order_mutex);
            EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "a", "b", "a", "a", "b", "a"}));
        }
        EXPECT_TRUE(logged("recv msg :abc"));

        // What is not a push message is dropped with a log line.
        for (const char* bad : {R"(["abcde"])", R"([5])", R"([])", R"(["QU!D"])", R"([""])"})
            server.command(std::string(R"({"cmd":"push","args":)") + bad + "}");
        vrMsgRemoveObserver(&b);
        // type 2, message "ok"
        server.command(R"({"cmd":"push","args":["CAISAm9r"]})");
        ASSERT_TRUE(a.wait_count(8));
        EXPECT_EQ(a.received().back(), (std::pair<int, std::wstring>{2, L"ok"}));
        EXPECT_EQ(b.received().size(), 3u);
        EXPECT_EQ(log_count("push message dropped"), 5u);

        manager.CloseConn();
        EXPECT_TRUE(logged("clear the event bindings and listeners by off_all"));
        EXPECT_TRUE(server.wait_for("disconnect"));
        manager.CloseConn();
    }
    vrMsgRemoveObserver(&a);
    EXPECT_EQ(a.received().size(), 8u);
    // The token is never written to the log.
    std::lock_guard<std::mutex> lock(log_mutex);
    for (const auto& [level, text] : log) {
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        EXPECT_EQ(text.find("tok"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(SocketIo, ManagerWithServer, testing::Values(2, 4),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// The same over TLS, from a certificate the system trusts.
TEST_P(ManagerWithServer, DeliversOverTls)
{
    rig::Certs certs;
#ifndef _WIN32
    setenv("SSL_CERT_FILE", certs.file("ca.pem").c_str(), 1);
#endif
    NodeRig server("sio", "{\"version\":" + std::to_string(GetParam()) +
                              ",\"tls\":" + certs.tls_options("server") + "}");
    set_link(server.url("https", "localhost"));
    Recorder a("a");
    vrMsgSetObserver(&a);
    {
        CSioManager manager;
        manager.SetSioParam(L"u", L"t", L"");
        manager.BindEvnet();
        manager.ConnSioServer();
        ASSERT_TRUE(server.wait_for("tls_connection"));
        ASSERT_TRUE(server.wait_for("connection"));
        server.command(R"({"cmd":"push","args":["CAISAm9r"]})");
        EXPECT_TRUE(a.wait_count(1));
        manager.CloseConn();
    }
    vrMsgRemoveObserver(&a);
#ifndef _WIN32
    unsetenv("SSL_CERT_FILE");
#endif
    EXPECT_EQ(a.received(), (std::vector<std::pair<int, std::wstring>>{{2, L"ok"}}));
}

// An observer that acts on the channel from OnMessage, on the client's
// network thread, the first time it is called: as a host may when a push
// says that the user signed in on another computer.
class ActingObserver : public Recorder {
public:
    explicit ActingObserver(std::function<void()> act) : Recorder("acting"), m_act(std::move(act)) {}
    void OnMessage(int type, const wchar_t* text) override
    {
        Recorder::OnMessage(type, text);
        if (m_pending.exchange(false)) {
            m_act();
            m_acted = true;
        }
    }
    bool wait_acted()
    {
        return rig::eventually([&] { return m_acted.load(); });
    }

private:
    std::function<void()> m_act;
    std::atomic<bool> m_pending{true};
    std::atomic<bool> m_acted{false};
};

// Type 7 "abc", and type 2 "ok".
const char kPushAbc[] = R"({"cmd":"push_many","count":5,"args":["CAcSA2FiYw=="]})";
const char kPushOk[] = R"({"cmd":"push","args":["CAISAm9r"]})";

TEST_P(ManagerWithServer, AnObserverClosesTheChannelAndTheHostOpensItAgain)
{
    NodeRig server("sio", "{\"version\":" + std::to_string(GetParam()) + "}");
    set_link(server.url());
    CSioManager manager;
    // Opening the channel again from OnMessage is left to a host thread.
    ActingObserver observer([&] {
        manager.CloseConn();
        manager.ConnSioServer();
    });
    vrMsgSetObserver(&observer);
    manager.SetSioParam(L"u", L"t", L"");
    manager.BindEvnet();
    manager.ConnSioServer();
    ASSERT_TRUE(server.wait_for("connection"));
    server.command(kPushAbc);
    ASSERT_TRUE(observer.wait_acted());
    ASSERT_TRUE(server.wait_for("disconnect"));
    EXPECT_TRUE(logged("clear the event bindings and listeners by off_all"));
    EXPECT_TRUE(
        logged("ConnSioServer called on the network thread is ignored: the channel is opened again "
               "from a host thread"));
    EXPECT_EQ(server.count("connection"), 1u);

    // A host thread connects again, on a new client with the same bindings.
    manager.ConnSioServer();
    ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 2; }));
    server.command(kPushOk);
    ASSERT_TRUE(observer.wait_count(2));
    manager.CloseConn();
    EXPECT_TRUE(rig::eventually([&] { return server.count("disconnect") == 2; }));
    // The other four pushes of the first connection reached nobody.
    EXPECT_EQ(observer.received(), (std::vector<std::pair<int, std::wstring>>{{7, L"abc"}, {2, L"ok"}}));

    // Closed from a host thread it stays closed.
    manager.ConnSioServer();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.count("connection"), 2u);
}

// The tests' part of ConnSioServer's steps: the hook is a plain function.
std::function<void(SioConnStep)> g_onStep;

void OnStep(SioConnStep step)
{
    if (g_onStep) g_onStep(step);
}

// Runs `act` at each step of ConnSioServer while it lives.
class StepHook {
public:
    explicit StepHook(std::function<void(SioConnStep)> act)
    {
        g_onStep = std::move(act);
        g_connSioServerHook = OnStep;
    }
    ~StepHook()
    {
        g_connSioServerHook = nullptr;
        g_onStep = nullptr;
    }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
};

// An observer that closes the channel on its first message and then stays
// in that call until another OnMessage begins, 2 s at most: time for a
// client started meanwhile to deliver beside it. It counts the calls that
// ran at once.
class ClosingObserver : public Recorder {
public:
    explicit ClosingObserver(CSioManager& manager) : Recorder("closing"), m_manager(manager) {}
    void OnMessage(int type, const wchar_t* text) override
    {
        const int running = ++m_running;
        int most = m_most.load();
        while (running > most && !m_most.compare_exchange_weak(most, running)) {
        }
        Recorder::OnMessage(type, text);
        std::unique_lock<std::mutex> lock(m_callMutex);
        const int call = ++m_calls;
        m_cv.notify_all();
        if (call == 1) {
            lock.unlock();
            m_manager.CloseConn();
            lock.lock();
            m_closed = true;
            m_cv.notify_all();
            m_cv.wait_for(lock, 2s, [&] { return m_calls > 1; });
        }
        --m_running;
    }
    bool wait_closed()
    {
        std::unique_lock<std::mutex> lock(m_callMutex);
        return m_cv.wait_for(lock, 20s, [&] { return m_closed; });
    }
    int most_at_once() const { return m_most; }

private:
    CSioManager& m_manager;
    std::atomic<int> m_running{0};
    std::atomic<int> m_most{0};
    std::mutex m_callMutex;
    std::condition_variable m_cv;
    int m_calls = 0;
    bool m_closed = false;
};

// A host thread's ConnSioServer on an open channel, overtaken by an
// observer's CloseConn. Landing after ConnSioServer took the client to
// connect, the close wins: that client is closed again and the channel
// stays closed until the next ConnSioServer. Landing before, the close
// comes first and the reopen follows on a new client, which starts only
// once the closed one's thread has left OnMessage.
TEST_F(Manager, AnObserversCloseOvertakesAHostThreadsConnect)
{
    const char kPushAbcOnce[] = R"({"cmd":"push","args":["CAcSA2FiYw=="]})";
    struct Case {
        const char* name;
        SioConnStep step;  // where the observer's close lands
        bool open_after;   // the channel is open once both calls have returned
    };
    const Case cases[] = {
        {"after the client was taken", SioConnStep::kTaken, false},
        {"after the closed clients were released", SioConnStep::kReleased, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeRig server("sio", "{\"version\":2}");
        set_link(server.url());
        auto sessions = [&] { return server.count("connection") - server.count("disconnect"); };
        CSioManager manager;
        ClosingObserver observer(manager);
        vrMsgSetObserver(&observer);
        manager.SetSioParam(L"u", L"t", L"");
        manager.BindEvnet();
        manager.ConnSioServer();
        ASSERT_TRUE(server.wait_for("connection"));
        ASSERT_TRUE(wait_logged("socket.io connect success"));
        size_t before = server.count("connection");
        {
            std::atomic<bool> fired{false};
            StepHook hook([&](SioConnStep step) {
                if (step != c.step || fired.exchange(true)) return;
                server.command(kPushAbcOnce);
                EXPECT_TRUE(observer.wait_closed());
            });
            manager.ConnSioServer();
            ASSERT_TRUE(fired);
        }
        if (!c.open_after) {
            EXPECT_TRUE(logged("closed by an observer while ConnSioServer connected it")) << log_text();
            EXPECT_TRUE(rig::eventually([&] { return sessions() == 0; }))
                << "a connection is left that nobody delivers from";
            before = server.count("connection");
            manager.ConnSioServer();
        }
        // A push after both calls reaches the observer once the channel is
        // open again.
        ASSERT_TRUE(rig::eventually([&] { return server.count("connection") > before; }));
        server.command(kPushOk);
        ASSERT_TRUE(observer.wait_count(2));
        manager.CloseConn();
        EXPECT_TRUE(rig::eventually([&] { return sessions() == 0; }))
            << "a connection is left that nobody delivers from";
        EXPECT_EQ(observer.most_at_once(), 1) << "two OnMessage at once";
        EXPECT_EQ(observer.received(), (std::vector<std::pair<int, std::wstring>>{{7, L"abc"}, {2, L"ok"}}));
        vrMsgRemoveObserver(&observer);
    }
}

// BindEvnet belongs before ConnSioServer: on a client that has started,
// connecting or connected, it is refused with a line, and the bindings
// made before stay.
TEST_F(Manager, BindEvnetOnAStartedClientIsRefused)
{
    NodeRig server("sio", "{\"version\":2}");
    set_link(server.url());
    Recorder observer("a");
    vrMsgSetObserver(&observer);
    CSioManager manager;
    manager.SetSioParam(L"u", L"t", L"");
    manager.BindEvnet();
    manager.ConnSioServer();
    manager.BindEvnet();
    ASSERT_TRUE(wait_logged("socket.io connect success"));
    manager.BindEvnet();
    EXPECT_EQ(log_count("BindEvnet called on a started connection is ignored"), 2u) << log_text();
    server.command(kPushOk);
    ASSERT_TRUE(observer.wait_count(1));
    manager.CloseConn();
    EXPECT_EQ(observer.received(), (std::vector<std::pair<int, std::wstring>>{{2, L"ok"}}));
    vrMsgRemoveObserver(&observer);
}

// Two host threads open the channel in private mode at once while a third
// sets the parameters again: they meet once both lookups are done, before
// either connects. Each takes the server of a whole lookup, and one
// connection is made.
TEST_F(Manager, HostThreadsConnectInPrivateModeAtOnce)
{
    NodeRig server("sio", "{\"version\":2}");
    NodeRig lookup("lookup", R"({"replies":[
        {"status":200,"body":"{\"serverList\":[{\"socketIp\":\"10.1.1.1\",\"socketPort\":9001},{\"socketIp\":\"10.2.2.2\",\"socketPort\":9002}]}"}]})");
    write_private_ini("zh-CN", "[linkurl]\nMODE=1\nSOCKETIO=" + server.url() + "\n");
    CSioManager manager;
    manager.SetSioParam(L"u", L"t", wide(lookup.url()));
    manager.BindEvnet();
    std::mutex meeting;
    std::condition_variable met;
    int arrived = 0;
    auto meet = [&] {
        std::unique_lock<std::mutex> lock(meeting);
        ++arrived;
        met.notify_all();
        met.wait_for(lock, 20s, [&] { return arrived == 3; });
    };
    {
        StepHook hook([&](SioConnStep step) {
            if (step == SioConnStep::kLookedUp) meet();
        });
        std::thread first([&] { manager.ConnSioServer(); });
        std::thread second([&] { manager.ConnSioServer(); });
        std::thread params([&] {
            manager.SetSioParam(L"u", L"t", wide(lookup.url()));
            meet();
        });
        first.join();
        second.join();
        params.join();
    }
    EXPECT_EQ(arrived, 3);
    Event connection;
    ASSERT_TRUE(server.wait_for("connection", &connection));
    EXPECT_EQ(query_value(connection, "socketIp"), "10.1.1.1");
    EXPECT_EQ(query_value(connection, "socketPort"), "9001");
    EXPECT_EQ(query_value(connection, "utoken"), "t");
    EXPECT_EQ(lookup.count("lookup"), 2u);
    manager.CloseConn();
    EXPECT_EQ(server.count("connection"), 1u);
}

TEST_F(Manager, AnObserverDeletesTheManager)
{
    NodeRig server("sio", "{\"version\":2}");
    set_link(server.url());
    auto* manager = new CSioManager;
    ActingObserver observer([&] { delete manager; });
    vrMsgSetObserver(&observer);
    manager->SetSioParam(L"u", L"t", L"");
    manager->BindEvnet();
    manager->ConnSioServer();
    ASSERT_TRUE(server.wait_for("connection"));
    const std::string connected = "socket.io connect success，session id: ";
    ASSERT_TRUE(wait_logged(connected));
    std::string session;
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        for (const auto& [level, text] : log)
            if (text.find(connected) == 0) session = text.substr(connected.size());
    }
    ASSERT_FALSE(session.empty());
    server.command(kPushAbc);
    ASSERT_TRUE(observer.wait_acted());
    ASSERT_TRUE(server.wait_for("disconnect"));

    // Another manager's push comes after whatever the first connection
    // still held.
    CSioManager next;
    next.SetSioParam(L"u", L"t", L"");
    next.BindEvnet();
    next.ConnSioServer();
    ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 2; }));
    server.command(kPushOk);
    ASSERT_TRUE(observer.wait_count(2));
    next.CloseConn();
    EXPECT_EQ(observer.received(), (std::vector<std::pair<int, std::wstring>>{{7, L"abc"}, {2, L"ok"}}));
    // No listener of the deleted manager ran after the deletion: its
    // client's close, long over, was not reported.
    EXPECT_EQ(log_count("socket.io closed, session id: " + session), 0u) << log_text();
    EXPECT_EQ(log_count("socket.io connect failed."), 0u);
    EXPECT_EQ(log_count("socket.io reconnected"), 0u);
}

// The first two calls that reach it wait for each other, 20 s at most: two
// network threads are then inside OnMessage at once.
class Meeting {
public:
    void meet()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (++m_arrived > 2) return;
        m_cv.notify_all();
        m_cv.wait_for(lock, 20s, [&] { return m_arrived >= 2; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_arrived = 0;
};

// An observer that, while `acting` is set, meets the other calls and then
// acts on the channels, knowing the message's type.
class MeetingObserver : public Recorder {
public:
    MeetingObserver(Meeting& meeting, std::atomic<bool>& acting, std::function<void(int type)> act)
        : Recorder("meeting"), m_meeting(meeting), m_acting(acting), m_act(std::move(act))
    {
    }
    void OnMessage(int type, const wchar_t* text) override
    {
        Recorder::OnMessage(type, text);
        if (!m_acting) return;
        m_meeting.meet();
        m_act(type);
    }

private:
    Meeting& m_meeting;
    std::atomic<bool>& m_acting;
    std::function<void(int)> m_act;
};

// Two managers, one registry: each push reaches every observer on the
// network thread of the manager it came through. An observer's CloseConn
// there, on either manager, waits for no thread, so the two threads never
// wait for each other; a host thread opens both channels again.
TEST_F(Manager, ObserversCloseTwoManagersFromBothNetworkThreads)
{
    struct Case {
        const char* name;
        bool one_observer;  // else each manager's observer closes its own
    };
    const Case cases[] = {
        {"one observer closes both managers", true},
        {"each observer closes its own manager", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(log_mutex);
            log.clear();
        }
        NodeRig server("sio", "{\"version\":2}");
        set_link(server.url());
        auto sessions = [&] { return server.count("connection") - server.count("disconnect"); };
        CSioManager first, second;
        Meeting meeting;
        std::atomic<bool> acting{true};
        std::vector<std::unique_ptr<MeetingObserver>> observers;
        if (c.one_observer) {
            observers.push_back(std::make_unique<MeetingObserver>(meeting, acting, [&](int) {
                first.CloseConn();
                second.CloseConn();
            }));
        } else {
            observers.push_back(
                std::make_unique<MeetingObserver>(meeting, acting, [&](int) { first.CloseConn(); }));
            observers.push_back(
                std::make_unique<MeetingObserver>(meeting, acting, [&](int) { second.CloseConn(); }));
        }
        for (auto& observer : observers) vrMsgSetObserver(observer.get());
        for (CSioManager* manager : {&first, &second}) {
            manager->SetSioParam(L"u", L"t", L"");
            manager->BindEvnet();
            manager->ConnSioServer();
        }
        ASSERT_TRUE(rig::eventually([&] { return log_count("socket.io connect success") == 2; }))
            << log_text();
        server.command(kPushOk);
        if (!rig::eventually([&] { return sessions() == 0; })) {
            // Both network threads wait for each other, and the managers
            // could never be destroyed.
            ADD_FAILURE() << "the channels were not closed: " << sessions() << " sessions left";
            std::fflush(stdout);
            std::abort();
        }
        EXPECT_EQ(log_count("clear the event bindings and listeners by off_all"), 2u) << log_text();

        acting = false;
        first.ConnSioServer();
        second.ConnSioServer();
        ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 4; }));
        ASSERT_TRUE(rig::eventually([&] { return log_count("socket.io connect success") == 4; }));
        server.command(kPushOk);
        // One push before the closes and one after, through each manager.
        for (auto& observer : observers) EXPECT_TRUE(observer->wait_count(4));
        first.CloseConn();
        second.CloseConn();
        EXPECT_TRUE(rig::eventually([&] { return sessions() == 0; }));
        for (auto& observer : observers) vrMsgRemoveObserver(observer.get());
    }
}

// Each manager's network thread, inside OnMessage, deletes the other
// manager: neither deletion waits for a thread, so neither waits for the
// other. Each manager has a server of its own, and a push type of its own
// tells the observer which manager delivered it.
TEST_F(Manager, ObserversDeleteEachOthersManagerFromBothNetworkThreads)
{
    NodeRig server_a("sio", "{\"version\":2}"), server_b("sio", "{\"version\":2}");
    auto sessions = [](NodeRig& server) { return server.count("connection") - server.count("disconnect"); };
    set_link(server_a.url());
    std::atomic<CSioManager*> a{new CSioManager};
    set_link(server_b.url());
    std::atomic<CSioManager*> b{new CSioManager};
    Meeting meeting;
    std::atomic<bool> acting{true};
    // Type 2 comes through a, type 7 through b.
    std::atomic<int> deleted{0};
    MeetingObserver observer(meeting, acting, [&](int type) {
        delete (type == 2 ? b : a).exchange(nullptr);
        ++deleted;
    });
    vrMsgSetObserver(&observer);
    for (CSioManager* manager : {a.load(), b.load()}) {
        manager->SetSioParam(L"u", L"t", L"");
        manager->BindEvnet();
        manager->ConnSioServer();
    }
    ASSERT_TRUE(rig::eventually([&] { return log_count("socket.io connect success") == 2; })) << log_text();
    server_a.command(kPushOk);
    server_b.command(R"({"cmd":"push","args":["CAcSA2FiYw=="]})");
    if (!rig::eventually([&] { return deleted == 2; })) {
        // Both network threads wait for each other.
        ADD_FAILURE() << "the managers were not deleted";
        std::fflush(stdout);
        std::abort();
    }
    EXPECT_TRUE(rig::eventually([&] { return sessions(server_a) == 0 && sessions(server_b) == 0; }));
    auto received = observer.received();
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::pair<int, std::wstring>>{{2, L"ok"}, {7, L"abc"}}));
    vrMsgRemoveObserver(&observer);
}

// The host's log function may wait for the host's own lock, which another
// host thread holds while it calls the manager: the manager writes its
// lines with no lock of its own held, so both calls end.
TEST_F(Manager, LinesAreLoggedWithNoLockHeldThatAnotherHostCallNeeds)
{
    NodeRig server("sio", "{\"version\":2}");
    set_link(server.url());
    struct Case {
        const char* line;  // written by `call`, on the test's thread
        std::function<void(CSioManager&)> call;
        std::function<void(CSioManager&)> other;  // another host thread, holding the host's lock
    };
    const Case cases[] = {
        {"socket.io connecting to", [](CSioManager& m) { m.ConnSioServer(); },
         [](CSioManager& m) { m.ConnSioServer(); }},
        {"clear the event bindings and listeners by off_all", [](CSioManager& m) { m.CloseConn(); },
         [](CSioManager& m) { m.ConnSioServer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CSioManager manager;
        manager.SetSioParam(L"u", L"t", L"");
        manager.BindEvnet();
        if (std::string(c.line).find("off_all") != std::string::npos) {
            manager.ConnSioServer();
            ASSERT_TRUE(wait_logged("socket.io connect success"));
        }
        std::mutex host_lock;
        std::promise<void> entered;
        std::atomic<bool> seen{false};
        const std::string line = c.line;
        vr365SetLogSink([&](int level, const std::wstring& text) {
            record(level, text);
            if (narrow(text).find(line) == std::string::npos || seen.exchange(true)) return;
            entered.set_value();
            std::lock_guard<std::mutex> lock(host_lock);
        });
        std::promise<void> holding;
        std::thread other([&] {
            std::unique_lock<std::mutex> lock(host_lock);
            holding.set_value();
            entered.get_future().wait();
            c.other(manager);
        });
        holding.get_future().wait();
        auto call = std::async(std::launch::async, [&] { c.call(manager); });
        const bool ended = call.wait_for(20s) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the log line was written with a lock held that the other call needs";
        if (!ended) std::abort();  // both threads wait for each other for good
        other.join();
        vr365SetLogSink([this](int level, const std::wstring& text) { record(level, text); });
    }
}

TEST_F(Manager, PrivateModeSendsTheServerOfTheLatestLookup)
{
    NodeRig server("sio", "{\"version\":2}");
    NodeRig lookup("lookup", R"({"replies":[
        {"status":200,"body":"{\"serverList\":[{\"socketIp\":\"10.1.1.1\",\"socketPort\":9001}]}"},
        {"status":200,"body":"{\"serverList\":[{\"socketIp\":\"10.2.2.2\",\"socketPort\":9002},{\"socketIp\":\"10.3.3.3\",\"socketPort\":9003}]}"}]})");
    write_private_ini("zh-CN", "[linkurl]\nMODE=1\nSOCKETIO=" + server.url() + "\n");
    set_link("http://127.0.0.1:1");  // never used in private mode

    CSioManager manager;
    manager.SetSioParam(L"u", L"t", wide(lookup.url()));
    ASSERT_TRUE(manager.GetSocketIPAndPort());
    manager.BindEvnet();
    manager.ConnSioServer();
    Event connection;
    ASSERT_TRUE(server.wait_for("connection", &connection));
    EXPECT_EQ(query_keys(connection),
              (std::vector<std::string>{"EIO", "transport", "t", "clientType", "clientVersion", "language",
                                        "socketIp", "socketPort", "uid", "utoken", "uuid"}));
    EXPECT_EQ(query_value(connection, "socketIp"), "10.2.2.2");
    EXPECT_EQ(query_value(connection, "socketPort"), "9002");
    auto requests = lookup.events("lookup");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].str("method"), "POST");
    EXPECT_EQ(requests[0].str("url"), "/nimbo-socket-manager/v5/socket/get");
    EXPECT_EQ(requests[0].str("body"), "");
    manager.CloseConn();
}

TEST_F(Manager, FailedLookupsAreReportedAndTheConnectionStillMade)
{
    NodeRig server("sio", "{\"version\":2}");
    NodeRig lookup("lookup", R"({"replies":[
        {"status":200,"body":"{\"serverList\":[{\"socketIp\":\"10.1.1.1\",\"socketPort\":9001}]}"},
        {"status":200,"body":"{\"serverList\":[]}"},
        {"status":200,"body":"not json"},
        {"status":500,"body":""}]})");
    write_private_ini("zh-CN", "[linkurl]\nMODE=1\nSOCKETIO=" + server.url() + "\n");

    CSioManager manager;
    manager.SetSioParam(L"u", L"t", wide(lookup.url()));
    EXPECT_TRUE(manager.GetSocketIPAndPort());
    // An empty answer after a good one is no answer.
    EXPECT_FALSE(manager.GetSocketIPAndPort());
    EXPECT_EQ(log_level_of("get socket.io address empty"), 3);
    EXPECT_FALSE(manager.GetSocketIPAndPort());
    EXPECT_EQ(log_count("get socket.io address empty"), 2u);

    manager.BindEvnet();
    manager.ConnSioServer();  // the lookup answers 500
    EXPECT_EQ(log_level_of("GetSocketIoAddr failed. params:,  errorCode: 500, message:HTTP status 500"), 3)
        << log_text();
    Event connection;
    ASSERT_TRUE(server.wait_for("connection", &connection));
    EXPECT_EQ(query_value(connection, "socketIp"), "<absent>");
    EXPECT_EQ(query_value(connection, "socketPort"), "<absent>");
    manager.CloseConn();
}

struct ConfigCase {
    const char* name;
    const char* server_ini;      // beside the program, or null
    const char* private_region;  // folder of server_private.ini, or null
    const char* mode;            // MODE line, or null
    bool expect_private;
};

// Names the case in test listings.
void PrintTo(const ConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManagerConfig : public Manager, public testing::WithParamInterface<ConfigCase> {};

TEST_P(ManagerConfig, ChoosesTheService)
{
    const ConfigCase& c = GetParam();
    NodeRig public_server("sio", "{\"version\":2}");
    NodeRig private_server("sio", "{\"version\":2}");
    set_link(public_server.url());
    if (c.server_ini) write_server_ini(c.server_ini);
    if (c.private_region) {
        std::string ini = "[linkurl]\n";
        if (c.mode) ini += std::string(c.mode) + "\n";
        ini += "SOCKETIO=" + private_server.url() + "\n";
        write_private_ini(c.private_region, ini);
    }
    CSioManager manager;
    // The lookup of private mode finds nobody listening: still connected.
    manager.SetSioParam(L"u", L"t", L"http://127.0.0.1:1");
    manager.BindEvnet();
    manager.ConnSioServer();
    NodeRig& expected = c.expect_private ? private_server : public_server;
    NodeRig& other = c.expect_private ? public_server : private_server;
    ASSERT_TRUE(expected.wait_for("connection"));
    manager.CloseConn();
    EXPECT_EQ(other.count("connection"), 0u);
    EXPECT_EQ(log_count("GetSocketIoAddr failed"), c.expect_private ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ManagerConfig,
    testing::Values(ConfigCase{"no_private_file", nullptr, nullptr, nullptr, false},
                    ConfigCase{"mode_0", nullptr, "zh-CN", "MODE=0", false},
                    ConfigCase{"mode_missing", nullptr, "zh-CN", nullptr, false},
                    ConfigCase{"mode_1", nullptr, "zh-CN", "MODE=1", true},
                    ConfigCase{"region_without_key_is_zh_CN", "[VDN]\nOTHER=1\n", "zh-CN", "MODE=1", true},
                    ConfigCase{"region_from_server_ini", "[VDN]\nREGION=en-GB\n", "en-GB", "MODE=1", true},
                    ConfigCase{"private_file_of_another_region", "[VDN]\nREGION=en-GB\n", "zh-CN", "MODE=1",
                               false}),
    [](const auto& info) { return info.param.name; });

TEST_F(Manager, UnusableAddressesAreReportedNotThrown)
{
    struct Case {
        const char* link;
        const wchar_t* token;
        const char* log;
    };
    const Case cases[] = {
        {"", L"t", "socket.io address empty..."},
        {"ftp://push.example", L"t", "unsupported URI scheme"},
        {"not an address", L"t", "unsupported URI scheme"},
        {"http://127.0.0.1:1", L"", "socket.io address empty..."},
    };
    for (const auto& c : cases) {
        set_link(c.link);
        {
            std::lock_guard<std::mutex> lock(log_mutex);
            log.clear();
        }
        std::unique_ptr<CSioManager> manager;
        ASSERT_NO_THROW(manager = std::make_unique<CSioManager>()) << c.link;
        manager->SetSioParam(L"u", c.token, L"");
        manager->BindEvnet();
        manager->ConnSioServer();
        EXPECT_TRUE(logged(c.log)) << c.link;
        EXPECT_FALSE(logged("connecting")) << c.link;
        manager->CloseConn();
        manager->CloseConn();
    }

    // After CloseConn the manager neither connects nor looks servers up.
    NodeRig server("sio", "{\"version\":2}");
    set_link(server.url());
    CSioManager closed;
    closed.SetSioParam(L"u", L"t", L"");
    closed.BindEvnet();
    closed.CloseConn();
    closed.BindEvnet();
    closed.ConnSioServer();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server.count("connection"), 0u);

    CSioManager manager;
    manager.SetLogoutParam(3, L"signed in elsewhere");
    EXPECT_EQ(manager.GetLogouMsgType(), 3);
    EXPECT_STREQ(manager.GetLogouMsgTips(), L"signed in elsewhere");
    manager.ResetLogoutParam();
    EXPECT_EQ(manager.GetLogouMsgType(), 0);
    EXPECT_STREQ(manager.GetLogouMsgTips(), L"");
}

// After a 401 no attempt follows, though 30 are allowed: the first would
// come 5000 ms after the refusal.
TEST_F(Manager, RefusalWith401EndsTheAttempts)
{
    NodeRig refusing("status", "{\"status\":401}");
    set_link(refusing.url());
    CSioManager manager;
    manager.SetSioParam(L"u", L"t", L"");
    manager.BindEvnet();
    manager.ConnSioServer();
    ASSERT_TRUE(wait_logged("socket.io status_code is 401"));
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(refusing.count("attempt"), 1u);
    EXPECT_EQ(log_count("socket.io reconnected"), 1u);
    manager.CloseConn();
}
