#include "payload.h"

#include <array>

#include "vdnMsg.pb.h"

namespace {

constexpr unsigned char kInvalid = 64;

constexpr std::array<unsigned char, 256> make_table()
{
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<unsigned char>(i);
        t['a' + i] = static_cast<unsigned char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<unsigned char>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    return t;
}

constexpr std::array<unsigned char, 256> kTable = make_table();

// The protobuf runtime loaded with the library must be one the generated
// schema code was built for; a mismatch stops at load, not at the first push.
struct ProtobufRuntimeCheck {
    ProtobufRuntimeCheck() { GOOGLE_PROTOBUF_VERIFY_VERSION; }
} const kProtobufRuntimeCheck;

}  // namespace

std::string Base64Decode(const std::string& input, std::string& output)
{
    const size_t n = input.size();
    if (n % 4 != 0) return "Input data size is not a multiple of 4";
    size_t padding = 0;
    if (n > 0 && input[n - 1] == '=') ++padding;
    if (n > 1 && input[n - 2] == '=') ++padding;
    // Padding stands only at the end, and a byte outside the alphabet would
    // corrupt its neighbours: either makes the text something else than a
    // payload.
    for (size_t i = 0; i < n - padding; ++i) {
        if (kTable[static_cast<unsigned char>(input[i])] == kInvalid)
            return "Input data contains a character outside the base64 alphabet";
    }

    std::string decoded(n / 4 * 3 - padding, '\0');
    size_t out = 0;
    for (size_t i = 0; i < n; i += 4) {
        uint32_t sum = 0;
        for (size_t k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(input[i + k]);
            sum = (sum << 6) | (c == '=' ? 0u : kTable[c]);
        }
        if (out < decoded.size()) decoded[out++] = static_cast<char>((sum >> 16) & 0xFF);
        if (out < decoded.size()) decoded[out++] = static_cast<char>((sum >> 8) & 0xFF);
        if (out < decoded.size()) decoded[out++] = static_cast<char>(sum & 0xFF);
    }
    output = std::move(decoded);
    return std::string();
}

bool DecodePushPayload(const sio::message::ptr& first_argument, PushMessage& out, std::string& error)
{
    if (!first_argument || first_argument->get_flag() != sio::message::flag_string) {
        error = "payload is not a text";
        return false;
    }
    const std::string& payload = first_argument->get_string();
    if (payload.empty()) {
        error = "payload is empty";
        return false;
    }
    std::string bytes;
    error = Base64Decode(payload, bytes);
    if (!error.empty()) return false;
    vdn_message msg;
    if (!msg.ParseFromString(bytes)) {
        error = "payload is not a vdn_message";
        return false;
    }
    out.type = msg.type();
    out.message = msg.message();
    out.from = msg.from();
    out.to = msg.to();
    return true;
}
