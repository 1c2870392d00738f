// The client end of one socket.io connection (Engine.IO 3 over one
// WebSocket). Built as C++17: websocketpp 0.8.2 does not compile as C++20.
//
// Connection states (m_con_state):
//
//   closed --connect--> opening --WebSocket open--> opened
//     ^                    |                           |
//     |                on_fail                     on_close
//     |                    v                           v
//     +<-- timeout_reconnect (opening again) <-- closed, with a reconnection
//                                                timer while attempts remain
//   any --close/sync_close--> closing --WebSocket end--> closed (no retry)
//
// A closing client with no WebSocket (closed between attempts, or before
// connect_impl started one) stays closing: its loop ends for lack of work,
// and a later connect takes it over by joining the ended thread.
//
// Threads: connect, close, sync_close, socket, the setters and the getters
// run on the host's threads. Everything else runs on the network thread
// that connect starts: the endpoint's handlers (on_open, on_close, on_fail,
// on_message), the packet callback (on_decode), the timers' handlers (ping,
// timeout_pong, timeout_reconnect), connect_impl, send_impl, close_impl,
// and through them every listener and socket callback. The one exception
// is the destructor's last step: when the network thread has ended before
// it took the destructor's job, the destroying thread closes the sockets
// that remain, which calls the socket close listener there.
//
// What the two sides share, and how each step holds against the other:
// - The state is one atomic. Every step that depends on what it was is one
//   compare-and-swap or exchange: connect takes closed to opening, the
//   reconnection timer takes closed to opening (else a host's connect,
//   close or destruction has the client, and the timer does nothing),
//   on_open takes opening to opened (else the user's close, which stored
//   closing, is carried out), on_close and on_fail exchange it for closed.
//   close and the destructor store closing unconditionally. connect_impl
//   tests it once more right before it starts the WebSocket: a close that
//   landed since connect or the timer took the client (while the
//   reconnecting listener ran, say) starts nothing, and the server sees no
//   session after it. A close after that test finds the WebSocket on its
//   way, and on_open closes it.
// - The sockets' table is guarded by m_socket_mutex. on_open's step to
//   opened and its copy of the table are one step under it, and so are
//   socket()'s test of opened() and its insertion: every namespace is
//   connected once per connection, by the walk over the copy or by the
//   socket itself.
// - The listeners are guarded by m_listener_mutex: a host thread sets or
//   clears them under it; the network thread copies one under it and calls
//   the copy after it, never with the lock held. A call that took its copy
//   before a clear_* may still run after the clear_* has returned; no call
//   takes a cleared listener afterwards.
// - A packet is encoded on the sending thread and its frames (the text and
//   the attachments) go out in one job on the network thread, so that the
//   frames of two threads' packets never interleave.
#include "sio_client_impl.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
#endif

#include "sio_packet.h"

#define RAPIDJSON_HAS_STDSTRING 1

namespace sio {

void (*connect_handover_hook)() = nullptr;
void (*reconnect_due_hook)(const std::atomic<con_state>&) = nullptr;
void (*open_hook)() = nullptr;
void (*open_sockets_hook)() = nullptr;
void (*listener_hook)(const char*) = nullptr;

unsigned reconnect_delay(unsigned made, unsigned delay, unsigned delay_max)
{
    unsigned n = made < 32 ? made : 32;
    double d = static_cast<double>(delay) * std::pow(1.5, static_cast<double>(n));
    double capped = d < static_cast<double>(delay_max) ? d : static_cast<double>(delay_max);
    return static_cast<unsigned>(capped);
}

std::string encode_query(const std::map<std::string, std::string>& query)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto& [key, value] : query) {
        out += '&';
        out += key;
        out += '=';
        for (unsigned char c : value) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    }
    return out;
}

std::string make_connect_address(const std::string& base_url, const std::string& query_text,
                                 long long unix_seconds)
{
    websocketpp::uri uri(base_url);
    if (!uri.get_valid()) throw std::runtime_error("unsupported URI scheme");
    std::ostringstream ss;
    ss << (uri.get_secure() ? "wss://" : "ws://");
    const std::string& host = uri.get_host();
    if (host.find(':') != std::string::npos)
        ss << '[' << host << ']';
    else
        ss << host;
    ss << ':' << uri.get_port() << "/socket.io/?EIO=3&transport=websocket&t=" << unix_seconds << query_text;
    return ss.str();
}

namespace {

using std::placeholders::_1;
using std::placeholders::_2;

// The client's failures that have no listener go to standard error, one
// line each.
void report(const std::string& text)
{
    std::cerr << text << std::endl;
}

// The access log of the endpoint. Its connect line names the requested
// resource, whose query carries the user's token and ids: the query never
// reaches the log, only the path before it.
template <typename concurrency, typename names>
class access_log : public websocketpp::log::basic<concurrency, names> {
public:
    using base = websocketpp::log::basic<concurrency, names>;
    using base::base;
    using level = websocketpp::log::level;

    void write(level channel, const std::string& text) { base::write(channel, without_queries(text)); }
    void write(level channel, const char* text) { base::write(channel, without_queries(text)); }

    static std::string without_queries(const std::string& text)
    {
        std::string out;
        out.reserve(text.size());
        bool in_query = false;
        for (char c : text) {
            if (c == '?') {
                in_query = true;
                out += "?...";
            } else if (in_query && (c == ' ' || c == '\t' || c == '\n' || c == '"')) {
                in_query = false;
            }
            if (!in_query) out += c;
        }
        return out;
    }
};

// The endpoint configurations: websocketpp's, with the access log above.
template <typename Base, typename Socket>
struct endpoint_config : Base {
    using type = endpoint_config;
    using alog_type = access_log<typename Base::concurrency_type, websocketpp::log::alevel>;
    struct transport_config : Base::transport_config {
        using alog_type = typename type::alog_type;
        using socket_type = Socket;
    };
    using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
};
using plain_config =
    endpoint_config<websocketpp::config::asio_client, websocketpp::transport::asio::basic_socket::endpoint>;
using tls_config =
    endpoint_config<websocketpp::config::asio_tls_client, websocketpp::transport::asio::tls_socket::endpoint>;

template <typename Config>
class client_impl final : public client_impl_base {
public:
    using endpoint_type = websocketpp::client<Config>;
    using message_ptr = typename Config::message_type::ptr;
    using connection_ptr = typename endpoint_type::connection_ptr;

    // One WebSocket message of a packet.
    struct frame {
        packet::buffer_ptr payload;
        websocketpp::frame::opcode::value opcode;
    };

    explicit client_impl(const std::string& uri) : m_base_url(uri)
    {
        // websocketpp finds the byte order on its first 64-bit conversion and
        // keeps it in a static that it writes unguarded: done once here,
        // before any client's network thread runs, two clients closing at
        // once do not both write it.
        static const bool byte_order_known = (websocketpp::lib::net::_htonll(0), true);
        (void)byte_order_known;
        m_client.clear_access_channels(websocketpp::log::alevel::all);
        m_client.set_access_channels(websocketpp::log::alevel::connect |
                                     websocketpp::log::alevel::disconnect | websocketpp::log::alevel::app);
        m_client.get_alog().set_ostream(&std::clog);
        m_client.get_elog().set_ostream(&std::clog);
        m_client.init_asio(&m_io);

        m_client.set_open_handler(std::bind(&client_impl::on_open, this, _1));
        m_client.set_close_handler(std::bind(&client_impl::on_close, this, _1));
        m_client.set_fail_handler(std::bind(&client_impl::on_fail, this, _1));
        m_client.set_message_handler(std::bind(&client_impl::on_message, this, _1, _2));
        m_packet_mgr.set_decode_callback(std::bind(&client_impl::on_decode, this, _1));
        init_tls();
    }

    ~client_impl() override
    {
        // The sockets are closed on the network thread while it runs, so that
        // their timers are never touched from two threads.
        m_con_state = con_closing;
        if (m_network_thread) {
            asio::post(m_client.get_io_service(), [this] {
                for_each_socket([](sio::socket& s) { socket_access::on_close(s); });
                // A pending reconnection would keep the loop, and this
                // destructor, until it fires.
                stop_timers();
                // A client closed before (its user's close, then its end)
                // has nothing left to close: no error for it.
                if (!m_con.expired()) close_impl(websocketpp::close::status::normal, "End by user");
            });
            m_network_thread->join();
            m_network_thread.reset();
        }
        // Whatever the loop did not run (it may have ended before the post).
        for_each_socket([](sio::socket& s) { socket_access::on_close(s); });
        stop_timers();
    }

    void set_open_listener(const client::con_listener& l) override { replace(m_open_listener, l); }
    void set_fail_listener(const client::con_listener& l) override { replace(m_fail_listener, l); }
    void set_reconnect_listener(const client::reconnect_listener& l) override
    {
        replace(m_reconnect_listener, l);
    }
    void set_reconnecting_listener(const client::con_listener& l) override
    {
        replace(m_reconnecting_listener, l);
    }
    void set_close_listener(const client::close_listener& l) override { replace(m_close_listener, l); }
    void set_socket_open_listener(const client::socket_listener& l) override
    {
        replace(m_socket_open_listener, l);
    }
    void set_socket_close_listener(const client::socket_listener& l) override
    {
        replace(m_socket_close_listener, l);
    }

    void clear_con_listeners() override
    {
        // Released once the lock is: a listener's captures may hold what
        // calls back into this client.
        client::con_listener open, fail, reconnecting;
        client::reconnect_listener reconnect;
        client::close_listener close;
        std::lock_guard<std::mutex> lock(m_listener_mutex);
        open.swap(m_open_listener);
        close.swap(m_close_listener);
        fail.swap(m_fail_listener);
        reconnect.swap(m_reconnect_listener);
        reconnecting.swap(m_reconnecting_listener);
    }

    void clear_socket_listeners() override
    {
        client::socket_listener opened, closed;
        std::lock_guard<std::mutex> lock(m_listener_mutex);
        opened.swap(m_socket_open_listener);
        closed.swap(m_socket_close_listener);
    }

    void connect(const std::string& uri, const std::map<std::string, std::string>& query,
                 const std::map<std::string, std::string>& headers) override
    {
        if (m_network_thread) {
            // The connection is taken over in one step: a closed client
            // becomes opening before the previous thread is waited for, so
            // a reconnection that falls due meanwhile does not start and
            // the wait never meets a live connection. A closing one ends
            // on its own and starts no reconnection.
            con_state state = m_con_state.load();
            while (state == con_closed && !m_con_state.compare_exchange_weak(state, con_opening)) {
            }
            if (state == con_opening || state == con_opened) return;
            if (connect_handover_hook) connect_handover_hook();
            // A pending reconnection would keep the loop alive until it fires.
            asio::post(m_client.get_io_service(), [this] { stop_timers(); });
            m_network_thread->join();
            m_network_thread.reset();
        }
        stop_timers();
        m_con_state = con_opening;
        m_reconn_made = 0;
        if (!uri.empty()) m_base_url = uri;
        m_query_string = encode_query(query);
        m_http_headers = headers;
        reset_states();
        m_client.reset();
        asio::post(m_client.get_io_service(),
                   std::bind(&client_impl::connect_impl, this, m_base_url, m_query_string));
        m_network_thread = std::make_unique<std::thread>([this] {
            m_client.run();
            m_client.reset();
            m_client.get_alog().write(websocketpp::log::alevel::devel, "run loop end");
        });
    }

    sio::socket::ptr socket(const std::string& nsp) override
    {
        std::string name = nsp.empty() ? std::string("/") : nsp;
        if (name[0] != '/') name.insert(name.begin(), '/');
        std::lock_guard<std::mutex> lock(m_socket_mutex);
        auto it = m_sockets.find(name);
        if (it != m_sockets.end()) return it->second;
        sio::socket::ptr s = socket_access::create(this, name);
        m_sockets.emplace(name, s);
        return s;
    }

    void close() override
    {
        m_con_state = con_closing;
        for_each_socket([](sio::socket& s) { s.close(); });
        asio::dispatch(m_client.get_io_service(),
                       [this] { close_impl(websocketpp::close::status::normal, "End by user"); });
    }

    void sync_close() override
    {
        close();
        if (m_network_thread) {
            m_network_thread->join();
            m_network_thread.reset();
        }
    }

    bool opened() const override { return m_con_state == con_opened; }
    int get_http_status() const override { return m_http_status; }

    std::string get_session_id() const override
    {
        std::lock_guard<std::mutex> lock(m_sid_mutex);
        return m_sid;
    }

    void set_reconnect_attempts(unsigned attempts) override { m_reconn_attempts = attempts; }

    void set_reconnect_delay(unsigned millis) override
    {
        m_reconn_delay = millis;
        if (m_reconn_delay_max < millis) m_reconn_delay_max = millis;
    }

    void set_reconnect_delay_max(unsigned millis) override
    {
        m_reconn_delay_max = millis;
        if (m_reconn_delay > millis) m_reconn_delay = millis;
    }

    // The frames of one packet (its text and its attachments) go out in one
    // job on the network thread, so that no other packet lands between a
    // header and its attachments.
    void send(packet& p) override
    {
        auto frames = std::make_shared<std::vector<frame>>();
        m_packet_mgr.encode(p, [&frames](bool binary, const packet::buffer_ptr& payload) {
            frames->push_back(
                {payload, binary ? websocketpp::frame::opcode::binary : websocketpp::frame::opcode::text});
        });
        asio::dispatch(m_client.get_io_service(), [this, frames] { send_impl(*frames); });
    }

    void remove_socket(const std::string& nsp) override
    {
        std::lock_guard<std::mutex> lock(m_socket_mutex);
        m_sockets.erase(nsp);
    }

    asio::io_context& get_io_context() override { return m_client.get_io_service(); }

    void on_socket_closed(const std::string& nsp) override
    {
        call(m_socket_close_listener, "socket_close", nsp);
    }

    void on_socket_opened(const std::string& nsp) override
    {
        call(m_socket_open_listener, "socket_open", nsp);
    }

private:
    // A host thread's setter against the network thread's calls: the
    // listener is swapped under the lock; the one it replaces is released
    // after the lock.
    template <typename Listener>
    void replace(Listener& member, Listener listener)
    {
        std::lock_guard<std::mutex> lock(m_listener_mutex);
        member.swap(listener);
    }

    // Takes a copy of the listener under the lock and calls the copy after
    // it: a setter or clear_* may run meanwhile on a host thread, and no
    // listener is ever called with the lock held. Once a setter or clear_*
    // has returned, no call takes the listener it replaced.
    template <typename Listener, typename... Args>
    void call(const Listener& member, const char* name, const Args&... args)
    {
        Listener taken;
        {
            std::lock_guard<std::mutex> lock(m_listener_mutex);
            taken = member;
        }
        if (!taken) return;
        if (listener_hook) listener_hook(name);
        taken(args...);
    }

    template <typename F>
    void for_each_socket(F f)
    {
        std::map<std::string, sio::socket::ptr> copy;
        {
            std::lock_guard<std::mutex> lock(m_socket_mutex);
            copy = m_sockets;
        }
        for (auto& entry : copy) f(*entry.second);
    }

    void reset_states()
    {
        {
            std::lock_guard<std::mutex> lock(m_sid_mutex);
            m_sid.clear();
        }
        m_packet_mgr.reset();
    }

    // The one stop of every timer: a cancelled wait runs its handler with
    // an error, which then does nothing.
    void stop_timers()
    {
        m_ping_timer.cancel();
        m_pong_timer.cancel();
        m_pong_due = false;
        m_reconn_timer.cancel();
    }

    // An attempt that could not even start: no retry follows. The reason
    // goes to the access log unless it has been reported already (empty).
    void fail_attempt(const std::string& reason)
    {
        if (!reason.empty())
            m_client.get_alog().write(websocketpp::log::alevel::app, "Get Connection Error: " + reason);
        m_con_state = con_closed;
        call(m_fail_listener, "fail");
    }

    void connect_impl(const std::string& uri, const std::string& query)
    {
        std::string address;
        try {
            address = make_connect_address(uri, query, static_cast<long long>(std::time(nullptr)));
        } catch (const std::exception& e) {
            return fail_attempt(e.what());
        }
        websocketpp::lib::error_code ec;
        connection_ptr con = m_client.get_connection(address, ec);
        if (ec) return fail_attempt(ec.message());
        for (const auto& [name, value] : m_http_headers) con->replace_header(name, value);
        if (!prepare_connection(con)) return fail_attempt(std::string());
        // One test against a host's close (or destruction) since connect or
        // the reconnection timer took the client: a client no longer
        // opening is closing, and no WebSocket is started for it. It stays
        // closing and the loop ends for lack of work, as after a close
        // between attempts.
        if (m_con_state != con_opening) return;
        m_client.connect(con);
    }

    void on_open(websocketpp::connection_hdl hdl)
    {
        m_con = hdl;
        if (open_hook) open_hook();
        // One step against the host: a close() stored closing before it,
        // or the client becomes opened and close() comes after. The copy
        // of the sockets is taken in the same step under the lock that
        // socket() makes a socket under: a socket made before it is
        // connected below, one made after it sees opened and connects its
        // own namespace. Each namespace is connected once.
        bool opened = false;
        std::map<std::string, sio::socket::ptr> sockets;
        {
            std::lock_guard<std::mutex> lock(m_socket_mutex);
            con_state expected = con_opening;
            opened = m_con_state.compare_exchange_strong(expected, con_opened);
            if (opened) sockets = m_sockets;
        }
        if (!opened) {
            // Closed by the user while the connection was being made.
            close_impl(websocketpp::close::status::normal, "End by user");
            return;
        }
        m_reconn_made = 0;
        if (open_sockets_hook) open_sockets_hook();
        for (auto& entry : sockets) socket_access::on_open(*entry.second);
        socket("");
        call(m_open_listener, "open");
    }

    void on_close(websocketpp::connection_hdl hdl)
    {
        con_state previous = m_con_state.exchange(con_closed);
        websocketpp::close::status::value code = websocketpp::close::status::normal;
        websocketpp::lib::error_code ec;
        connection_ptr con = m_client.get_con_from_hdl(hdl, ec);
        if (!ec && con) {
            code = con->get_local_close_code();
            release_socket(con);
        }
        m_con.reset();
        stop_timers();
        for_each_socket([](sio::socket& s) { socket_access::on_disconnect(s); });
        if (previous == con_closing) {
            // No namespace can be answered any more: sockets that wait for
            // the server's disconnect end now rather than at their deadline.
            for_each_socket([](sio::socket& s) { socket_access::on_close(s); });
        }

        client::close_reason reason = client::close_reason_normal;
        if (code != websocketpp::close::status::normal && previous != con_closing) {
            if (m_reconn_made < m_reconn_attempts) {
                schedule_reconnect();
                return;
            }
            reason = client::close_reason_drop;
        }
        call(m_close_listener, "close", reason);
    }

    void on_fail(websocketpp::connection_hdl hdl)
    {
        m_con.reset();
        con_state previous = m_con_state.exchange(con_closed);
        int status = 0;
        websocketpp::lib::error_code ec;
        connection_ptr con = m_client.get_con_from_hdl(hdl, ec);
        if (!ec && con) {
            status = static_cast<int>(con->get_response_code());
            release_socket(con);
        }
        m_http_status = status;
        for_each_socket([](sio::socket& s) { socket_access::on_disconnect(s); });
        // A close requested while connecting ends the attempts here.
        if (previous != con_closing && m_reconn_made < m_reconn_attempts) {
            schedule_reconnect();
            return;
        }
        call(m_fail_listener, "fail");
    }

    // A connection that ended without its peer's end (a close or an open
    // handshake that timed out) may still have a read waiting on its
    // socket. Windows does not end that read when the socket is shut down,
    // only when the peer closes, which a peer that stopped answering never
    // does: the read would keep the network thread for good. The socket is
    // closed instead, which ends the read.
    static void release_socket(connection_ptr const& con)
    {
        if (!con->get_ec()) return;
        std::error_code ignored;
        con->get_raw_socket().close(ignored);
    }

    void schedule_reconnect()
    {
        unsigned delay = reconnect_delay(m_reconn_made, m_reconn_delay, m_reconn_delay_max);
        call(m_reconnect_listener, "reconnect", m_reconn_made, delay);
        // The listener may have closed the client: no attempt is due then.
        if (m_con_state != con_closed) return;
        m_reconn_timer.expires_after(std::chrono::milliseconds(delay));
        m_reconn_timer.async_wait(std::bind(&client_impl::timeout_reconnect, this, _1));
    }

    void timeout_reconnect(const std::error_code& ec)
    {
        if (ec) return;
        if (reconnect_due_hook) reconnect_due_hook(m_con_state);
        // One step against a host's connect (closed to opening), close or
        // destruction (closing): a client they have taken stays theirs.
        con_state expected = con_closed;
        if (!m_con_state.compare_exchange_strong(expected, con_opening)) return;
        ++m_reconn_made;
        reset_states();
        call(m_reconnecting_listener, "reconnecting");
        asio::dispatch(m_client.get_io_service(),
                       std::bind(&client_impl::connect_impl, this, m_base_url, m_query_string));
    }

    void on_message(websocketpp::connection_hdl, message_ptr msg)
    {
        if (m_pong_due) arm_pong_deadline();
        m_packet_mgr.put_payload(msg->get_payload());
    }

    void on_decode(const packet& p)
    {
        switch (p.get_frame()) {
            case packet::frame_open:
                on_handshake(p.get_message());
                break;
            case packet::frame_close:
                // 1006 may not be sent on the wire; the end still counts as a loss.
                close_impl(websocketpp::close::status::going_away, "End by server");
                break;
            case packet::frame_pong:
                on_pong();
                break;
            case packet::frame_message: {
                sio::socket::ptr s;
                {
                    std::lock_guard<std::mutex> lock(m_socket_mutex);
                    auto it = m_sockets.find(p.get_nsp());
                    if (it != m_sockets.end()) s = it->second;
                }
                if (s) socket_access::on_message_packet(*s, p);
                break;
            }
            default:
                break;
        }
    }

    void on_handshake(const message::ptr& msg)
    {
        if (msg && msg->get_flag() == message::flag_object) {
            const auto& map = std::as_const(*msg).get_map();
            auto sid = map.find("sid");
            if (sid != map.end() && sid->second) {
                {
                    std::lock_guard<std::mutex> lock(m_sid_mutex);
                    m_sid = sid->second->get_string();
                }
                auto interval = map.find("pingInterval");
                m_ping_interval = interval != map.end() && interval->second &&
                                          interval->second->get_flag() == message::flag_integer
                                      ? static_cast<uint32_t>(interval->second->get_int())
                                      : 25000;
                auto timeout = map.find("pingTimeout");
                m_ping_timeout = timeout != map.end() && timeout->second &&
                                         timeout->second->get_flag() == message::flag_integer
                                     ? static_cast<uint32_t>(timeout->second->get_int())
                                     : 60000;
                arm_ping();
                return;
            }
        }
        asio::post(m_client.get_io_service(),
                   [this] { close_impl(websocketpp::close::status::policy_violation, "Handshake error"); });
    }

    void ping(const std::error_code& ec)
    {
        if (ec || m_con.expired()) return;
        packet p(packet::frame_ping);
        m_packet_mgr.encode(p, [this](bool, const packet::buffer_ptr& payload) {
            websocketpp::lib::error_code send_ec;
            m_client.send(m_con, *payload, websocketpp::frame::opcode::text, send_ec);
        });
        arm_ping();
        if (!m_pong_due) {
            m_pong_due = true;
            arm_pong_deadline();
        }
    }

    void arm_ping()
    {
        m_ping_timer.expires_after(std::chrono::milliseconds(m_ping_interval));
        m_ping_timer.async_wait(std::bind(&client_impl::ping, this, _1));
    }

    // The deadline for traffic after an unanswered ping; every incoming
    // message pushes it back, a pong removes it.
    void arm_pong_deadline()
    {
        m_pong_timer.expires_after(std::chrono::milliseconds(m_ping_timeout));
        m_pong_timer.async_wait(std::bind(&client_impl::timeout_pong, this, _1));
    }

    void on_pong()
    {
        m_pong_due = false;
        m_pong_timer.cancel();
    }

    void timeout_pong(const std::error_code& ec)
    {
        if (ec) return;
        asio::post(m_client.get_io_service(),
                   [this] { close_impl(websocketpp::close::status::policy_violation, "Pong timeout"); });
    }

    void close_impl(websocketpp::close::status::value code, const std::string& reason)
    {
        m_reconn_timer.cancel();
        if (m_con.expired()) {
            report("Error: No active session");
            return;
        }
        websocketpp::lib::error_code ec;
        m_client.close(m_con, code, reason, ec);
    }

    void send_impl(const std::vector<frame>& frames)
    {
        if (m_con_state != con_opened) return;
        for (const frame& f : frames) {
            websocketpp::lib::error_code ec;
            m_client.send(m_con, *f.payload, f.opcode, ec);
            if (ec) {
                // The rest of the packet means nothing without this frame.
                report("Send failed,reason:" + ec.message());
                return;
            }
        }
    }

    void init_tls();
    // Readies a connection for its transport; false (reported) when it
    // cannot be.
    bool prepare_connection(connection_ptr const& con);

    websocketpp::connection_hdl m_con;
    // The event loop, before everything that uses it.
    asio::io_context m_io;
    endpoint_type m_client;
    std::string m_sid;
    mutable std::mutex m_sid_mutex;
    std::string m_base_url;
    std::string m_query_string;
    std::map<std::string, std::string> m_http_headers;
    uint32_t m_ping_interval = 0;
    uint32_t m_ping_timeout = 0;
    std::unique_ptr<std::thread> m_network_thread;
    packet_manager m_packet_mgr;
    asio::steady_timer m_ping_timer{m_io};
    asio::steady_timer m_pong_timer{m_io};  // the pong deadline
    bool m_pong_due = false;                // a ping is unanswered
    asio::steady_timer m_reconn_timer{m_io};
    std::atomic<con_state> m_con_state{con_closed};
    // Guards the listeners below, never held across a call.
    std::mutex m_listener_mutex;
    client::con_listener m_open_listener;
    client::con_listener m_fail_listener;
    client::con_listener m_reconnecting_listener;
    client::reconnect_listener m_reconnect_listener;
    client::close_listener m_close_listener;
    client::socket_listener m_socket_open_listener;
    client::socket_listener m_socket_close_listener;
    std::map<std::string, sio::socket::ptr> m_sockets;
    std::mutex m_socket_mutex;
    std::atomic<unsigned> m_reconn_delay{5000};
    std::atomic<unsigned> m_reconn_delay_max{25000};
    std::atomic<unsigned> m_reconn_attempts{0xFFFFFFFFu};
    unsigned m_reconn_made = 0;
    std::atomic<int> m_http_status{0};
};

template <>
void client_impl<plain_config>::init_tls()
{
}

#ifdef _WIN32
// The system's trusted roots on Windows: the certificates of the ROOT store.
void use_system_roots(asio::ssl::context& ctx, std::error_code& ec)
{
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store) {
        ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return;
    }
    X509_STORE* trusted = SSL_CTX_get_cert_store(ctx.native_handle());
    for (PCCERT_CONTEXT cert = CertEnumCertificatesInStore(store, nullptr); cert;
         cert = CertEnumCertificatesInStore(store, cert)) {
        const unsigned char* der = cert->pbCertEncoded;
        X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
        if (!x509) continue;
        X509_STORE_add_cert(trusted, x509);
        X509_free(x509);
    }
    ERR_clear_error();
    CertCloseStore(store, 0);
}
#else
// The system's trusted roots on Linux: OpenSSL's default store.
void use_system_roots(asio::ssl::context& ctx, std::error_code& ec)
{
    ctx.set_default_verify_paths(ec);
}
#endif

// Server names carry host names only: when the address is an IP literal
// the name is taken back before the ClientHello is written.
void drop_ip_literal_server_name(const SSL* ssl, int where, int)
{
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    if (!name) return;
    std::error_code ec;
    asio::ip::make_address(name, ec);
    if (!ec) SSL_set_tlsext_host_name(const_cast<SSL*>(ssl), nullptr);
}

template <>
void client_impl<tls_config>::init_tls()
{
    using context_ptr = websocketpp::lib::shared_ptr<asio::ssl::context>;
    m_client.set_tls_init_handler([](websocketpp::connection_hdl) -> context_ptr {
        auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        std::error_code ec;
        ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1 | asio::ssl::context::no_compression,
                         ec);
        if (!ec) use_system_roots(*ctx, ec);
        if (!ec) ctx->set_verify_mode(asio::ssl::verify_peer, ec);
        if (!ec) SSL_CTX_set_info_callback(ctx->native_handle(), drop_ip_literal_server_name);
        if (ec) {
            // A context without its protections must not carry the
            // connection: the attempt fails instead.
            report("Init tls failed,reason:" + ec.message());
            return context_ptr();
        }
        return ctx;
    });
}

template <>
bool client_impl<plain_config>::prepare_connection(connection_ptr const&)
{
    return true;
}

template <>
bool client_impl<tls_config>::prepare_connection(connection_ptr const& con)
{
    // The certificate must match the host name (or the IP literal) of the
    // address.
    std::error_code ec;
    con->get_socket().set_verify_callback(asio::ssl::host_name_verification(con->get_host()), ec);
    if (ec) {
        report("Init tls failed,reason:" + ec.message());
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<client_impl_base> make_client_impl(const std::string& uri, bool tls)
{
    if (tls) return std::make_unique<client_impl<tls_config>>(uri);
    return std::make_unique<client_impl<plain_config>>(uri);
}

}  // namespace sio
