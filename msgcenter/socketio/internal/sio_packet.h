// Engine.IO 3 framing and the socket.io packet protocol carried inside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../sio_message.h"

namespace sio {

class packet {
public:
    enum frame_type {
        frame_open = 0,
        frame_close = 1,
        frame_ping = 2,
        frame_pong = 3,
        frame_message = 4,
        frame_upgrade = 5,
        frame_noop = 6,
    };

    enum type {
        type_connect = 0,
        type_disconnect = 1,
        type_event = 2,
        type_ack = 3,
        type_error = 4,
        type_binary_event = 5,
        type_binary_ack = 6,
        // Added to the type of a packet built for sending until it is
        // encoded, because only encoding knows whether attachments exist.
        type_undetermined = 0x10,
    };

    using buffer_ptr = std::shared_ptr<const std::string>;

    packet(const std::string& nsp, const message::ptr& msg, int pack_id = -1, bool is_ack = false);
    explicit packet(frame_type frame);
    packet(type t, const std::string& nsp = "/", const message::ptr& msg = message::ptr());
    packet();

    // Fills the packet from a text message; true while attachments are awaited.
    bool parse(const std::string& text);
    // Adds one attachment (the binary message, its leading byte 4 included);
    // true while more are awaited.
    bool parse_buffer(const std::string& bytes);
    // Encodes the packet; true when attachments were produced.
    bool accept(std::string& text, std::vector<buffer_ptr>& attachments) const;

    int get_frame() const { return m_frame; }
    int get_type() const { return m_type; }
    const std::string& get_nsp() const { return m_nsp; }
    int get_pack_id() const { return m_pack_id; }
    const message::ptr& get_message() const { return m_message; }
    // False for a packet whose attachment count or id is not a number that
    // fits: such a packet is dropped, never decoded.
    bool is_valid() const { return m_valid; }

private:
    int m_frame;
    int m_type;
    std::string m_nsp;
    int m_pack_id;
    message::ptr m_message;
    unsigned m_pending_buffers = 0;
    std::vector<buffer_ptr> m_buffers;
    bool m_valid = true;
};

class packet_manager {
public:
    using encode_callback_function = std::function<void(bool binary, const packet::buffer_ptr& payload)>;
    using decode_callback_function = std::function<void(const packet& p)>;

    void set_decode_callback(decode_callback_function f) { m_decode_callback = std::move(f); }
    void set_encode_callback(encode_callback_function f) { m_encode_callback = std::move(f); }

    void encode(const packet& p, const encode_callback_function& override_encode = nullptr) const;
    void put_payload(const std::string& payload);
    void reset();

private:
    decode_callback_function m_decode_callback;
    encode_callback_function m_encode_callback;
    std::unique_ptr<packet> m_partial_packet;
};

}  // namespace sio
