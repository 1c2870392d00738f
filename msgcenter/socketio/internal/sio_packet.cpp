/*
 * Translates between packets and the text and binary messages that carry them. On the way out,
 * encode lets accept build the text, with binary values lifted out of the JSON into attachments,
 * and delivers the text before the attachments. On the way in, put_payload has parse read a text
 * message; when that announces attachments, the packet is held until parse_buffer has taken the
 * last one, and only then is its JSON converted. A manager holds at most one such unfinished
 * packet, so attachments must follow their text in order.
 */
#include "sio_packet.h"

#include <charconv>
#include <cmath>

// Must come before the RapidJSON headers, which test it while they are being included.
#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace sio {

namespace {

// Payloads of the service are a few levels deep; a limit keeps a hostile
// document from exhausting the stack while it is converted or released.
constexpr int max_json_depth = 64;

using writer_type = rapidjson::Writer<rapidjson::StringBuffer>;

// Walks the message depth first and appends each binary value to attachments as it is met, so the
// order of the list matches the placeholder numbers in the JSON. An empty pointer is written as
// null.
void write_json(const message::ptr& msg, writer_type& writer, std::vector<packet::buffer_ptr>& attachments)
{
    if (!msg) {
        writer.Null();
        return;
    }
    switch (msg->get_flag()) {
        case message::flag_integer:
            writer.Int64(msg->get_int());
            break;
        case message::flag_double: {
            double d = msg->get_double();
            // JSON has no form for these; null keeps the document valid.
            if (std::isfinite(d))
                writer.Double(d);
            else
                writer.Null();
            break;
        }
        case message::flag_string: {
            const std::string& s = msg->get_string();
            writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
            break;
        }
        case message::flag_binary: {
            writer.StartObject();
            writer.Key("_placeholder");
            writer.Bool(true);
            writer.Key("num");
            // The size before the push is this attachment's index: the first binary value gets 0,
            // the second 1.
            writer.Int(static_cast<int>(attachments.size()));
            writer.EndObject();
            // The leading byte 4 is what put_payload recognises an attachment by, and parse_buffer
            // strips it again. A binary message without bytes still adds a one-byte attachment,
            // which keeps the later numbers right.
            auto attachment = std::make_shared<std::string>(1, '\x04');
            if (const auto& bytes = msg->get_binary()) attachment->append(*bytes);
            attachments.push_back(std::move(attachment));
            break;
        }
        case message::flag_array: {
            writer.StartArray();
            for (const auto& item : std::as_const(*msg).get_vector()) write_json(item, writer, attachments);
            writer.EndArray();
            break;
        }
        case message::flag_object: {
            writer.StartObject();
            for (const auto& [key, value] : std::as_const(*msg).get_map()) {
                writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
                write_json(value, writer, attachments);
            }
            writer.EndObject();
            break;
        }
        case message::flag_boolean:
            writer.Bool(msg->get_bool());
            break;
        case message::flag_null:
            writer.Null();
            break;
    }
}

// Thrown through all levels of from_json at once, so a document nested too deeply is given up
// whole instead of being cut off at the limit.
struct too_deep {};

message::ptr from_json(const rapidjson::Value& value, const std::vector<packet::buffer_ptr>& attachments,
                       int depth)
{
    if (depth > max_json_depth) throw too_deep{};
    if (value.IsInt64()) return int_message::create(value.GetInt64());
    if (value.IsUint64()) return {};  // between 2^63 and 2^64 - 1: no integer kind holds it
    if (value.IsDouble()) return double_message::create(value.GetDouble());
    if (value.IsString())
        return string_message::create(std::string(value.GetString(), value.GetStringLength()));
    if (value.IsArray()) {
        auto array = array_message::create();
        auto& items = array->get_vector();
        items.reserve(value.Size());
        for (const auto& item : value.GetArray()) items.push_back(from_json(item, attachments, depth + 1));
        return array;
    }
    if (value.IsObject()) {
        // An object whose "_placeholder" is true stands for an attachment and is replaced by it.
        // With two attachments, "num" may be 0 or 1; anything else gives an empty pointer instead
        // of an access past the end. When "_placeholder" is false or not a boolean, the object is
        // converted like any other.
        auto placeholder = value.FindMember("_placeholder");
        if (placeholder != value.MemberEnd() && placeholder->value.IsBool() && placeholder->value.GetBool()) {
            auto num = value.FindMember("num");
            if (num != value.MemberEnd() && num->value.IsInt64()) {
                int64_t n = num->value.GetInt64();
                if (n >= 0 && static_cast<uint64_t>(n) < attachments.size())
                    return binary_message::create(attachments[static_cast<size_t>(n)]);
            }
            return {};
        }
        auto object = object_message::create();
        auto& map = object->get_map();
        for (const auto& member : value.GetObject()) {
            std::string key(member.name.GetString(), member.name.GetStringLength());
            // A key that occurs twice in the object keeps its last value.
            map[std::move(key)] = from_json(member.value, attachments, depth + 1);
        }
        return object;
    }
    if (value.IsBool()) return bool_message::create(value.GetBool());
    return null_message::create();
}

// Text that does not parse, or nests too deeply, becomes a null message and not an error, so the
// packet around it stays valid. The root has depth 0: a number inside 64 nested arrays sits at
// depth 64 and is accepted, one array more and the document is rejected.
message::ptr parse_json(const char* text, size_t length, const std::vector<packet::buffer_ptr>& attachments)
{
    rapidjson::Document doc;
    // The iterative parser keeps deep nesting off the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (doc.HasParseError()) return null_message::create();
    try {
        return from_json(doc, attachments, 0);
    } catch (const too_deep&) {
        return null_message::create();
    }
}

// A decimal number at the start of [first, last) that fits a 32-bit signed
// integer.
bool leading_int(const char* first, const char* last, int& out)
{
    // from_chars would accept a minus sign, so the first character is checked for a digit.
    // Characters after the number are ignored, as in "12ab", which gives 12, while 2147483648 is
    // out of range and fails.
    if (first == last || *first < '0' || *first > '9') return false;
    auto [ptr, ec] = std::from_chars(first, last, out);
    (void)ptr;
    return ec == std::errc();
}

}  // namespace

// accept leaves out a negative id, so an acknowledgement given one is sent with id 0 instead. An
// event keeps -1, which means that it carries no id.
packet::packet(const std::string& nsp, const message::ptr& msg, int pack_id, bool is_ack)
    : m_frame(frame_message),
      m_type((is_ack ? type_ack : type_event) | type_undetermined),
      m_nsp(nsp),
      m_pack_id(is_ack && pack_id < 0 ? 0 : pack_id),
      m_message(msg)
{
}

packet::packet(frame_type frame) : m_frame(frame), m_type(type_undetermined), m_pack_id(-1) {}

packet::packet(type t, const std::string& nsp, const message::ptr& msg)
    : m_frame(frame_message), m_type(t), m_nsp(nsp), m_pack_id(-1), m_message(msg)
{
}

packet::packet() : m_frame(frame_message), m_type(type_undetermined), m_pack_id(-1) {}

// Reads frame digit, type digit, attachment count with a dash, namespace with a comma, id and
// JSON, in that order. For 451-/chat,7["a"] that gives frame 4, type 5, one attachment, namespace
// "/chat" and id 7. False means that nothing more is awaited, which covers rejected text too, so
// callers have to ask is_valid as well.
bool packet::parse(const std::string& text)
{
    m_message.reset();
    m_pack_id = -1;
    m_buffers.clear();
    m_pending_buffers = 0;
    m_nsp.clear();
    m_valid = true;
    if (text.empty()) {
        m_valid = false;
        return false;
    }
    m_frame = text[0] - '0';
    size_t pos = 1;
    if (m_frame == frame_message) {
        if (text.size() < 2) {
            m_type = -1;
            return false;
        }
        m_type = text[1] - '0';
        if (m_type < type_connect || m_type > type_binary_ack) return false;
        pos = 2;
        if (m_type == type_binary_event || m_type == type_binary_ack) {
            size_t dash = text.find('-', pos);
            int count = 0;
            if (dash == std::string::npos || !leading_int(text.data() + pos, text.data() + dash, count) ||
                count < 0) {
                m_valid = false;
                return false;
            }
            m_pending_buffers = static_cast<unsigned>(count);
            pos = dash + 1;
        }
    }

    // Whichever of these characters comes first decides: a slash ahead of any JSON starts a
    // namespace, while in 42["/a"] the bracket is found first and the namespace is "/".
    size_t start = text.find_first_of("{[\"/", pos);
    if (start == std::string::npos) {
        m_nsp = "/";
        return false;
    }
    if (text[start] == '/') {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            m_nsp = text.substr(start);
            return false;
        }
        m_nsp = text.substr(start, comma - start);
        pos = comma + 1;
        start = text.find_first_of("\"[{", pos);
        if (start == std::string::npos) return false;
    } else {
        m_nsp = "/";
    }

    // Whatever lies between the namespace and the JSON has to be the id: in 4212["a"] it is 12.
    // With nothing in between, the id stays -1.
    if (start > pos && !leading_int(text.data() + pos, text.data() + start, m_pack_id)) {
        m_pack_id = -1;
        m_valid = false;
        return false;
    }

    // The JSON is kept as text because its placeholders can't be resolved yet. It takes the first
    // slot of m_buffers, and parse_buffer counts on that. An announced count of 0 skips this and
    // converts at once.
    if (m_frame == frame_message && (m_type == type_binary_event || m_type == type_binary_ack) &&
        m_pending_buffers > 0) {
        m_buffers.push_back(std::make_shared<std::string>(text.substr(start)));
        return true;
    }
    m_message = parse_json(text.data() + start, text.size() - start, {});
    return false;
}

bool packet::parse_buffer(const std::string& bytes)
{
    if (m_pending_buffers == 0) return false;
    // substr(1) throws on an empty string, hence the separate case.
    m_buffers.push_back(std::make_shared<std::string>(bytes.empty() ? std::string() : bytes.substr(1)));
    if (--m_pending_buffers > 0) return true;
    // Leaving out the JSON in slot 0 makes placeholder number 0 refer to the first attachment
    // received.
    std::vector<buffer_ptr> attachments(m_buffers.begin() + 1, m_buffers.end());
    const std::string& json = *m_buffers.front();
    m_message = parse_json(json.data(), json.size(), attachments);
    // json refers into m_buffers, so the list may be cleared only after the conversion.
    m_buffers.clear();
    return false;
}

// Writes the layout that parse reads. An event with one binary value for "/chat" and no id starts
// with 451-/chat, and the JSON follows the comma. text is overwritten, whereas attachments is
// appended to.
bool packet::accept(std::string& text, std::vector<buffer_ptr>& attachments) const
{
    text.assign(1, static_cast<char>('0' + m_frame));
    if (m_frame != frame_message) return false;

    std::string json;
    // Collected apart from the caller's list, so that the count and the placeholder numbers start
    // from zero even if that list already holds entries.
    std::vector<buffer_ptr> collected;
    if (m_message) {
        rapidjson::StringBuffer buffer;
        writer_type writer(buffer);
        write_json(m_message, writer, collected);
        json.assign(buffer.GetString(), buffer.GetSize());
    }
    int t = m_type & ~type_undetermined;
    if (!collected.empty()) {
        if (t == type_event)
            t = type_binary_event;
        else if (t == type_ack)
            t = type_binary_ack;
    }
    text += static_cast<char>('0' + t);
    if (!collected.empty()) {
        text += std::to_string(collected.size());
        text += '-';
    }
    const bool has_id = m_pack_id >= 0;
    if (!m_nsp.empty() && m_nsp != "/") {
        text += m_nsp;
        // The comma only separates the namespace from what follows; parse takes a namespace
        // without one to the end of the text.
        if (has_id || m_message) text += ',';
    }
    if (has_id) text += std::to_string(m_pack_id);
    text += json;
    const bool has_attachments = !collected.empty();
    attachments.insert(attachments.end(), collected.begin(), collected.end());
    return has_attachments;
}

// An override replaces the stored callback for this call only; with neither set, nothing is
// encoded. The text has to go first because it tells the receiver how many attachments to expect.
void packet_manager::encode(const packet& p, const encode_callback_function& override_encode) const
{
    const encode_callback_function& callback = override_encode ? override_encode : m_encode_callback;
    if (!callback) return;
    std::string text;
    std::vector<packet::buffer_ptr> attachments;
    p.accept(text, attachments);
    callback(false, std::make_shared<const std::string>(std::move(text)));
    for (const auto& attachment : attachments) callback(true, attachment);
}

void packet_manager::put_payload(const std::string& payload)
{
    if (payload.empty()) return;
    if (payload[0] == '\x04') {
        // An attachment that no packet is waiting for is dropped.
        if (!m_partial_packet) return;
        if (!m_partial_packet->parse_buffer(payload)) {
            // Taken out of the member first, so the callback can call reset or put_payload without
            // destroying the packet it is reading.
            std::unique_ptr<packet> done = std::move(m_partial_packet);
            if (m_decode_callback) m_decode_callback(*done);
        }
        return;
    }
    auto p = std::make_unique<packet>();
    bool awaiting = p->parse(payload);
    if (!p->is_valid()) return;
    if (awaiting) {
        // A packet still waiting for attachments is discarded here in favour of the new one.
        m_partial_packet = std::move(p);
        return;
    }
    if (m_decode_callback) m_decode_callback(*p);
}

// Drops a half-received packet, so attachments of an old connection can't complete it; the
// callbacks stay set.
void packet_manager::reset()
{
    m_partial_packet.reset();
}

}  // namespace sio
