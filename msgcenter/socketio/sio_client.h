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
