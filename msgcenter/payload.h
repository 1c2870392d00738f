// Turns the payload of a "pushMessageReturn" event into a push message.
#pragma once

#include <cstdint>
#include <string>

#include "socketio/sio_message.h"

// Decodes standard base64 (RFC 4648, no line breaks) into `output`; returns
// an error text, empty on success. On error `output` is left untouched.
std::string Base64Decode(const std::string& input, std::string& output);

struct PushMessage {
    int64_t type = 0;
    std::string message;
    std::string from;
    std::string to;
};

// Decodes the event's first argument. False, with the reason in `error`,
// when it is not the base64 text of a `vdn_message`.
bool DecodePushPayload(const sio::message::ptr& first_argument, PushMessage& out, std::string& error);
