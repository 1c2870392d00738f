// A push payload of the kind the service sends, for the benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "vdnMsg.pb.h"

inline std::string base64(const std::string& bytes)
{
    static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    if (bytes.size() - i == 1) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}

// Type 7 with a notice of about `text_bytes` bytes, Latin and CJK mixed.
inline std::string sample_payload(size_t text_bytes)
{
    vdn_message msg;
    msg.set_type(7);
    std::string text;
    while (text.size() < text_bytes) text += "Project shared with you: 项目已共享 ";
    msg.set_message(text);
    msg.set_from("notification-service");
    msg.set_to("user-0042");
    return base64(msg.SerializeAsString());
}
