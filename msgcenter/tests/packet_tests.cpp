/*
 * Drives the packet codec in both directions and compares the results as text. One helper feeds
 * strings to a packet manager and collects the packets its callback delivers; another sends one
 * packet through a manager and sorts the payloads into text and binary. A third flattens a message
 * tree to a string, so an expected value fits in a table row. The tables pin exact wire forms, and
 * the round-trip test chains both directions. Each helper call makes its own manager, so no
 * half-finished packet leaks from one case into the next.
 */
#include <gtest/gtest.h>

#include <optional>

#include "socketio/internal/sio_packet.h"

using namespace sio;

namespace {

// A compact, order-preserving picture of a value, for comparisons.
std::string show(const message::ptr& m)
{
    // An empty pointer prints as "-" and a null message as "null", so a case can tell a value that
    // is absent from an explicit null.
    if (!m) return "-";
    switch (m->get_flag()) {
        case message::flag_integer:
            return std::to_string(m->get_int());
        case message::flag_double:
            // The d prefix keeps a double apart from an integer of the same value. std::to_string
            // writes six decimals, so 1.5 becomes d1.500000.
            return "d" + std::to_string(m->get_double());
        case message::flag_string:
            return "'" + m->get_string() + "'";
        case message::flag_binary:
            return "bin(" + (m->get_binary() ? *m->get_binary() : std::string("null")) + ")";
        case message::flag_array: {
            std::string s = "[";
            // The comma follows each item, the last one included, so expected strings end in ",]"
            // unless the array is empty.
            for (const auto& item : std::as_const(*m).get_vector()) s += show(item) + ",";
            return s + "]";
        }
        case message::flag_object: {
            std::string s = "{";
            // Members come out in the map's key order, not in the order of the JSON text: the
            // handshake case sends sid first but expects pingInterval first.
            for (const auto& [k, v] : std::as_const(*m).get_map()) s += k + ":" + show(v) + ",";
            return s + "}";
        }
        case message::flag_boolean:
            return m->get_bool() ? "true" : "false";
        case message::flag_null:
            return "null";
    }
    return "?";
}

struct Decoded {
    std::vector<packet> packets;
};

// Feeds WebSocket messages to a packet manager and collects what it decodes.
std::vector<packet> decode(const std::vector<std::string>& messages)
{
    packet_manager mgr;
    std::vector<packet> out;
    // Installed before the first payload goes in. It stores a copy, because the packet is only
    // lent to the callback. Packets need not match messages one to one: malformed text adds none,
    // and a binary event with two attachments takes three messages to add one.
    mgr.set_decode_callback([&](const packet& p) { out.push_back(p); });
    for (const auto& m : messages) mgr.put_payload(m);
    return out;
}

struct Encoded {
    std::vector<std::string> text;
    std::vector<std::string> binary;
};

Encoded encode(const packet& p)
{
    packet_manager mgr;
    Encoded out;
    // May run several times for one packet, once for the text and once for each attachment. Order
    // is kept within each list, but not between text and binary.
    mgr.set_encode_callback([&](bool binary, const packet::buffer_ptr& payload) {
        (binary ? out.binary : out.text).push_back(*payload);
    });
    mgr.encode(p);
    return out;
}

message::ptr array(std::initializer_list<message::ptr> items)
{
    auto a = array_message::create();
    a->get_vector().assign(items.begin(), items.end());
    return a;
}

message::ptr bytes(const std::string& b)
{
    return binary_message::create(std::make_shared<std::string>(b));
}

}  // namespace

// One row of the parse table. An id of -1 means that the text carries no id, and payload is
// written in the notation of show.
struct ParseCase {
    const char* name;
    std::string text;
    int frame;
    int type;
    const char* nsp;
    int id;
    std::string payload;
};

// Names the case in test listings.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class PacketParse : public testing::TestWithParam<ParseCase> {};

TEST_P(PacketParse, DecodesTextMessages)
{
    const ParseCase& c = GetParam();
    auto packets = decode({c.text});
    // Must be an ASSERT: with no packet decoded, going on would index an empty vector.
    ASSERT_EQ(packets.size(), 1u) << c.text;
    const packet& p = packets[0];
    EXPECT_EQ(p.get_frame(), c.frame);
    // Only message frames have a type to compare; the handshake and pong rows hold 0 there just to
    // fill the field.
    if (c.frame == packet::frame_message) {
        EXPECT_EQ(p.get_type(), c.type);
    }
    EXPECT_EQ(p.get_nsp(), c.nsp);
    EXPECT_EQ(p.get_pack_id(), c.id);
    EXPECT_EQ(show(p.get_message()), c.payload);
}

// In 42/room,7["e",1] the 4 is the frame, 2 the type, /room the namespace, 7 the id, and the rest
// is JSON. Without a namespace the result is "/", and 4312[] reads as type 3 with id 12.
// 18446744073709551615 is above the signed 64-bit range and must leave an empty item, while
// -9223372036854775808, the lowest value in that range, is kept. Invalid JSON still delivers a
// packet, with a null message.
INSTANTIATE_TEST_SUITE_P(
    Codec, PacketParse,
    testing::Values(
        ParseCase{"connect", "40", 4, 0, "/", -1, "-"},
        ParseCase{"push_event", R"(42["pushMessageReturn","CAcSA2FiYw=="])", 4, 2, "/", -1,
                  "['pushMessageReturn','CAcSA2FiYw==',]"},
        ParseCase{"namespace_and_id", R"(42/room,7["e",1])", 4, 2, "/room", 7, "['e',1,]"},
        ParseCase{"namespace_only", "40/room", 4, 0, "/room", -1, "-"},
        ParseCase{"ack_with_id", "4312[]", 4, 3, "/", 12, "[]"},
        ParseCase{"handshake", R"(0{"sid":"abc","pingInterval":25000})", 0, 0, "/", -1,
                  "{pingInterval:25000,sid:'abc',}"},
        ParseCase{"pong_with_probe", "3probe", 3, 0, "/", -1, "-"},
        ParseCase{"unknown_type_reaches_no_namespace", "49[1]", 4, 9, "", -1, "-"},
        ParseCase{"invalid_json_is_null", "42[1,", 4, 2, "/", -1, "null"},
        ParseCase{"too_large_integer_is_empty", "42[18446744073709551615,1.5,-9223372036854775808]", 4, 2,
                  "/", -1, "[-,d1.500000,-9223372036854775808,]"},
        ParseCase{"placeholder_without_attachments_is_empty", R"(42["e",{"_placeholder":true,"num":0}])", 4,
                  2, "/", -1, "['e',-,]"},
        ParseCase{"later_member_replaces_earlier", R"(42[{"a":1,"a":2}])", 4, 2, "/", -1, "[{a:2,},]"},
        ParseCase{"zero_byte_in_text", std::string("42[\"a\\u0000b\"]"), 4, 2, "/", -1,
                  std::string("['a\0b',]", 8)}),
    [](const auto& info) { return info.param.name; });

TEST(PacketCodec, MalformedNumbersDropThePacket)
{
    // The texts fail in different places: letters where an id belongs, an id of eleven nines that
    // overflows 32 bits, an attachment count that is not a number, is absent or is too large, and
    // no frame digit at all.
    for (const std::string text :
         {"42abc[1]", "4299999999999[1]", "45x-[1]", "45-[1]", "4599999999999-[1]", ""})
        EXPECT_TRUE(decode({text}).empty()) << text;
}

TEST(PacketCodec, DeepNestingBecomesNullWithoutExhaustingTheStack)
{
    // Builds 100000 nested arrays. A parser that recursed once per level without a limit could run
    // out of stack here. The packet is still delivered, with the same null message as for invalid
    // JSON.
    std::string deep = "42" + std::string(100000, '[') + std::string(100000, ']');
    auto packets = decode({deep});
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(show(packets[0].get_message()), "null");
}

TEST(PacketCodec, AttachmentsCompleteABinaryEvent)
{
    // The stray attachment comes before any header and must be ignored. The 2 in 452- announces
    // two attachments, and placeholders pick them by num, not by position, so num 1 gets "second"
    // although it stands first. The literal is split after \x04 because the f of "first" is a hex
    // digit and would be read as part of the escape.
    auto packets =
        decode({"\x04stray", R"(452-["e",{"_placeholder":true,"num":1},[{"_placeholder":true,"num":0}]])",
                std::string("\x04"
                            "first"),
                std::string("\x04"
                            "second")});
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].get_type(), packet::type_binary_event);
    EXPECT_EQ(show(packets[0].get_message()), "['e',bin(second),[bin(first),],]");
}

TEST(PacketCodec, ANewBinaryPacketReplacesAnUnfinishedOne)
{
    // The second header arrives while the first still waits for its attachment. The one attachment
    // then completes the new packet, and the old one is never delivered.
    auto packets = decode({R"(451-["old",{"_placeholder":true,"num":0}])",
                           R"(451-["new",{"_placeholder":true,"num":0}])",
                           std::string("\x04"
                                       "x")});
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(show(packets[0].get_message()), "['new',bin(x),]");
}

// One row of the encode table. The packet is built by a function, so it comes into being when the
// test runs and not while the table is set up. Entries in binary start with the byte \x04.
struct EncodeCase {
    const char* name;
    std::function<packet()> make;
    std::vector<std::string> text;
    std::vector<std::string> binary;
};

// Names the case in test listings.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PacketEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(PacketEncode, WritesTheWireForm)
{
    const EncodeCase& c = GetParam();
    Encoded e = encode(c.make());
    // Both lists are compared whole, so a surplus, missing or reordered payload fails too.
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.binary, c.binary);
}

// The default namespace is left out of the text, and another one is followed by a comma only when
// more comes after it: 42/room,3["e"] but 40/room. An ack made with id -1 is written with id 0,
// giving 430[].
INSTANTIATE_TEST_SUITE_P(
    Codec, PacketEncode,
    testing::Values(
        EncodeCase{"event_with_id",
                   [] {
                       return packet("/", array({string_message::create("e"), int_message::create(1)}), 3);
                   },
                   {R"(423["e",1])"},
                   {}},
        EncodeCase{"event_in_namespace",
                   [] { return packet("/room", array({string_message::create("e")}), 3); },
                   {R"(42/room,3["e"])"},
                   {}},
        EncodeCase{"ack_always_has_an_id", [] { return packet("/", array({}), -1, true); }, {"430[]"}, {}},
        EncodeCase{
            "namespace_connect", [] { return packet(packet::type_connect, "/room"); }, {"40/room"}, {}},
        EncodeCase{"namespace_disconnect", [] { return packet(packet::type_disconnect, "/"); }, {"41"}, {}},
        EncodeCase{"ping", [] { return packet(packet::frame_ping); }, {"2"}, {}},
        EncodeCase{
            "binary_event",
            [] {
                // Attachments are numbered in the order the tree is walked. "0" is met first and
                // gets num 0; the object's members follow in key order, so a gets 1 and z gets 2
                // although z was inserted first.
                auto obj = object_message::create();
                obj->get_map()["z"] = bytes("Z");
                obj->get_map()["a"] = bytes("A");
                return packet("/", array({string_message::create("e"), bytes("0"), obj}));
            },
            {R"(453-["e",{"_placeholder":true,"num":0},{"a":{"_placeholder":true,"num":1},"z":{"_placeholder":true,"num":2}}])"},
            {"\x04"
             "0",
             "\x04"
             "A",
             "\x04"
             "Z"}},
        EncodeCase{"binary_ack",
                   [] { return packet("/x", array({bytes("b")}), 5, true); },
                   {R"(461-/x,5[{"_placeholder":true,"num":0}])"},
                   {"\x04"
                    "b"}},
        EncodeCase{"text_with_zero_byte_and_non_finite_double",
                   [] {
                       return packet("/", array({string_message::create(std::string("a\0b", 3)),
                                                 double_message::create(1.0 / 0.0), null_message::create(),
                                                 bool_message::create(false), message::ptr()}));
                   },
                   {R"(42["a\u0000b",null,null,false,null])"},
                   {}}),
    [](const auto& info) { return info.param.name; });

// Every packet form goes out and comes back unchanged.
TEST(PacketCodec, EveryFormRoundTrips)
{
    auto obj = object_message::create();
    obj->get_map()["n"] = int_message::create(-5);
    obj->get_map()["d"] = double_message::create(0.25);
    obj->get_map()["t"] = bool_message::create(true);
    // Awkward bytes on purpose: a zero, the value that also marks a binary payload, and one that
    // can't occur in UTF-8.
    obj->get_map()["b"] = bytes(std::string("\x00\x04\xff", 3));
    const message::ptr payloads[] = {
        array({string_message::create("ev"), obj, array({bytes("q"), null_message::create()})}),
        array({string_message::create("ev"), string_message::create("ü \"quoted\" \\")}),
        array({}),
    };
    // Combines two namespaces, three ids, event or ack, and three payloads, which makes 36 round
    // trips.
    for (const std::string nsp : {"/", "/room"}) {
        for (int id : {-1, 0, 42}) {
            for (bool is_ack : {false, true}) {
                for (const auto& payload : payloads) {
                    packet original(nsp, payload, id, is_ack);
                    Encoded e = encode(original);
                    // The text has to come first, since it announces how many attachments follow;
                    // attachments sent ahead of it would be ignored as strays.
                    std::vector<std::string> wire = e.text;
                    wire.insert(wire.end(), e.binary.begin(), e.binary.end());
                    auto back = decode(wire);
                    ASSERT_EQ(back.size(), 1u) << wire[0];
                    // The packet is made without naming a binary type; the encoder's own output
                    // decides which type to expect. Only the first payload contains binary values.
                    const bool binary = !e.binary.empty();
                    int expected_type = is_ack ? (binary ? packet::type_binary_ack : packet::type_ack)
                                               : (binary ? packet::type_binary_event : packet::type_event);
                    EXPECT_EQ(back[0].get_type(), expected_type) << wire[0];
                    EXPECT_EQ(back[0].get_nsp(), nsp) << wire[0];
                    // An ack built with -1 comes back as 0, because it is always written with an
                    // id. An event keeps -1, meaning none.
                    EXPECT_EQ(back[0].get_pack_id(), is_ack && id < 0 ? 0 : id) << wire[0];
                    EXPECT_EQ(show(back[0].get_message()), show(payload)) << wire[0];
                }
            }
        }
    }
    for (int type : {packet::type_connect, packet::type_disconnect}) {
        for (const std::string nsp : {"/", "/room"}) {
            Encoded e = encode(packet(static_cast<packet::type>(type), nsp));
            auto back = decode(e.text);
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0].get_type(), type);
            EXPECT_EQ(back[0].get_nsp(), nsp);
        }
    }
    // An error carries a bare string as its payload, not an array as events and acks do.
    Encoded error = encode(packet(packet::type_error, "/room", string_message::create("denied")));
    auto back = decode(error.text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].get_type(), packet::type_error);
    EXPECT_EQ(show(back[0].get_message()), "'denied'");
}
