#include "sio_socket.h"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <queue>

#include "internal/sio_client_impl.h"
#include "internal/sio_packet.h"

namespace sio {

void (*socket_send_hook)() = nullptr;

namespace {
// Shared by every socket of the process, so that any thread may emit.
std::atomic<int> s_global_event_id{1};

constexpr auto namespace_connect_timeout = std::chrono::milliseconds(20000);
constexpr auto namespace_close_timeout = std::chrono::milliseconds(3000);
}  // namespace

class socket::impl : public std::enable_shared_from_this<socket::impl> {
public:
    impl(client_impl_base* client, const std::string& nsp) : m_client(client), m_nsp(nsp) {}

    void on(const std::string& name, event_listener l)
    {
        std::lock_guard<std::mutex> lock(m_event_mutex);
        m_event_binding[name] = std::move(l);
    }
    void off(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_event_mutex);
        m_event_binding.erase(name);
    }
    void off_all()
    {
        std::lock_guard<std::mutex> lock(m_event_mutex);
        m_event_binding.clear();
    }
    void set_error_listener(error_listener l)
    {
        std::lock_guard<std::mutex> lock(m_event_mutex);
        m_error_listener = std::move(l);
    }

    void emit(const std::string& name, const message_list& args, ack_listener ack)
    {
        if (!m_client.load()) return;
        message::ptr payload = args.to_array_message(name);
        int id = -1;
        if (ack) {
            id = s_global_event_id++;
            std::lock_guard<std::mutex> lock(m_event_mutex);
            m_acks[id] = std::move(ack);
        }
        packet p(m_nsp, payload, id);
        send_packet(p);
    }

    void close()
    {
        client_impl_base* client = m_client.load();
        if (!client || !m_connected.load()) return;
        packet p(packet::type_disconnect, m_nsp);
        send_packet(p);
        // The deadline belongs to the network thread like every other timer.
        auto self = shared_from_this();
        asio::post(client->get_io_context(), [self] {
            client_impl_base* c = self->m_client.load();
            if (!c) return;
            if (!self->m_connection_timer)
                self->m_connection_timer = std::make_unique<asio::steady_timer>(c->get_io_context());
            self->m_connection_timer->expires_after(namespace_close_timeout);
            self->m_connection_timer->async_wait([self](const std::error_code& ec) {
                if (!ec) self->on_close();
            });
        });
    }

    const std::string& get_namespace() const { return m_nsp; }

    void on_open() { send_connect(); }

    void on_connected()
    {
        if (m_connection_timer) {
            m_connection_timer->cancel();
            m_connection_timer.reset();
        }
        {
            // The flag and the queue change in one step against send_packet:
            // what it queued before goes out here, what it sends after goes
            // out after this.
            std::lock_guard<std::mutex> lock(m_packet_mutex);
            if (m_connected) return;
            m_connected = true;
            client_impl_base* client = m_client.load();
            for (; !m_packet_queue.empty(); m_packet_queue.pop())
                if (client) client->send(*m_packet_queue.front());
        }
        // Told once what waited has gone out, and never under the lock.
        if (client_impl_base* client = m_client.load()) client->on_socket_opened(m_nsp);
    }

    void on_close()
    {
        client_impl_base* client = m_client.exchange(nullptr);
        if (!client) return;
        if (m_connection_timer) {
            m_connection_timer->cancel();
            m_connection_timer.reset();
        }
        {
            std::lock_guard<std::mutex> lock(m_packet_mutex);
            m_connected = false;
            m_packet_queue = {};
        }
        client->on_socket_closed(m_nsp);
        client->remove_socket(m_nsp);
    }

    void on_disconnect()
    {
        if (!m_client.load()) return;
        std::lock_guard<std::mutex> lock(m_packet_mutex);
        if (m_connected.exchange(false)) m_packet_queue = {};
    }

    void on_message_packet(const packet& p)
    {
        if (!m_client.load() || p.get_nsp() != m_nsp) return;
        switch (p.get_type()) {
            case packet::type_connect:
                on_connected();
                break;
            case packet::type_disconnect:
                on_close();
                break;
            case packet::type_event:
            case packet::type_binary_event: {
                const message::ptr& payload = p.get_message();
                if (!payload || payload->get_flag() != message::flag_array) return;
                const auto& items = std::as_const(*payload).get_vector();
                if (items.empty() || !items[0] || items[0]->get_flag() != message::flag_string) return;
                message_list args;
                for (size_t i = 1; i < items.size(); ++i) args.push(items[i]);
                on_socket_event(p.get_nsp(), p.get_pack_id(), items[0]->get_string(), std::move(args));
                break;
            }
            case packet::type_ack:
            case packet::type_binary_ack: {
                message_list args;
                const message::ptr& payload = p.get_message();
                if (payload && payload->get_flag() == message::flag_array) {
                    for (const auto& item : std::as_const(*payload).get_vector()) args.push(item);
                } else if (payload) {
                    args.push(payload);
                }
                ack(p.get_pack_id(), args);
                break;
            }
            case packet::type_error: {
                error_listener listener;
                {
                    std::lock_guard<std::mutex> lock(m_event_mutex);
                    listener = m_error_listener;
                }
                if (listener) listener(p.get_message());
                break;
            }
            default:
                break;
        }
    }

private:
    void send_connect()
    {
        client_impl_base* client = m_client.load();
        if (!client || m_nsp == "/") return;
        packet p(packet::type_connect, m_nsp);
        client->send(p);
        m_connection_timer = std::make_unique<asio::steady_timer>(client->get_io_context());
        m_connection_timer->expires_after(namespace_connect_timeout);
        auto weak = weak_from_this();
        m_connection_timer->async_wait([weak](const std::error_code& ec) {
            auto self = weak.lock();
            if (ec || !self || !self->m_client.load()) return;
            self->m_connection_timer.reset();
            self->on_close();
        });
    }

    // The test of the flag and the queueing or the send are one step under
    // the lock that on_connected sets the flag and flushes under: a packet
    // is queued before the flush or sent after it, and the order of the
    // packets holds (while the flag is set the queue is empty). The client's
    // send only encodes and hands the frames to the network thread; it calls
    // no listener.
    void send_packet(packet& p)
    {
        client_impl_base* client = m_client.load();
        if (!client) return;
        if (socket_send_hook) socket_send_hook();
        std::lock_guard<std::mutex> lock(m_packet_mutex);
        if (m_connected)
            client->send(p);
        else
            m_packet_queue.push(std::make_unique<packet>(p));
    }

    void on_socket_event(const std::string& nsp, int id, const std::string& name, message_list args)
    {
        const bool need_ack = id >= 0;
        event ev(nsp, name, std::move(args), need_ack);
        event_listener listener;
        {
            std::lock_guard<std::mutex> lock(m_event_mutex);
            auto it = m_event_binding.find(name);
            if (it != m_event_binding.end()) listener = it->second;
        }
        if (listener) listener(ev);
        if (need_ack) {
            packet p(m_nsp, ev.get_ack_message().to_array_message(), id, true);
            send_packet(p);
        }
    }

    void ack(int id, const message_list& args)
    {
        ack_listener listener;
        {
            std::lock_guard<std::mutex> lock(m_event_mutex);
            auto it = m_acks.find(id);
            if (it == m_acks.end()) return;
            listener = std::move(it->second);
            m_acks.erase(it);
        }
        listener(args);
    }

    // Written by the network thread, read by host threads that emit or close.
    std::atomic<client_impl_base*> m_client;
    // Written under m_packet_mutex, together with the queue.
    std::atomic<bool> m_connected{false};
    std::string m_nsp;
    std::map<int, ack_listener> m_acks;
    std::map<std::string, event_listener> m_event_binding;
    error_listener m_error_listener;
    std::unique_ptr<asio::steady_timer> m_connection_timer;
    std::queue<std::unique_ptr<packet>> m_packet_queue;
    std::mutex m_event_mutex;
    std::mutex m_packet_mutex;
};

socket::socket(client_impl_base* client, const std::string& nsp) : m_impl(std::make_shared<impl>(client, nsp))
{
}

socket::~socket() = default;

void socket::on(const std::string& event_name, event_listener listener)
{
    m_impl->on(event_name, std::move(listener));
}

void socket::on(const std::string& event_name, event_listener_aux listener)
{
    m_impl->on(event_name, [listener = std::move(listener)](event& ev) {
        message_list ack;
        listener(ev.get_name(), ev.get_message(), ev.need_ack(), ack);
        ev.put_ack_message(ack);
    });
}

void socket::off(const std::string& event_name)
{
    m_impl->off(event_name);
}
void socket::off_all()
{
    m_impl->off_all();
}
void socket::on_error(error_listener listener)
{
    m_impl->set_error_listener(std::move(listener));
}
void socket::off_error()
{
    m_impl->set_error_listener(nullptr);
}

void socket::emit(const std::string& name, const message_list& args, ack_listener ack)
{
    m_impl->emit(name, args, std::move(ack));
}

void socket::close()
{
    m_impl->close();
}
const std::string& socket::get_namespace() const
{
    return m_impl->get_namespace();
}
void socket::on_connected()
{
    m_impl->on_connected();
}
void socket::on_close()
{
    m_impl->on_close();
}
void socket::on_open()
{
    m_impl->on_open();
}
void socket::on_disconnect()
{
    m_impl->on_disconnect();
}
void socket::on_message_packet(const packet& p)
{
    m_impl->on_message_packet(p);
}

socket::ptr socket_access::create(client_impl_base* client, const std::string& nsp)
{
    socket::ptr s(new socket(client, nsp));
    // A socket made while the connection is open connects its namespace
    // at once. The client makes its sockets under the lock it takes its
    // opened step and the copy of its sockets under: a socket is either in
    // that copy, and connected by the client, or sees opened here.
    if (client->opened()) {
        auto weak = std::weak_ptr<socket>(s);
        asio::post(client->get_io_context(), [weak] {
            if (auto live = weak.lock()) live->on_open();
        });
    }
    return s;
}

}  // namespace sio
