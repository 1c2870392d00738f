// One socket.io namespace on a client connection.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sio_message.h"

namespace sio {

class client_impl_base;
class packet;

// One received event as its listener sees it, and the carrier of the answer: the socket sends the
// stored ack list right after the listener returns, so it must be put before then.
class event {
public:
    event(std::string nsp, std::string name, message_list messages, bool need_ack)
        : m_nsp(std::move(nsp)),
          m_name(std::move(name)),
          m_messages(std::move(messages)),
          m_need_ack(need_ack)
    {
    }

    const std::string& get_nsp() const { return m_nsp; }
    const std::string& get_name() const { return m_name; }
    // The first argument, or an empty pointer when there is none.
    message::ptr get_message() const { return m_messages.size() ? m_messages[0] : message::ptr(); }
    const message_list& get_messages() const { return m_messages; }
    bool need_ack() const { return m_need_ack; }
    void put_ack_message(const message_list& ack)
    {
        // A later call replaces the earlier list. When none is put, a requested ack still goes
        // out, with an empty list.
        if (m_need_ack) m_ack_message = ack;
    }
    const message_list& get_ack_message() const { return m_ack_message; }

private:
    std::string m_nsp;
    std::string m_name;
    message_list m_messages;
    bool m_need_ack;
    message_list m_ack_message;
};

class socket {
public:
    using ptr = std::shared_ptr<socket>;
    using event_listener = std::function<void(event& ev)>;
    using event_listener_aux = std::function<void(const std::string& name, const message::ptr& message,
                                                  bool need_ack, message_list& ack)>;
    using ack_listener = std::function<void(const message_list& ack)>;
    using error_listener = std::function<void(const message::ptr& message)>;

    ~socket();

    // Keeps one listener per name: binding a name again replaces the earlier listener.
    void on(const std::string& event_name, event_listener listener);
    void on(const std::string& event_name, event_listener_aux listener);
    void off(const std::string& event_name);
    void off_all();
    void on_error(error_listener listener);
    void off_error();
    // Until the namespace connects, the packet waits in a queue; once the socket has closed, the
    // call does nothing. The ack listener runs at most once, as its entry is erased before the
    // call.
    void emit(const std::string& name, const message_list& args = message_list(), ack_listener ack = nullptr);
    void close();
    const std::string& get_namespace() const;

private:
    friend struct socket_access;
    socket(client_impl_base* client, const std::string& nsp);

    // Called by the client on its network thread.
    void on_connected();
    void on_close();
    void on_open();
    // Unlike on_close, this keeps the client pointer, so the same socket can connect again. What
    // waits for a first connect stays queued.
    void on_disconnect();
    void on_message_packet(const packet& p);

    class impl;
    // Shared because the pending close deadline holds a reference too, and may outlive this
    // object.
    std::shared_ptr<impl> m_impl;
};

}  // namespace sio
