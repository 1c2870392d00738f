// The socket.io client against real peers on loopback: the npm socket.io
// servers (v2, and v4 with EIO3 allowed), a raw WebSocket peer that sends
// what a well-behaved server never does, and HTTP peers that refuse the
// WebSocket handshake.
#include <gtest/gtest.h>
#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <set>

#include "rig.h"
#include "socketio/internal/sio_client_impl.h"
#include "socketio/sio_client.h"

using namespace std::chrono_literals;
using rig::Event;
using rig::NodeRig;

namespace {

// What the client's listeners saw.
struct Probe {
    std::mutex mutex;
    std::vector<std::string> opened;
    std::vector<std::string> sockets_closed;
    std::vector<sio::client::close_reason> closed;
    std::vector<std::pair<unsigned, unsigned>> reconnects;
    int fails = 0;

    void attach(sio::client& c)
    {
        c.set_socket_open_listener([this](const std::string& nsp) {
            std::lock_guard<std::mutex> lock(mutex);
            opened.push_back(nsp);
        });
        c.set_socket_close_listener([this](const std::string& nsp) {
            std::lock_guard<std::mutex> lock(mutex);
            sockets_closed.push_back(nsp);
        });
        c.set_close_listener([this](const sio::client::close_reason& r) {
            std::lock_guard<std::mutex> lock(mutex);
            closed.push_back(r);
        });
        c.set_reconnect_listener([this](unsigned attempt, unsigned delay) {
            std::lock_guard<std::mutex> lock(mutex);
            reconnects.emplace_back(attempt, delay);
        });
        c.set_fail_listener([this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++fails;
        });
    }
    template <typename F>
    auto with(F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }
    bool wait_socket_closed(std::chrono::milliseconds t = 20s)
    {
        return rig::eventually([&] { return with([&] { return !sockets_closed.empty(); }); }, t);
    }
    bool wait_open(const std::string& nsp, std::chrono::milliseconds t = 20s)
    {
        return rig::eventually(
            [&] { return with([&] { return std::count(opened.begin(), opened.end(), nsp) > 0; }); }, t);
    }
};

// Events a socket received, by name.
struct Inbox {
    std::mutex mutex;
    std::vector<std::pair<std::string, sio::message_list>> events;
    void bind(const sio::socket::ptr& s, const std::string& name, sio::message_list ack = {})
    {
        s->on(name, sio::socket::event_listener([this, ack](sio::event& ev) {
                  ev.put_ack_message(ack);
                  std::lock_guard<std::mutex> lock(mutex);
                  events.emplace_back(ev.get_name(), ev.get_messages());
              }));
    }
    bool wait(const std::string& name, sio::message_list* out = nullptr)
    {
        return rig::eventually([&] {
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& e : events) {
                if (e.first == name) {
                    if (out) *out = e.second;
                    return true;
                }
            }
            return false;
        });
    }
};

std::string query_string_of(const Event& e)
{
    std::string url = e.str("url");
    return url.substr(url.find('?') + 1);
}

#ifdef _WIN32
using native_socket = SOCKET;
void close_socket(native_socket fd)
{
    closesocket(fd);
}
#else
using native_socket = int;
void close_socket(native_socket fd)
{
    close(fd);
}
#endif

// A TCP socket bound to a free loopback port, listening when asked to.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening)
    {
#ifdef _WIN32
        static const bool started = [] {
            WSADATA data;
            return WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
        (void)started;
        int len = sizeof(sockaddr_in);
#else
        socklen_t len = sizeof(sockaddr_in);
#endif
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (listening) listen(m_fd, 8);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackSocket()
    {
        close_socket(m_fd);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    int port() const
    {
        return m_port;
    }

private:
    native_socket m_fd;
    int m_port = 0;
};

// A loopback port where nothing listens.
int free_port()
{
    return LoopbackSocket(false).port();
}

std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// A point on another thread that a test holds through one of the client's
// hooks: the first thread that reaches it while it is armed tells the test,
// and hold() keeps it there until the test lets it go.
class HeldPoint {
public:
    void arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
        m_reached = m_released = false;
    }
    // True for the one call that reaches the armed point.
    bool reach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed) return false;
        m_armed = false;
        m_reached = true;
        m_cv.notify_all();
        return true;
    }
    void hold()
    {
        if (!reach()) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, 20s, [&] { return m_released; });
    }
    bool wait_reached()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, 20s, [&] { return m_reached; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_armed = false;
    bool m_reached = false;
    bool m_released = false;
};

HeldPoint g_held;
// The listener whose call the listener hook holds.
std::string g_held_listener;

// Takes every hook off and lets a held thread go at the end of a test.
// Declared before a test's clients, it runs once their network threads,
// which read the hooks, have ended; a test sets the hooks read there
// before its client's thread starts.
struct Unhook {
    ~Unhook()
    {
        sio::connect_handover_hook = nullptr;
        sio::reconnect_due_hook = nullptr;
        sio::open_hook = nullptr;
        sio::open_sockets_hook = nullptr;
        sio::listener_hook = nullptr;
        sio::socket_send_hook = nullptr;
        g_held.release();
    }
};

const char* kHandshake = R"(0{"sid":"raw-sid","upgrades":[],"pingInterval":25000,"pingTimeout":60000})";

}  // namespace

class RealServer : public testing::TestWithParam<int> {};

TEST_P(RealServer, EventsAcksBinaryAndNamespaces)
{
    NodeRig server("sio", "{\"version\":" + std::to_string(GetParam()) + "}");
    Probe probe;
    Inbox inbox;
    sio::client c(server.url());
    probe.attach(c);
    auto main = c.socket();
    inbox.bind(main, "pushMessageReturn", {sio::string_message::create("thanks")});
    inbox.bind(main, "bin");

    c.connect({{"uid", "u 1"}, {"clientType", "pc&x=1"}});
    ASSERT_TRUE(probe.wait_open("/"));
    Event connection;
    ASSERT_TRUE(server.wait_for("connection", &connection));
    const std::string query = query_string_of(connection);
    EXPECT_EQ(query.rfind("EIO=3&transport=websocket&t=", 0), 0u) << query;
    EXPECT_NE(query.find("&clientType=pc%26x%3D1&uid=u%201"), std::string::npos) << query;
    EXPECT_STREQ((*connection.json)["query"]["clientType"].GetString(), "pc&x=1");
    EXPECT_FALSE(c.get_session_id().empty());

    // A pushed event reaches its handler; one that asks for an ack gets the
    // handler's list back.
    server.command(R"({"cmd":"push","args":["CAcSA2FiYw=="]})");
    sio::message_list args;
    ASSERT_TRUE(inbox.wait("pushMessageReturn", &args));
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0]->get_string(), "CAcSA2FiYw==");
    server.command(R"({"cmd":"push_ack","args":["x"]})");
    Event ack;
    ASSERT_TRUE(server.wait_for("ack", &ack));
    EXPECT_EQ(ack.line, R"({"event":"ack","args":["thanks"]})");

    // Binary attachments in both directions.
    server.command(R"({"cmd":"push_binary"})");
    ASSERT_TRUE(inbox.wait("bin", &args));
    ASSERT_EQ(args.size(), 2u);
    ASSERT_EQ(args[0]->get_flag(), sio::message::flag_binary);
    EXPECT_EQ(*args[0]->get_binary(), std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(*std::as_const(*args[1]).get_map().at("inner")->get_binary(), "xyz");

    std::mutex ack_mutex;
    std::vector<std::string> acks;
    auto obj = sio::object_message::create();
    obj->get_map()["blob"] = sio::binary_message::create(std::make_shared<std::string>("\x04zz"));
    main->emit("hello", {sio::int_message::create(5), obj}, [&](const sio::message_list& list) {
        std::lock_guard<std::mutex> lock(ack_mutex);
        for (const auto& m : list.items())
            acks.push_back(m->get_flag() == sio::message::flag_integer ? std::to_string(m->get_int())
                                                                       : m->get_string());
    });
    Event hello;
    ASSERT_TRUE(server.wait_for("hello", &hello));
    EXPECT_EQ(hello.line, R"({"event":"hello","nsp":"/","args":[5,{"blob":{"binary":"BHp6"}}]})");
    ASSERT_TRUE(rig::eventually([&] {
        std::lock_guard<std::mutex> lock(ack_mutex);
        return acks.size() == 2;
    }));
    EXPECT_EQ(acks, (std::vector<std::string>{"ack-for-hello", "42"}));

    // Another namespace: what is emitted before it connects waits for it.
    auto room = c.socket("room");
    room->emit("hello", {sio::string_message::create("first")});
    room->emit("hello", {sio::string_message::create("second")});
    ASSERT_TRUE(probe.wait_open("/room"));
    ASSERT_TRUE(server.wait_for(
        [](const Event& e) { return e.name() == "hello" && e.line.find("second") != std::string::npos; }));
    std::vector<Event> room_hellos;
    for (const auto& e : server.events("hello"))
        if (e.str("nsp") == "/room") room_hellos.push_back(e);
    ASSERT_EQ(room_hellos.size(), 2u);
    EXPECT_NE(room_hellos[0].line.find("first"), std::string::npos);

    c.close();
    ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return probe.closed.size() == 1; }); }));
    EXPECT_EQ(probe.with([&] { return probe.closed[0]; }), sio::client::close_reason_normal);
    EXPECT_TRUE(server.wait_for("disconnect"));
    c.sync_close();
    EXPECT_TRUE(probe.with([&] { return probe.reconnects.empty(); }));
    EXPECT_EQ(server.count("connection"), 1u);
}

TEST_P(RealServer, PongsKeepTheConnectionAndTheirAbsenceDropsIt)
{
    // Pings come often, but a peer is given two seconds before it is dropped:
    // a loaded test machine can hold up a process for longer than a short
    // timeout, and then the server drops a client that did nothing wrong.
    NodeRig server(
        "sio", "{\"version\":" + std::to_string(GetParam()) + ",\"pingInterval\":100,\"pingTimeout\":2000}");
    Probe probe;
    sio::client c(server.url());
    probe.attach(c);
    c.set_reconnect_delay(50);
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(probe.wait_open("/"));
    ASSERT_TRUE(rig::eventually([&] { return server.count("ping") >= 5; }));
    EXPECT_EQ(server.count("disconnect"), 0u);
    EXPECT_TRUE(probe.with([&] { return probe.reconnects.empty(); }));

    server.command(R"({"cmd":"drop_pongs"})");
    ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return !probe.reconnects.empty(); }); }));
    EXPECT_EQ(probe.with([&] { return probe.reconnects[0]; }), (std::pair<unsigned, unsigned>{0, 50}));
    ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 2; }));
    ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return probe.opened.size() == 2; }); }));
}

// The text frame of a binary packet and its attachments go out together:
// the packets of two threads (here on two namespaces) never interleave,
// and every event reaches the server whole.
TEST_P(RealServer, BinaryEmitsFromTwoThreadsArriveWhole)
{
    NodeRig server("sio", "{\"version\":" + std::to_string(GetParam()) + "}");
    Probe probe;
    sio::client c(server.url());
    probe.attach(c);
    const sio::socket::ptr sockets[] = {c.socket(), c.socket("/room")};
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(probe.wait_open("/"));
    ASSERT_TRUE(probe.wait_open("/room"));
    constexpr int kEmits = 300;
    auto content = [](int thread, int i) { return "t" + std::to_string(thread) + "-" + std::to_string(i); };
    auto emit_all = [&](int thread) {
        for (int i = 0; i < kEmits; ++i)
            sockets[thread]->emit(
                "hello", {sio::int_message::create(thread), sio::int_message::create(i),
                          sio::binary_message::create(std::make_shared<std::string>(content(thread, i)))});
    };
    std::thread first(emit_all, 0);
    std::thread second(emit_all, 1);
    first.join();
    second.join();
    ASSERT_TRUE(rig::eventually([&] { return server.count("hello") == 2 * kEmits; }))
        << server.count("hello") << " arrived";
    std::set<std::pair<int, int>> seen;
    for (const auto& e : server.events("hello")) {
        const auto& args = (*e.json)["args"];
        ASSERT_EQ(args.Size(), 3u) << e.line;
        const int thread = args[0].GetInt(), i = args[1].GetInt();
        EXPECT_EQ(e.str("nsp"), thread == 0 ? "/" : "/room") << e.line;
        EXPECT_EQ(args[2]["binary"].GetString(), base64(content(thread, i))) << e.line;
        seen.emplace(thread, i);
    }
    EXPECT_EQ(seen.size(), 2u * kEmits);
    EXPECT_EQ(server.count("disconnect"), 0u);
    EXPECT_TRUE(probe.with([&] { return probe.reconnects.empty(); }));
    c.sync_close();
}

INSTANTIATE_TEST_SUITE_P(SocketIo, RealServer, testing::Values(2, 4),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

TEST(Connection, ConnectWhileOpenChangesNothing)
{
    NodeRig server("sio", "{\"version\":2}");
    Probe probe;
    sio::client c(server.url());
    probe.attach(c);
    c.connect(std::map<std::string, std::string>{{"a", "1"}});
    c.connect(std::map<std::string, std::string>{{"a", "2"}});
    ASSERT_TRUE(probe.wait_open("/"));
    c.connect(std::map<std::string, std::string>{{"a", "3"}});
    c.sync_close();
    // The server's report may come after the client saw the namespace open.
    ASSERT_TRUE(server.wait_for("connection"));
    ASSERT_EQ(server.count("connection"), 1u);
    EXPECT_NE(server.events("connection")[0].line.find("&a=1"), std::string::npos);
    EXPECT_EQ(probe.with([&] { return probe.closed; }),
              std::vector<sio::client::close_reason>{sio::client::close_reason_normal});
}

// A user's close ends against a peer that has stopped answering, once
// websocketpp gives up on the peer's part of the close or of the opening.
TEST(Connection, CloseEndsAgainstAPeerThatStoppedAnswering)
{
    struct Case {
        const char* name;
        std::function<void(sio::client&)> open;  // until the peer answers nothing more
    };
    std::unique_ptr<NodeRig> peer;
    const Case cases[] = {
        // Open, then the peer reads nothing more: the close frame goes unanswered.
        {"open connection",
         [&](sio::client& c) {
             peer = std::make_unique<NodeRig>("raw", std::string("{\"script\":[{\"text\":") +
                                                         rig::json_quote(kHandshake) +
                                                         "},{\"text\":\"40\"},{\"pause\":true}]}");
             c.connect(peer->url(), {});
             ASSERT_TRUE(peer->wait_for("paused"));
         }},
        // A listener whose connections nobody accepts: the upgrade goes unanswered.
        {"connection being made",
         [&](sio::client& c) {
             peer.reset();
             // The system completes the connection; nobody reads the upgrade.
             static LoopbackSocket listener(true);
             c.connect("http://127.0.0.1:" + std::to_string(listener.port()), {});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sio::client c;
        k.open(c);
        std::atomic<bool> closed{false};
        std::thread closing([&] {
            c.sync_close();
            closed = true;
        });
        const bool ended = rig::eventually([&] { return closed.load(); });
        EXPECT_TRUE(ended) << "the close waits for the peer";
        if (!ended) std::abort();  // the network thread never ends
        closing.join();
    }
}

struct BrokenHandshake {
    const char* name;
    std::string script;
    int close_code;
};

// Names the case in test listings.
void PrintTo(const BrokenHandshake& c, std::ostream* os)
{
    *os << c.name;
}

class RawPeerHandshake : public testing::TestWithParam<BrokenHandshake> {};

// The connection ends and, being a loss, is tried again; the WebSocket did
// open, so the count of attempts starts anew each time.
TEST_P(RawPeerHandshake, EndsTheConnectionAndReconnects)
{
    NodeRig peer("raw", "{\"script\":" + GetParam().script + "}");
    Probe probe;
    sio::client c(peer.url());
    probe.attach(c);
    c.set_reconnect_delay(20);
    c.set_reconnect_attempts(1);
    c.connect(std::map<std::string, std::string>{});
    Event closed;
    ASSERT_TRUE(peer.wait_for("close", &closed));
    EXPECT_EQ((*closed.json)["code"].GetInt(), GetParam().close_code) << closed.line;
    ASSERT_TRUE(rig::eventually([&] { return peer.count("connection") >= 3; }));
    c.sync_close();
    for (const auto& r : probe.with([&] { return probe.reconnects; }))
        EXPECT_EQ(r, (std::pair<unsigned, unsigned>{0, 20}));
    EXPECT_GE(probe.with([&] { return probe.reconnects.size(); }), 2u);
    EXPECT_EQ(probe.with([&] { return probe.fails; }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Raw, RawPeerHandshake,
    testing::Values(BrokenHandshake{"no_sid", R"([{"text":"0{\"pingInterval\":100}"}])", 1008},
                    BrokenHandshake{"not_json", R"([{"text":"0hello"}])", 1008},
                    BrokenHandshake{"array", R"([{"text":"0[1,2]"}])", 1008},
                    BrokenHandshake{"close_packet",
                                    std::string(R"([{"text":)") + rig::json_quote(kHandshake) +
                                        R"(},{"text":"40"},{"text":"1"}])",
                                    1001}),
    [](const auto& info) { return info.param.name; });

TEST(RawPeer, MalformedInputNeverDropsTheConnection)
{
    const std::string script = std::string("[{\"text\":") + rig::json_quote(kHandshake) + R"(},{"text":"40"},
        {"text":"49[1]"},{"text":"42abc["},{"text":"4299999999999[1]"},{"binary":"BHp6"},{"text":"42[5,\"x\"]"},
        {"text":"42{\"a\":1}"},{"text":"4"},{"text":""},{"text":"7junk"},{"text":"42[\"e\",[[[[1]]]]"},
        {"text":"43"},{"text":"44\"denied\""},{"text":"42[\"e\",18446744073709551615]"},
        {"text":"452-[\"bin\",{\"_placeholder\":true,\"num\":1},{\"_placeholder\":true,\"num\":0}]"},
        {"binary":"BAEC"},{"binary":"BAME"},
        {"text":"427[\"unbound\",1]"},{"text":"42[\"e\",\"last\"]"}])";
    NodeRig peer("raw", "{\"script\":" + script + "}");
    Probe probe;
    Inbox inbox;
    sio::client c(peer.url());
    probe.attach(c);
    auto s = c.socket();
    inbox.bind(s, "bin");
    inbox.bind(s, "e");
    std::atomic<int> errors{0};
    s->on_error([&](const sio::message::ptr& m) { errors += m && m->get_string() == "denied"; });
    c.connect(std::map<std::string, std::string>{});

    sio::message_list args;
    ASSERT_TRUE(inbox.wait("bin", &args));
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(*args[0]->get_binary(), "\x03\x04");
    EXPECT_EQ(*args[1]->get_binary(), "\x01\x02");
    ASSERT_TRUE(rig::eventually([&] {
        std::lock_guard<std::mutex> lock(inbox.mutex);
        for (const auto& e : inbox.events)
            if (e.first == "e" && e.second.size() == 1 && e.second[0] && e.second[0]->get_string() == "last")
                return true;
        return false;
    }));
    // An event that asks for an ack gets one, bound or not.
    EXPECT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == "437[]"; }));
    EXPECT_EQ(errors.load(), 1);
    c.sync_close();
    EXPECT_EQ(peer.count("connection"), 1u);
    EXPECT_TRUE(probe.with([&] { return probe.reconnects.empty(); }));
}

TEST(RawPeer, EmitsWaitForTheDefaultNamespaceAndGoOutInOrder)
{
    NodeRig peer("raw", std::string("{\"script\":[{\"text\":") + rig::json_quote(kHandshake) +
                            "},{\"delay\":300},{\"text\":\"40\"}]}");
    sio::client c(peer.url());
    auto s = c.socket();
    s->emit("one");
    c.connect(std::map<std::string, std::string>{});
    s->emit("two", {sio::int_message::create(2)});
    ASSERT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == R"(42["two",2])"; }));
    std::vector<std::string> texts;
    for (const auto& e : peer.events("recv")) texts.push_back(e.str("text"));
    EXPECT_EQ(texts, (std::vector<std::string>{R"(42["one"])", R"(42["two",2])"}));
}

// Two emits waiting for acknowledgements get ids of their own; each ack
// reaches the listener of its id once, whatever the order of the answers.
TEST(RawPeer, AcknowledgementsGoToTheirOwnEmits)
{
    NodeRig peer("raw", std::string("{\"script\":[{\"text\":") + rig::json_quote(kHandshake) +
                            "},{\"text\":\"40\"}]}");
    sio::client c(peer.url());
    auto s = c.socket();
    std::mutex mutex;
    std::vector<std::string> first, second;
    auto record = [&](std::vector<std::string>& into) {
        return [&](const sio::message_list& ack) {
            std::lock_guard<std::mutex> lock(mutex);
            into.push_back(ack.size() ? ack[0]->get_string() : "");
        };
    };
    c.connect(std::map<std::string, std::string>{});
    s->emit("a", {}, record(first));
    s->emit("b", {}, record(second));
    // "42<id>[...]": the id is the digits after the packet type.
    auto id_of = [&](const char* name) {
        Event e;
        const std::string tail = std::string("[\"") + name + "\"]";
        EXPECT_TRUE(peer.wait_for(
            [&](const Event& ev) {
                const std::string t = ev.str("text");
                return t.size() > tail.size() + 2 &&
                       t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
            },
            &e));
        const std::string t = e.str("text");
        return t.substr(2, t.size() - 2 - tail.size());
    };
    const std::string id_a = id_of("a");
    const std::string id_b = id_of("b");
    ASSERT_FALSE(id_a.empty());
    ASSERT_FALSE(id_b.empty());
    EXPECT_NE(id_a, id_b);
    for (const auto& [id, text] : {std::pair{id_b, "to b"}, {id_a, "to a"}, {id_a, "again"}})
        peer.command(R"({"cmd":"send","text":)" + rig::json_quote("43" + id + "[\"" + text + "\"]") + "}");
    ASSERT_TRUE(rig::eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !first.empty() && !second.empty();
    }));
    c.sync_close();
    EXPECT_EQ(first, std::vector<std::string>{"to a"});
    EXPECT_EQ(second, std::vector<std::string>{"to b"});
}

// A namespace whose connect packet never comes closes itself after its
// deadline and leaves the client's table; the connection stays.
TEST(RawPeer, NamespaceWithoutAnswerClosesItself)
{
    NodeRig peer("raw", std::string("{\"script\":[{\"text\":") + rig::json_quote(kHandshake) +
                            "},{\"text\":\"40\"}]}");
    sio::client c(peer.url());
    Probe probe;
    probe.attach(c);
    auto room = c.socket("/room");
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == "40/room"; }));
    ASSERT_TRUE(probe.wait_socket_closed(40s));
    EXPECT_EQ(probe.with([&] { return probe.sockets_closed; }), std::vector<std::string>{"/room"});
    EXPECT_NE(c.socket("/room"), room);
    EXPECT_EQ(peer.count("close"), 0u);
    c.sync_close();
}

// Closing a connected namespace sends its disconnect packet; a server that
// never answers does not keep the socket: it goes after its deadline.
TEST(RawPeer, ClosedNamespaceGoesWithoutTheServersAnswer)
{
    NodeRig peer("raw", std::string("{\"script\":[{\"text\":") + rig::json_quote(kHandshake) +
                            "},{\"text\":\"40\"},{\"delay\":200},{\"text\":\"40/room,\"}]}");
    sio::client c(peer.url());
    Probe probe;
    probe.attach(c);
    auto room = c.socket("/room");
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(probe.wait_open("/room"));
    room->close();
    ASSERT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == "41/room"; }));
    ASSERT_TRUE(probe.wait_socket_closed());
    EXPECT_EQ(probe.with([&] { return probe.sockets_closed; }), std::vector<std::string>{"/room"});
    EXPECT_NE(c.socket("/room"), room);
    EXPECT_EQ(peer.count("close"), 0u);
    c.sync_close();
}

// The first delay and the maximum follow each other: a delay above the
// maximum raises it, a maximum below the delay lowers it.
TEST(Reconnection, DelayAndMaximumFollowEachOther)
{
    struct Case {
        const char* name;
        std::function<void(sio::client&)> set;
        unsigned first_delay;
    };
    const Case cases[] = {
        {"delay above the maximum", [](sio::client& c) { c.set_reconnect_delay(30000); }, 30000},
        {"maximum below the delay", [](sio::client& c) { c.set_reconnect_delay_max(1000); }, 1000},
        {"delay, then a lower maximum",
         [](sio::client& c) {
             c.set_reconnect_delay(30000);
             c.set_reconnect_delay_max(2000);
         },
         2000},
    };
    for (const auto& k : cases) {
        Probe probe;
        sio::client c("http://127.0.0.1:" + std::to_string(free_port()));
        probe.attach(c);
        k.set(c);
        c.connect(std::map<std::string, std::string>{});
        ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return !probe.reconnects.empty(); }); }))
            << k.name;
        EXPECT_EQ(probe.with([&] { return probe.reconnects[0]; }),
                  (std::pair<unsigned, unsigned>{0, k.first_delay}))
            << k.name;
        c.sync_close();
    }
}

TEST(Reconnection, StopsAfterTheAllowedAttemptsThenFails)
{
    Probe probe;
    sio::client c("http://127.0.0.1:" + std::to_string(free_port()));
    probe.attach(c);
    c.set_reconnect_attempts(3);
    c.set_reconnect_delay(20);
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return probe.fails == 1; }); }));
    EXPECT_EQ(probe.with([&] { return probe.reconnects; }),
              (std::vector<std::pair<unsigned, unsigned>>{{0, 20}, {1, 30}, {2, 45}}));
    EXPECT_EQ(c.get_http_status(), 0);
    c.sync_close();
    EXPECT_EQ(probe.with([&] { return probe.fails; }), 1);
}

TEST(Reconnection, KeepsTheStatusOfARefusedHandshake)
{
    for (int status : {401, 500}) {
        NodeRig peer("status", "{\"status\":" + std::to_string(status) + "}");
        Probe probe;
        sio::client c(peer.url());
        probe.attach(c);
        c.set_reconnect_attempts(2);
        c.set_reconnect_delay(10);
        c.connect(std::map<std::string, std::string>{});
        ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return probe.fails == 1; }); })) << status;
        EXPECT_EQ(c.get_http_status(), status);
        // The peer reports each attempt on its own pipe: wait for the last.
        rig::eventually([&] { return peer.count("attempt") >= 3u; });
        EXPECT_EQ(peer.count("attempt"), 3u) << status;
    }
}

// The listener may close the client when it is told of a reconnection:
// then no attempt follows.
TEST(Reconnection, CloseFromTheReconnectListenerEndsTheAttempts)
{
    NodeRig peer("status", "{\"status\":401}");
    sio::client c(peer.url());
    std::atomic<int> reconnects{0};
    c.set_reconnect_delay(10);
    c.set_reconnect_listener([&](unsigned, unsigned) {
        ++reconnects;
        if (c.get_http_status() == 401) c.close();
    });
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(peer.wait_for("attempt"));
    ASSERT_TRUE(rig::eventually([&] { return reconnects.load() == 1; }));
    c.sync_close();
    EXPECT_EQ(peer.count("attempt"), 1u);
    EXPECT_EQ(reconnects.load(), 1);
}

// A client that waits to reconnect ends at once: its pending reconnection
// is not waited for.
TEST(Reconnection, DestroyingAWaitingClientReturnsAtOnce)
{
    Probe probe;
    auto c = std::make_unique<sio::client>("http://127.0.0.1:" + std::to_string(free_port()));
    probe.attach(*c);
    c->set_reconnect_delay(60000);
    c->connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return !probe.reconnects.empty(); }); }));
    std::atomic<bool> gone{false};
    std::thread destroy([&] {
        c.reset();
        gone = true;
    });
    // Well before the reconnection would be due.
    EXPECT_TRUE(rig::eventually([&] { return gone.load(); }));
    destroy.join();
}

// connect takes over a client whose reconnection is pending in one step: a
// reconnection that falls due meanwhile does not start, so connect never
// waits for a live connection.
TEST(Reconnection, ConnectWhileAReconnectionFallsDueTakesTheClientOver)
{
    NodeRig server("sio", "{\"version\":2}");
    Probe probe;
    sio::client c(server.url());
    probe.attach(c);
    std::atomic<int> attempts{0};
    c.set_reconnecting_listener([&] { ++attempts; });
    c.set_reconnect_delay(100);
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(server.wait_for("connection"));
    struct Unhook {
        ~Unhook() { sio::connect_handover_hook = nullptr; }
    } unhook;
    for (size_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const size_t scheduled = probe.with([&] { return probe.reconnects.size(); });
        server.command(R"({"cmd":"drop"})");
        ASSERT_TRUE(
            rig::eventually([&] { return probe.with([&] { return probe.reconnects.size(); }) > scheduled; }));
        // The reconnection falls due while connect holds the client.
        sio::connect_handover_hook = [] { std::this_thread::sleep_for(500ms); };
        auto connecting =
            std::async(std::launch::async, [&] { c.connect(std::map<std::string, std::string>{}); });
        if (connecting.wait_for(20s) != std::future_status::ready) {
            c.close();  // ends the live connection it waits for
            connecting.wait();
            FAIL() << "connect waited for a live connection";
        }
        sio::connect_handover_hook = nullptr;
        ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == round + 1; }));
        ASSERT_TRUE(probe.wait_open("/"));
    }
    EXPECT_EQ(attempts.load(), 0);
    c.sync_close();
}

namespace {
// Connects `c` with a short reconnection delay, has the server drop the
// connection once it is open, and waits until the network thread reaches
// the armed point on the way to the reconnection.
testing::AssertionResult drop_to_the_held_point(sio::client& c, Probe& probe, NodeRig& server)
{
    c.set_reconnect_delay(10);
    c.connect(std::map<std::string, std::string>{});
    if (!probe.wait_open("/")) return testing::AssertionFailure() << "the client did not open";
    g_held.arm();
    server.command(R"({"cmd":"drop"})");
    if (!g_held.wait_reached()) return testing::AssertionFailure() << "the armed point was not reached";
    return testing::AssertionSuccess();
}
}  // namespace

// A reconnection falls due while a host call takes the client: the call
// keeps it. connect opens its own connection, a close is carried out, and
// no call waits for a connection the timer would have opened.
TEST(Reconnection, AHostCallWhenAReconnectionFallsDueKeepsTheClient)
{
    using Client = std::unique_ptr<sio::client>;
    struct Case {
        const char* name;
        std::function<void(Client&)> call;
        // Ends a call that waits for a live connection; none for the destructor.
        std::function<void(Client&)> rescue;
        std::function<void(NodeRig&, Client&, Probe&)> check;
    };
    const Case cases[] = {
        {"connect", [](Client& c) { c->connect(std::map<std::string, std::string>{}); },
         [](Client& c) { c->close(); },
         [](NodeRig& server, Client& c, Probe& probe) {
             ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 2; }));
             ASSERT_TRUE(rig::eventually([&] {
                 return probe.with(
                            [&] { return std::count(probe.opened.begin(), probe.opened.end(), "/"); }) == 2;
             }));
             EXPECT_TRUE(c->opened());
             c->sync_close();
         }},
        {"sync_close", [](Client& c) { c->sync_close(); }, [](Client& c) { c->close(); },
         [](NodeRig& server, Client& c, Probe& probe) {
             // The network thread has ended: no connection follows.
             EXPECT_FALSE(c->opened());
             EXPECT_EQ(server.count("connection"), 1u);
             EXPECT_EQ(probe.with([&] { return probe.opened.size(); }), 1u);
         }},
        {"destructor", [](Client& c) { c.reset(); }, nullptr,
         [](NodeRig& server, Client&, Probe& probe) {
             EXPECT_EQ(server.count("connection"), 1u);
             EXPECT_EQ(probe.with([&] { return probe.opened.size(); }), 1u);
         }},
    };
    // Set before any network thread starts, taken off after the last has
    // ended; only the armed point holds.
    Unhook unhook;
    sio::reconnect_due_hook = [](const std::atomic<sio::con_state>& state) {
        // The timer's handler waits until the host's call has changed the
        // state.
        if (g_held.reach()) rig::eventually([&] { return state.load() != sio::con_closed; });
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NodeRig server("sio", "{\"version\":2}");
        Probe probe;
        Client c = std::make_unique<sio::client>(server.url());
        probe.attach(*c);
        ASSERT_TRUE(drop_to_the_held_point(*c, probe, server));
        auto calling = std::async(std::launch::async, [&] { k.call(c); });
        if (calling.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the call waits for the connection the reconnection opened";
            if (!k.rescue) std::abort();  // a client in its destructor cannot be closed
            k.rescue(c);
            calling.wait();
            continue;
        }
        k.check(server, c, probe);
    }
}

namespace {
// The state of the client whose reconnection fell due last, for the
// listener hook (set and read on that client's network thread).
std::atomic<const std::atomic<sio::con_state>*> g_due_state{nullptr};
}  // namespace

// A host call that lands as a reconnection starts (the timer has taken the
// client to opening and is calling the reconnecting listener) is carried
// out: no WebSocket is started, so the server sees no session after the
// call, and a connect() afterwards opens the client again.
TEST(Reconnection, ACloseLandingAsAReconnectionStartsOpensNoSession)
{
    using Client = std::unique_ptr<sio::client>;
    struct Case {
        const char* name;
        std::function<void(Client&)> call;
        // Whether the test waits for the network thread with sync_close
        // after the call; the client is reused when it still exists.
        bool then_sync_close;
    };
    const Case cases[] = {
        {"close", [](Client& c) { c->close(); }, true},
        {"sync_close", [](Client& c) { c->sync_close(); }, false},
        {"destructor", [](Client& c) { c.reset(); }, false},
    };
    // Set before any network thread starts, taken off after the last has
    // ended; only the armed point holds.
    Unhook unhook;
    sio::reconnect_due_hook = [](const std::atomic<sio::con_state>& state) { g_due_state = &state; };
    sio::listener_hook = [](const char* listener) {
        // The network thread waits in the reconnecting listener's call
        // until the host's call has stored closing.
        if (std::string(listener) == "reconnecting" && g_held.reach())
            rig::eventually([] { return g_due_state.load()->load() != sio::con_opening; });
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NodeRig server("sio", "{\"version\":2}");
        size_t syncs = 0;
        auto synced = [&] {
            server.command(R"({"cmd":"sync"})");
            ++syncs;
            return rig::eventually([&] {
                size_t done = 0;
                for (const auto& e : server.events("done")) done += e.str("cmd") == "sync";
                return done == syncs;
            });
        };
        Probe probe;
        std::atomic<int> reconnecting{0};
        Client c = std::make_unique<sio::client>(server.url());
        probe.attach(*c);
        c->set_reconnecting_listener([&] { ++reconnecting; });
        ASSERT_TRUE(drop_to_the_held_point(*c, probe, server));
        auto calling = std::async(std::launch::async, [&] { k.call(c); });
        ASSERT_EQ(calling.wait_for(20s), std::future_status::ready) << "the call did not return";
        if (k.then_sync_close) c->sync_close();
        // The network thread has ended, and with it every attempt. The
        // peer prints a WebSocket's upgrade before it answers it: once the
        // line of a sync command sent now is in, so is every upgrade line.
        ASSERT_TRUE(synced());
        EXPECT_EQ(server.count("upgrade"), 1u) << "the server saw a session opened after the close";
        EXPECT_EQ(server.count("connection"), 1u);
        EXPECT_EQ(reconnecting.load(), 1);
        if (!c) continue;
        EXPECT_FALSE(c->opened());
        c->connect(std::map<std::string, std::string>{});
        EXPECT_TRUE(rig::eventually([&] {
            return probe.with([&] { return std::count(probe.opened.begin(), probe.opened.end(), "/"); }) == 2;
        })) << "the connect after the close did not open the client";
        EXPECT_TRUE(c->opened());
        ASSERT_TRUE(synced());
        EXPECT_EQ(server.count("upgrade"), 2u);
        c->sync_close();
    }
}

// A close() that lands while the WebSocket opens is carried out, and a
// connect() right after it opens the client again.
TEST(Connection, CloseWhileTheConnectionOpensIsCarriedOut)
{
    NodeRig server("sio", "{\"version\":2}");
    Probe probe;
    Unhook unhook;
    sio::client c(server.url());
    probe.attach(c);
    std::atomic<bool> connecting_again{false}, connected_again{false};
    std::mutex mutex;
    std::vector<bool> opens;  // for each open: whether the second connect had begun
    // The open listener holds the network thread (and a close after it)
    // until the second connect has returned.
    c.set_open_listener([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            opens.push_back(connecting_again.load());
        }
        rig::eventually([&] { return connected_again.load(); });
    });
    g_held.arm();
    sio::open_hook = [] { g_held.hold(); };
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(g_held.wait_reached());
    c.close();
    g_held.release();
    // The close has ended the opening connection, or the connection opened.
    ASSERT_TRUE(rig::eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !opens.empty() || probe.with([&] { return !probe.closed.empty(); });
    }));
    connecting_again = true;
    c.connect(std::map<std::string, std::string>{});
    connected_again = true;
    EXPECT_TRUE(probe.wait_open("/")) << "the connect after the close was lost";
    EXPECT_TRUE(c.opened());
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(opens, std::vector<bool>{true}) << "the connection opened over the close";
    }
    EXPECT_EQ(probe.with([&] { return probe.closed; }),
              std::vector<sio::client::close_reason>{sio::client::close_reason_normal});
    c.sync_close();
}

// A socket made on a host thread while the connection opens connects its
// namespace once.
TEST(RawPeer, ASocketMadeWhileTheConnectionOpensConnectsOnce)
{
    NodeRig peer("raw", std::string("{\"script\":[{\"text\":") + rig::json_quote(kHandshake) +
                            "},{\"text\":\"40\"}]}");
    Unhook unhook;
    Probe probe;
    sio::client c(peer.url());
    probe.attach(c);
    auto main = c.socket();
    g_held.arm();
    sio::open_sockets_hook = [] { g_held.hold(); };
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(g_held.wait_reached());
    auto room = c.socket("/room");
    g_held.release();
    // Every connect of the namespace was sent by the open handler or by a
    // job posted while it was held. An emit on the connected default
    // namespace is posted after both, and the network thread sends in
    // that order: once it is in, every connect is.
    ASSERT_TRUE(probe.wait_open("/"));
    main->emit("after");
    ASSERT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == R"(42["after"])"; }));
    size_t connects = 0;
    for (const auto& e : peer.events("recv")) connects += e.str("text") == "40/room";
    EXPECT_EQ(connects, 1u);
    c.sync_close();
}

// An emit that finds its namespace not yet connected just as the namespace
// connects is sent, after what waited before it.
TEST(RawPeer, AnEmitMeetingTheNamespacesConnectIsSentInOrder)
{
    NodeRig peer("raw", std::string("{\"script\":[{\"text\":") + rig::json_quote(kHandshake) +
                            "},{\"text\":\"40\"}]}");
    Probe probe;
    Unhook unhook;
    sio::socket_send_hook = [] { g_held.hold(); };
    sio::client c(peer.url());
    probe.attach(c);
    auto room = c.socket("/room");
    room->emit("early");
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == "40/room"; }));
    g_held.arm();
    auto emitting = std::async(std::launch::async, [&] { room->emit("late"); });
    ASSERT_TRUE(g_held.wait_reached());
    peer.command(R"({"cmd":"send","text":"40/room,"})");
    // The listener is told once what waited has gone out.
    ASSERT_TRUE(probe.wait_open("/room"));
    g_held.release();
    emitting.wait();
    EXPECT_TRUE(peer.wait_for([](const Event& e) { return e.str("text") == R"(42/room,["late"])"; }))
        << "the emit was left in the queue";
    std::vector<std::string> texts;
    for (const auto& e : peer.events("recv"))
        if (e.str("text").rfind("42/room,", 0) == 0) texts.push_back(e.str("text"));
    EXPECT_EQ(texts, (std::vector<std::string>{R"(42/room,["early"])", R"(42/room,["late"])"}));
    c.sync_close();
}

class Tls : public testing::Test {
protected:
#ifndef _WIN32
    // The trust store the client uses natively: the test CA only. Under
    // Wine the test driver has added the CA to the system's trusted roots.
    void SetUp() override
    {
        setenv("SSL_CERT_FILE", certs.file("ca.pem").c_str(), 1);
        unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override
    {
        unsetenv("SSL_CERT_FILE");
    }
#endif
    rig::Certs certs;
};

// The server name goes out for a host name only: an IP literal sends none.
TEST_F(Tls, ConnectsToATrustedServer)
{
    struct Case {
        const char* host;
        const char* servername;
        int version;
    };
    for (const Case& k :
         {Case{"localhost", "localhost", 2}, Case{"127.0.0.1", "", 2}, Case{"localhost", "localhost", 4}}) {
        NodeRig server("sio", "{\"version\":" + std::to_string(k.version) +
                                  ",\"tls\":" + certs.tls_options("server") + "}");
        Probe probe;
        Inbox inbox;
        sio::client c(server.url("https", k.host));
        probe.attach(c);
        inbox.bind(c.socket(), "pushMessageReturn");
        c.connect(std::map<std::string, std::string>{{"utoken", "t"}});
        ASSERT_TRUE(probe.wait_open("/")) << k.host;
        Event tls;
        ASSERT_TRUE(server.wait_for("tls_connection", &tls)) << k.host;
        EXPECT_EQ(tls.str("servername"), k.servername) << tls.line;
        EXPECT_EQ(tls.str("protocol"), "TLSv1.3");
        server.command(R"({"cmd":"push","args":["over tls"]})");
        EXPECT_TRUE(inbox.wait("pushMessageReturn")) << k.host;
        c.sync_close();
    }
}

struct RefusedPeer {
    const char* name;
    const char* leaf;
    const char* extra;
    const char* host;
};

// Names the case in test listings.
void PrintTo(const RefusedPeer& c, std::ostream* os)
{
    *os << c.name;
}

class TlsRefused : public Tls, public testing::WithParamInterface<RefusedPeer> {};

TEST_P(TlsRefused, FailsTheConnection)
{
    const RefusedPeer& p = GetParam();
    NodeRig server("sio", "{\"version\":2,\"tls\":" + certs.tls_options(p.leaf, p.extra) + "}");
    Probe probe;
    sio::client c(server.url("https", p.host));
    probe.attach(c);
    c.set_reconnect_attempts(0);
    c.connect(std::map<std::string, std::string>{});
    ASSERT_TRUE(rig::eventually([&] { return probe.with([&] { return probe.fails == 1; }); }));
    EXPECT_TRUE(probe.with([&] { return probe.opened.empty(); }));
    EXPECT_EQ(server.count("connection"), 0u);
    EXPECT_EQ(c.get_http_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, TlsRefused,
    testing::Values(RefusedPeer{"untrusted_ca", "untrusted", "", "localhost"},
                    RefusedPeer{"wrong_host_name", "wronghost", "", "localhost"},
                    RefusedPeer{"ip_not_in_certificate", "wronghost", "", "127.0.0.1"},
                    RefusedPeer{
                        "tls_1_1_only", "server",
                        R"(,"minVersion":"TLSv1","maxVersion":"TLSv1.1","ciphers":"DEFAULT@SECLEVEL=0")",
                        "localhost"}),
    [](const auto& info) { return info.param.name; });

// What the listeners of one client saw, by name.
struct Sightings {
    std::mutex mutex;
    std::map<std::string, int> seen;

    void add(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++seen[what];
    }
    std::map<std::string, int> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    void listen_to(sio::client& c)
    {
        c.set_open_listener([this] { add("open"); });
        c.set_fail_listener([this] { add("fail"); });
        c.set_reconnecting_listener([this] { add("reconnecting"); });
        c.set_reconnect_listener([this](unsigned, unsigned) { add("reconnect"); });
        c.set_close_listener([this](const sio::client::close_reason&) { add("close"); });
        c.set_socket_open_listener([this](const std::string& nsp) { add("socket open " + nsp); });
        c.set_socket_close_listener([this](const std::string& nsp) { add("socket close " + nsp); });
    }
};

// What one life of a client showed: the server's reports and the
// sightings once the first ack was in and at the end.
struct Life {
    Event connection;
    Event ack;
    std::map<std::string, int> at_ack;
    std::map<std::string, int> at_end;
};

struct OperationCase {
    const char* name;
    std::function<std::unique_ptr<sio::client>()> make;
    // Sets, binds and clears what the case is about, before the connection.
    std::function<void(sio::client&, Sightings&)> prepare;
    std::function<void(sio::client&, const std::string& url)> connect;
    std::function<void(const Life&)> check;
};

// Names the case in test listings.
void PrintTo(const OperationCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string dead_address()
{
    return "http://127.0.0.1:" + std::to_string(free_port());
}

std::unique_ptr<sio::client> client_of_nowhere()
{
    return std::make_unique<sio::client>(dead_address());
}

void connect_with_query(sio::client& c, const std::string& url)
{
    c.connect(url, std::map<std::string, std::string>{});
}

const std::map<std::string, int> kEveryListener = {{"open", 2},  {"reconnect", 1}, {"reconnecting", 1},
                                                   {"close", 1}, {"fail", 1},      {"socket open /", 2}};

// The counts of the names in `expected`, as `seen` has them.
std::map<std::string, int> counts_of(const std::map<std::string, int>& seen,
                                     const std::map<std::string, int>& expected)
{
    std::map<std::string, int> out;
    for (const auto& [name, count] : expected) {
        (void)count;
        auto it = seen.find(name);
        out[name] = it == seen.end() ? 0 : it->second;
    }
    return out;
}

class Operations : public testing::TestWithParam<OperationCase> {};

// The operations the connection manager does not use, each seen in one
// life of a client against the socket.io server: connect, an event that
// asks for an ack, a namespace the server refuses, a drop by the server
// and the reconnection, the close, and a last attempt that its peer refuses.
TEST_P(Operations, DoWhatTheySay)
{
    const OperationCase& k = GetParam();
    NodeRig server("sio", "{\"version\":2}");
    Sightings sightings;
    std::unique_ptr<sio::client> c = k.make();
    c->set_reconnect_delay(20);
    c->socket("/locked");
    k.prepare(*c, sightings);
    k.connect(*c, server.url());

    Life life;
    ASSERT_TRUE(server.wait_for("connection", &life.connection));
    ASSERT_TRUE(server.wait_for("refused"));
    // Packets arrive in order: when the ack is back, the refusal and the
    // event have reached their listeners.
    server.command(R"({"cmd":"push_ack","args":["p1"]})");
    ASSERT_TRUE(server.wait_for("ack", &life.ack));
    life.at_ack = sightings.snapshot();

    server.command(R"({"cmd":"drop"})");
    ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 2; }));
    server.command(R"({"cmd":"push_ack","args":["p2"]})");
    ASSERT_TRUE(rig::eventually([&] { return server.count("ack") == 2; }));
    c->sync_close();
    // The last attempt is made before the close: a close that came before
    // the WebSocket started would start none. Once the refusal's status is
    // in, the attempt has failed and calls its fail listener whatever comes
    // after; the network thread has ended when sync_close returns.
    NodeRig refusing("status", "{\"status\":401}");
    c->set_reconnect_attempts(0);
    c->connect(refusing.url(), {});
    ASSERT_TRUE(rig::eventually([&] { return c->get_http_status() == 401; }));
    c->sync_close();
    life.at_end = sightings.snapshot();
    k.check(life);
}

INSTANTIATE_TEST_SUITE_P(
    Client, Operations,
    testing::Values(
        OperationCase{"every_listener", client_of_nowhere,
                      [](sio::client& c, Sightings& s) { s.listen_to(c); }, connect_with_query,
                      [](const Life& life) {
                          EXPECT_EQ(counts_of(life.at_end, kEveryListener), kEveryListener);
                          EXPECT_GE(life.at_end.count("socket close /"), 1u);
                      }},
        OperationCase{"connection_listeners_cleared", client_of_nowhere,
                      [](sio::client& c, Sightings& s) {
                          s.listen_to(c);
                          c.clear_con_listeners();
                      },
                      connect_with_query,
                      [](const Life& life) {
                          const std::map<std::string, int> expected = {
                              {"open", 0},  {"reconnect", 0}, {"reconnecting", 0},
                              {"close", 0}, {"fail", 0},      {"socket open /", 2}};
                          EXPECT_EQ(counts_of(life.at_end, expected), expected);
                      }},
        OperationCase{"socket_listeners_cleared", client_of_nowhere,
                      [](sio::client& c, Sightings& s) {
                          s.listen_to(c);
                          c.clear_socket_listeners();
                      },
                      connect_with_query,
                      [](const Life& life) {
                          std::map<std::string, int> expected = kEveryListener;
                          expected["socket open /"] = 0;
                          expected["socket close /"] = 0;
                          expected["socket close /locked"] = 0;
                          EXPECT_EQ(counts_of(life.at_end, expected), expected);
                      }},
        OperationCase{"default_constructor_and_an_address_at_connect",
                      [] { return std::make_unique<sio::client>(); },
                      [](sio::client& c, Sightings& s) { s.listen_to(c); },
                      [](sio::client& c, const std::string& url) { c.connect(url); },
                      [](const Life& life) {
                          EXPECT_EQ(counts_of(life.at_end, kEveryListener), kEveryListener);
                          std::vector<std::string> keys;
                          for (const auto& m : (*life.connection.json)["query"].GetObject())
                              keys.push_back(m.name.GetString());
                          std::sort(keys.begin(), keys.end());
                          EXPECT_EQ(keys, (std::vector<std::string>{"EIO", "t", "transport"}));
                      }},
        OperationCase{"address_and_query_at_connect", client_of_nowhere, [](sio::client&, Sightings&) {},
                      [](sio::client& c, const std::string& url) {
                          c.connect(url, std::map<std::string, std::string>{{"uid", "u 7"}});
                      },
                      [](const Life& life) {
                          const auto& query = (*life.connection.json)["query"];
                          ASSERT_TRUE(query.HasMember("uid")) << life.connection.line;
                          EXPECT_STREQ(query["uid"].GetString(), "u 7");
                      }},
        OperationCase{"headers_at_connect", client_of_nowhere, [](sio::client&, Sightings&) {},
                      [](sio::client& c, const std::string& url) {
                          c.connect(url, {{"uid", "7"}}, {{"X-Vr-Probe", "on"}});
                      },
                      [](const Life& life) {
                          const auto& json = *life.connection.json;
                          ASSERT_TRUE(json["query"].HasMember("uid")) << life.connection.line;
                          EXPECT_STREQ(json["query"]["uid"].GetString(), "7");
                          ASSERT_TRUE(json["headers"].HasMember("x-vr-probe")) << life.connection.line;
                          EXPECT_STREQ(json["headers"]["x-vr-probe"].GetString(), "on");
                      }},
        OperationCase{
            "handler_of_the_auxiliary_form", client_of_nowhere,
            [](sio::client& c, Sightings&) {
                c.socket()->on(
                    "pushMessageReturn",
                    sio::socket::event_listener_aux([](const std::string& name, const sio::message::ptr& m,
                                                       bool need_ack, sio::message_list& ack) {
                        ack.push(sio::string_message::create(name + ":" + (m ? m->get_string() : "-") + ":" +
                                                             (need_ack ? "wants an ack" : "no ack")));
                    }));
            },
            connect_with_query,
            [](const Life& life) {
                EXPECT_EQ(life.ack.line, R"({"event":"ack","args":["pushMessageReturn:p1:wants an ack"]})");
            }},
        OperationCase{"handler_taken_off", client_of_nowhere,
                      [](sio::client& c, Sightings& s) {
                          c.socket()->on("pushMessageReturn",
                                         sio::socket::event_listener([&s](sio::event& ev) {
                                             s.add("handler");
                                             ev.put_ack_message({sio::string_message::create("bound")});
                                         }));
                          c.socket()->off("pushMessageReturn");
                      },
                      connect_with_query,
                      [](const Life& life) {
                          EXPECT_EQ(life.ack.line, R"({"event":"ack","args":[]})");
                          EXPECT_EQ(life.at_ack.count("handler"), 0u);
                      }},
        OperationCase{"error_listener", client_of_nowhere,
                      [](sio::client& c, Sightings& s) {
                          c.socket("/locked")->on_error([&s](const sio::message::ptr& m) {
                              s.add("error " + (m ? m->get_string() : std::string("-")));
                          });
                      },
                      connect_with_query,
                      [](const Life& life) {
                          EXPECT_EQ(counts_of(life.at_ack, {{"error denied", 1}}),
                                    (std::map<std::string, int>{{"error denied", 1}}));
                      }},
        OperationCase{"error_listener_taken_off", client_of_nowhere,
                      [](sio::client& c, Sightings& s) {
                          c.socket("/locked")->on_error([&s](const sio::message::ptr&) { s.add("error"); });
                          c.socket("/locked")->off_error();
                      },
                      connect_with_query,
                      [](const Life& life) { EXPECT_EQ(life.at_end.count("error"), 0u); }}),
    [](const auto& info) { return info.param.name; });

// A listener set or cleared on a host thread while the network thread has
// taken it for a call: that call runs the listener it took, and no later
// call runs a cleared or replaced one. Counted over one life: the open,
// a drop and the reconnection, the close.
TEST(Listeners, SetOrClearedWhileTheNetworkThreadCallsThem)
{
    struct Case {
        const char* name;
        const char* held;  // the listener taken when the host's call lands
        std::function<void(sio::client&, Sightings&)> change;
        std::map<std::string, int> expected;
    };
    const Case cases[] = {
        {"clear_con_listeners",
         "open",
         [](sio::client& c, Sightings&) { c.clear_con_listeners(); },
         {{"open", 1},
          {"reconnect", 0},
          {"reconnecting", 0},
          {"close", 0},
          {"fail", 0},
          {"socket open /", 2},
          {"socket close /", 1}}},
        {"clear_socket_listeners",
         "socket_open",
         [](sio::client& c, Sightings&) { c.clear_socket_listeners(); },
         {{"open", 2},
          {"reconnect", 1},
          {"reconnecting", 1},
          {"close", 1},
          {"socket open /", 1},
          {"socket close /", 0}}},
        {"set_open_listener",
         "open",
         [](sio::client& c, Sightings& s) { c.set_open_listener([&s] { s.add("new open"); }); },
         {{"open", 1}, {"new open", 1}, {"socket open /", 2}}},
    };
    Unhook unhook;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NodeRig server("sio", "{\"version\":2}");
        Sightings sightings;
        sio::client c(server.url());
        sightings.listen_to(c);
        c.set_reconnect_delay(10);
        c.socket();
        g_held_listener = k.held;
        g_held.arm();
        sio::listener_hook = [](const char* listener) {
            if (g_held_listener == listener) g_held.hold();
        };
        c.connect(std::map<std::string, std::string>{});
        ASSERT_TRUE(g_held.wait_reached());
        k.change(c, sightings);
        g_held.release();
        // Packets arrive in order: when an ack is back, the listeners of
        // what came before it have run.
        server.command(R"({"cmd":"push_ack","args":["p1"]})");
        ASSERT_TRUE(server.wait_for("ack"));
        server.command(R"({"cmd":"drop"})");
        ASSERT_TRUE(rig::eventually([&] { return server.count("connection") == 2; }));
        server.command(R"({"cmd":"push_ack","args":["p2"]})");
        ASSERT_TRUE(rig::eventually([&] { return server.count("ack") == 2; }));
        c.sync_close();
        sio::listener_hook = nullptr;
        EXPECT_EQ(counts_of(sightings.snapshot(), k.expected), k.expected);
    }
}

// A listener replaced while the network thread keeps calling it: each new
// one is called from the next call on, and the setter and the calls do not
// race (ThreadSanitizer watches this one).
TEST(Listeners, ReplacedWhileTheNetworkThreadKeepsCallingThem)
{
    sio::client c(dead_address());
    c.set_reconnect_delay(1);
    c.set_reconnect_delay_max(1);
    std::atomic<int> latest{-1};
    c.connect(std::map<std::string, std::string>{});
    for (int i = 0; i < 50; ++i) {
        c.set_reconnect_listener([&latest, i](unsigned, unsigned) { latest = i; });
        ASSERT_TRUE(rig::eventually([&] { return latest.load() == i; })) << i;
    }
    c.clear_con_listeners();
    c.sync_close();
}
