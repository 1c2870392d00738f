/*
 * Checks the two steps that turn a pushed text into a message: strict Base64 decoding, then
 * parsing the bytes as a vdn_message. A small encoder on the test side produces the inputs from
 * raw bytes, so wrong data can be wrapped in correct Base64 and reach the second step. The two
 * functions report failure differently: Base64Decode returns the error text, empty on success,
 * while DecodePushPayload returns false and fills its error argument.
 */
#include <gtest/gtest.h>

#include "payload.h"
#include "vdnMsg.pb.h"

namespace {

std::string encode_base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte such as 0xff would otherwise
        // extend its sign over the other bits. "ABC" packs to 0x414243, which splits into 16, 20,
        // 9 and 3, giving "QUJD".
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    // The loop leaves zero, one or two bytes over. One byte fills two characters and takes two
    // padding signs, so "A" gives "QQ=="; with none left nothing is added.
    if (bytes.size() - i == 1) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

sio::message::ptr text(const std::string& s)
{
    return sio::string_message::create(s);
}

}  // namespace

struct Base64Case {
    const char* input;
    bool ok;
    std::string output;
};

TEST(Base64, DecodesStrictly)
{
    const Base64Case cases[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"CAcSA2FiYw==", true,
         std::string("\x08\x07\x12\x03"
                     "abc",
                     7)},
        {"abcde", false, ""},  // length not a multiple of 4
        {"QU!D", false, ""},   // outside the alphabet
        {"Q=JD", false, ""},   // padding in the middle
        {"Q===", false, ""},   // too much padding
        {"QUJD\n", false, ""},
    };
    for (const auto& c : cases) {
        // The preset text shows that a failed decode leaves the output as it was.
        std::string out = "untouched";
        std::string error = Base64Decode(c.input, out);
        EXPECT_EQ(error.empty(), c.ok) << c.input << ": " << error;
        EXPECT_EQ(out, c.ok ? c.output : "untouched") << c.input;
    }
    std::string unused;
    EXPECT_EQ(Base64Decode("abcde", unused), "Input data size is not a multiple of 4");
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Dropping 0 to 4 leading bytes gives lengths 256 down to 252, which covers each remainder
    // modulo 3 and so each form of padding.
    for (size_t n = 0; n < 5; ++n) {
        std::string bytes = all.substr(n);
        std::string out;
        ASSERT_EQ(Base64Decode(encode_base64(bytes), out), "");
        EXPECT_EQ(out, bytes);
    }
}

TEST(PushPayload, DecodesAVdnMessage)
{
    vdn_message msg;
    // 4294967303 does not fit in 32 bits; narrowed on the way, it would arrive as 7.
    msg.set_type((int64_t{1} << 32) + 7);
    msg.set_message(std::string("h\0llo ü", 8));
    msg.set_from("server");
    msg.set_to("u1");
    // A field this schema does not know (number 9, varint) is skipped.
    std::string bytes = msg.SerializeAsString() + std::string("\x48\x01", 2);

    PushMessage out;
    std::string error;
    ASSERT_TRUE(DecodePushPayload(text(encode_base64(bytes)), out, error)) << error;
    EXPECT_EQ(out.type, (int64_t{1} << 32) + 7);
    EXPECT_EQ(out.message, std::string("h\0llo ü", 8));
    EXPECT_EQ(out.from, "server");
    EXPECT_EQ(out.to, "u1");

    // The text holds the bytes 08 07 12 03 and "abc": field 1 with the value 7, then field 2 with
    // a length of 3.
    ASSERT_TRUE(DecodePushPayload(text("CAcSA2FiYw=="), out, error));
    EXPECT_EQ(out.type, 7);
    EXPECT_EQ(out.message, "abc");
}

// What is not a message is reported, never delivered as type 0 and "".
TEST(PushPayload, RejectsWhatIsNotAMessage)
{
    // c3 opens a two-byte UTF-8 sequence, but 28 can't continue it. The Base64 and the field
    // lengths are correct, so only the text itself gives a reason to reject.
    std::string bytes = std::string("\x08\x01\x12\x02\xc3\x28", 6);  // type 1, message with invalid UTF-8
    const sio::message::ptr payloads[] = {
        nullptr,
        sio::int_message::create(5),
        text(""),
        text("abcde"),
        text("QU!D"),
        text(encode_base64("\xff\xff\xff")),  // not a protobuf encoding
        text(encode_base64(bytes)),
        text(encode_base64(std::string("\x12\x05"
                                       "ab",
                                       4))),  // truncated field
    };
    for (const auto& p : payloads) {
        // Fresh for each payload, so an error left by the previous one can't satisfy the check
        // below.
        PushMessage out;
        std::string error;
        EXPECT_FALSE(DecodePushPayload(p, out, error)) << (p ? p->get_string() : "null");
        EXPECT_FALSE(error.empty());
    }
}
