// Built as C++17 with the implementation (websocketpp's address parser).
#include "sio_client.h"

#include <stdexcept>
#include <websocketpp/uri.hpp>

#include "internal/sio_client_impl.h"

namespace sio {

// Tells the constructor which implementation to build: true for https and wss, false for http and
// ws. An address that does not parse, or has another scheme, throws std::runtime_error.
bool is_tls(const std::string& uri)
{
    websocketpp::uri parsed(uri);
    if (!parsed.get_valid()) throw std::runtime_error("unsupported URI scheme");
    const std::string& scheme = parsed.get_scheme();
    if (scheme == "https" || scheme == "wss") return true;
    if (scheme == "http" || scheme == "ws") return false;
    throw std::runtime_error("unsupported URI scheme");
}

// With no address to examine, this builds the plain implementation. The connect overloads hand
// their address to the implementation that already exists and do not choose again.
client::client() : m_impl(make_client_impl(std::string(), false)) {}

// is_tls runs while the arguments are evaluated, so an unsupported address throws out of the
// constructor before an implementation is made.
client::client(const std::string& uri) : m_impl(make_client_impl(uri, is_tls(uri))) {}

// Defined here because client_impl_base is a complete type in this file, which deleting it through
// a unique_ptr requires.
client::~client() = default;

void client::set_open_listener(const con_listener& l)
{
    m_impl->set_open_listener(l);
}
void client::set_fail_listener(const con_listener& l)
{
    m_impl->set_fail_listener(l);
}
void client::set_reconnecting_listener(const con_listener& l)
{
    m_impl->set_reconnecting_listener(l);
}
void client::set_reconnect_listener(const reconnect_listener& l)
{
    m_impl->set_reconnect_listener(l);
}
void client::set_close_listener(const close_listener& l)
{
    m_impl->set_close_listener(l);
}
void client::set_socket_open_listener(const socket_listener& l)
{
    m_impl->set_socket_open_listener(l);
}
void client::set_socket_close_listener(const socket_listener& l)
{
    m_impl->set_socket_close_listener(l);
}
void client::clear_con_listeners()
{
    m_impl->clear_con_listeners();
}
void client::clear_socket_listeners()
{
    m_impl->clear_socket_listeners();
}

// All connect overloads end in the same implementation call, and what an overload does not take is
// passed on empty.
void client::connect(const std::map<std::string, std::string>& query)
{
    m_impl->connect(std::string(), query, {});
}
void client::connect(const std::string& uri)
{
    m_impl->connect(uri, {}, {});
}
void client::connect(const std::string& uri, const std::map<std::string, std::string>& query)
{
    m_impl->connect(uri, query, {});
}
void client::connect(const std::string& uri, const std::map<std::string, std::string>& query,
                     const std::map<std::string, std::string>& http_headers)
{
    m_impl->connect(uri, query, http_headers);
}

sio::socket::ptr client::socket(const std::string& nsp)
{
    return m_impl->socket(nsp);
}
void client::close()
{
    m_impl->close();
}
void client::sync_close()
{
    m_impl->sync_close();
}
bool client::opened() const
{
    return m_impl->opened();
}
int client::get_http_status() const
{
    return m_impl->get_http_status();
}
std::string client::get_session_id() const
{
    return m_impl->get_session_id();
}
// The reconnect settings are forwarded as given, with no range check at this level; both delays
// are in milliseconds.
void client::set_reconnect_attempts(unsigned attempts)
{
    m_impl->set_reconnect_attempts(attempts);
}
void client::set_reconnect_delay(unsigned millis)
{
    m_impl->set_reconnect_delay(millis);
}
void client::set_reconnect_delay_max(unsigned millis)
{
    m_impl->set_reconnect_delay_max(millis);
}

}  // namespace sio
