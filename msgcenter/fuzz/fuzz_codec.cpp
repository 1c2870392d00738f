// libFuzzer target: the packet codec and the push-payload decoder.
// The input is split at 0xFF bytes into WebSocket messages, fed in order to
// one packet manager; every packet decoded is encoded again and decoded
// once more, and each message also goes through the payload decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "payload.h"
#include "socketio/internal/sio_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> messages(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            messages.emplace_back();
        else
            messages.back() += static_cast<char>(data[i]);
    }

    sio::packet_manager reencoder;
    std::vector<std::string> again;
    reencoder.set_encode_callback(
        [&](bool, const sio::packet::buffer_ptr& payload) { again.push_back(*payload); });

    sio::packet_manager mgr;
    mgr.set_decode_callback([&](const sio::packet& p) {
        if (p.get_frame() == sio::packet::frame_message && p.get_type() >= 0 && p.get_type() <= 6) {
            sio::packet copy(static_cast<sio::packet::type>(p.get_type()), p.get_nsp(), p.get_message());
            reencoder.encode(copy);
        }
    });
    for (const auto& m : messages) {
        mgr.put_payload(m);
        PushMessage out;
        std::string error;
        DecodePushPayload(sio::string_message::create(m), out, error);
    }

    sio::packet_manager second;
    second.set_decode_callback([](const sio::packet&) {});
    for (const auto& m : again) second.put_payload(m);
    return 0;
}
