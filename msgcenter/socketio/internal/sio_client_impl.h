// The client's implementation interface, shared by the plain and the TLS
// build of the implementation and used by the namespace sockets.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "../sio_client.h"

namespace asio {
class io_context;
}

namespace sio {

class packet;

enum con_state {
    con_opening = 0,
    con_opened = 1,
    con_closing = 2,
    con_closed = 3,
};

class client_impl_base {
public:
    virtual ~client_impl_base() = default;

    virtual void set_open_listener(const client::con_listener& l) = 0;
    virtual void set_fail_listener(const client::con_listener& l) = 0;
    virtual void set_reconnect_listener(const client::reconnect_listener& l) = 0;
    virtual void set_reconnecting_listener(const client::con_listener& l) = 0;
    virtual void set_close_listener(const client::close_listener& l) = 0;
    virtual void set_socket_open_listener(const client::socket_listener& l) = 0;
    virtual void set_socket_close_listener(const client::socket_listener& l) = 0;
    virtual void clear_con_listeners() = 0;
    virtual void clear_socket_listeners() = 0;
    virtual void connect(const std::string& uri, const std::map<std::string, std::string>& query,
                         const std::map<std::string, std::string>& headers) = 0;
    virtual sio::socket::ptr socket(const std::string& nsp) = 0;
    virtual void close() = 0;
    virtual void sync_close() = 0;
    virtual bool opened() const = 0;
    virtual int get_http_status() const = 0;
    virtual std::string get_session_id() const = 0;
    virtual void set_reconnect_attempts(unsigned attempts) = 0;
    virtual void set_reconnect_delay(unsigned millis) = 0;
    virtual void set_reconnect_delay_max(unsigned millis) = 0;

    // Used by the namespace sockets.
    virtual void send(packet& p) = 0;
    virtual void remove_socket(const std::string& nsp) = 0;
    virtual asio::io_context& get_io_context() = 0;
    virtual void on_socket_closed(const std::string& nsp) = 0;
    virtual void on_socket_opened(const std::string& nsp) = 0;
};

// Test hooks, each null in the product: the tests hold a thread at the
// point named and let another thread's call land there.
//
// Called by connect after it has taken a closed client over and before it
// waits for the client's previous network thread: the tests let a due
// reconnection fire there.
extern void (*connect_handover_hook)();
// Called on the network thread when a reconnection falls due, before the
// client is taken from closed to opening; `state` is the client's state.
extern void (*reconnect_due_hook)(const std::atomic<con_state>& state);
// Called by the network thread's open handler before the client is taken
// from opening to opened.
extern void (*open_hook)();
// Called by the open handler after the client has become opened, before
// the namespaces it found then are connected.
extern void (*open_sockets_hook)();
// Called on the network thread when a listener has been taken for a call,
// before it is called; `listener` names it: "open", "fail",
// "reconnecting", "reconnect", "close", "socket_open", "socket_close".
extern void (*listener_hook)(const char* listener);
// Called by a socket's send before it decides whether the packet goes out
// now or waits for the namespace to connect.
extern void (*socket_send_hook)();

std::unique_ptr<client_impl_base> make_client_impl(const std::string& uri, bool tls);

// Delay before the next reconnection attempt after `made` attempts.
unsigned reconnect_delay(unsigned made, unsigned delay, unsigned delay_max);

// The query text appended to the connect address, keys in map order and
// values percent-encoded.
std::string encode_query(const std::map<std::string, std::string>& query);

// The address the WebSocket connects to; throws for an address that does
// not parse.
std::string make_connect_address(const std::string& base_url, const std::string& query_text,
                                 long long unix_seconds);

}  // namespace sio

namespace sio {

// The client's entry into the socket operations that only it may call.
struct socket_access {
    static socket::ptr create(client_impl_base* client, const std::string& nsp);
    static void on_open(socket& s) { s.on_open(); }
    static void on_disconnect(socket& s) { s.on_disconnect(); }
    static void on_close(socket& s) { s.on_close(); }
    static void on_message_packet(socket& s, const packet& p) { s.on_message_packet(p); }
};

}  // namespace sio
