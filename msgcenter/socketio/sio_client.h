// socket.io client over one WebSocket (Engine.IO protocol 3), plain or TLS.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "sio_socket.h"

namespace sio {

class client_impl_base;

// True for "https" and "wss" addresses, false for "http" and "ws"; throws
// std::runtime_error("unsupported URI scheme") for anything else.
bool is_tls(const std::string& uri);

// Threads: a client runs one network thread, which connect starts; every
// listener of the client and of its sockets runs there, one at a time,
// except the socket close listener in the one case the destruction calls
// it itself (below).
//
// - connect, sync_close and the destruction are for the host's threads,
//   and those of one client are made one at a time: two at once (from two
//   threads) could each start or wait for a network thread, which ends
//   the process. sync_close, the destructor and a connect that takes a
//   closed client over wait for the network thread: they must not be
//   called from a listener. The reconnection settings are for the host's
//   threads too.
// - close may come from any thread at any time, listeners included, also
//   while a connect or a sync_close runs on another thread, but not once
//   the destruction has begun. A close that meets a connect on another
//   thread either counts as made before it (the connect then opens the
//   client) or is carried out.
// - A connect, a close or the destruction that meets a due reconnection
//   keeps the client: the reconnection does not start. A close (or the
//   destruction) that lands as a reconnection starts, while the
//   reconnecting listener is called, is carried out too: no WebSocket is
//   started, so the server sees no new session. A close that finds no
//   WebSocket (between attempts, or before an attempt starts one) has no
//   connection to end: the close listener is not called for it, and the
//   client stays closed until the next connect. A close made while the
//   WebSocket opens is carried out: it is closed as soon as it opens.
// - The destruction closes the sockets that remain, and the close listener
//   of the sockets runs once for each. While the network thread runs, that
//   happens there, and then the connection ends there as after a close,
//   with its listeners. When the network thread has ended before it could
//   take that work (it never started, sync_close ended it, or it ran out
//   of work, as it does after a close between attempts), the destroying
//   thread calls those socket close listeners itself; no other listener
//   runs there.
// - close, socket, the getters and the sockets' emit, on, off and close
//   may be called from any thread, listeners included. A packet's frames
//   go out together whatever threads send at the same time; what one
//   thread emits on a socket goes out in that order, and what waited for
//   the namespace to connect goes out before anything emitted after.
// - The listeners may be set and cleared at any time from any thread,
//   listeners included. The network thread takes a listener under the
//   client's lock and calls it after the lock: once a set_*_listener or
//   clear_* has returned, no call takes the listener it replaced. A call
//   that took it before may still be running then (or about to start
//   it), on the network thread: clear_* does not wait for it. A listener
//   that must not run any more after a point is cleared and its client
//   closed with sync_close (or destroyed), which wait for the network
//   thread.
class client {
public:
    enum close_reason {
        close_reason_normal = 0,
        close_reason_drop = 1,
    };

    using con_listener = std::function<void()>;
    using close_listener = std::function<void(const close_reason& reason)>;
    using reconnect_listener = std::function<void(unsigned attempt, unsigned delay)>;
    using socket_listener = std::function<void(const std::string& nsp)>;

    client();
    explicit client(const std::string& uri);
    ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    void set_open_listener(const con_listener& l);
    void set_fail_listener(const con_listener& l);
    void set_reconnecting_listener(const con_listener& l);
    void set_reconnect_listener(const reconnect_listener& l);
    void set_close_listener(const close_listener& l);
    void set_socket_open_listener(const socket_listener& l);
    void set_socket_close_listener(const socket_listener& l);
    void clear_con_listeners();
    void clear_socket_listeners();

    void connect(const std::map<std::string, std::string>& query);
    void connect(const std::string& uri);
    void connect(const std::string& uri, const std::map<std::string, std::string>& query);
    void connect(const std::string& uri, const std::map<std::string, std::string>& query,
                 const std::map<std::string, std::string>& http_headers);

    sio::socket::ptr socket(const std::string& nsp = "");

    void close();
    void sync_close();
    bool opened() const;
    int get_http_status() const;
    std::string get_session_id() const;

    void set_reconnect_attempts(unsigned attempts);
    void set_reconnect_delay(unsigned millis);
    void set_reconnect_delay_max(unsigned millis);

private:
    std::unique_ptr<client_impl_base> m_impl;
};

}  // namespace sio
