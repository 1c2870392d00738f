// The MD5 digest of RFC 1321, fed bytes, finished once, then read as hex.
#pragma once

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

// The digest of RFC 1321.
class Md5Context {
public:
    // Data may arrive in pieces of any size. Fed 70 bytes when empty, it transforms the first 64
    // through the buffer and keeps 6 for the next call.
    void Update(const unsigned char* data, size_t length)
    {
        // The fill level of the buffer is not stored but derived from the bit count, so it must be
        // read before m_bits grows.
        size_t index = static_cast<size_t>((m_bits >> 3) & 63);
        m_bits += static_cast<uint64_t>(length) << 3;
        size_t room = 64 - index;
        size_t i = 0;
        if (length >= room) {
            memcpy(m_buffer + index, data, room);
            Transform(m_buffer);
            // Full blocks are transformed straight from the caller's memory; only the tail is
            // copied.
            for (i = room; i + 63 < length; i += 64) Transform(data + i);
            index = 0;
        }
        memcpy(m_buffer + index, data + i, length - i);
    }

    // Call it once, after the last Update: the padding goes through Update like data, so a second
    // call would change the digest.
    void Finish()
    {
        unsigned char bits[8];
        // The length is saved, low byte first, before the padding below is counted into m_bits.
        for (int i = 0; i < 8; ++i) bits[i] = static_cast<unsigned char>(m_bits >> (8 * i));
        static const unsigned char padding[64] = {0x80};
        size_t index = static_cast<size_t>((m_bits >> 3) & 63);
        // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes buffered it adds 53;
        // with 60 it adds 60 and spills into another block. The result lies between 1 and 64, so
        // the padding array suffices.
        size_t padLength = index < 56 ? 56 - index : 120 - index;
        Update(padding, padLength);
        Update(bits, 8);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m_digest[i * 4 + j] = static_cast<unsigned char>(m_state[i] >> (8 * j));
        m_finished = true;
    }

    std::string Hex() const
    {
        // An empty string marks a digest that is not ready, so the zeroed m_digest is not taken
        // for a result.
        if (!m_finished) return {};
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char b : m_digest) {
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        }
        return out;
    }

private:
    // n must stay within 1 to 31, as a shift by 32 is undefined; the table S holds 4 to 23.
    static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    void Transform(const unsigned char block[64])
    {
        static const uint32_t K[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        uint32_t M[16];
        // Assembling words byte by byte gives the same result on any byte order and needs no
        // alignment: 01 02 03 04 becomes 0x04030201.
        for (int i = 0; i < 16; ++i)
            M[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
                   (static_cast<uint32_t>(block[i * 4 + 2]) << 16) |
                   (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            uint32_t next = d;
            d = c;
            c = b;
            // Here c already holds the old b, while b and a are still the old values; moving this
            // line above the two copies would break the rotation of the four words.
            b = b + Rotate(a + f + K[i] + M[g], S[i]);
            a = next;
        }
        // The block's result is added to the previous state, which chains the blocks together and
        // makes their order matter.
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
    }

    uint32_t m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t m_bits = 0;
    unsigned char m_buffer[64] = {};
    bool m_finished = false;
    unsigned char m_digest[16] = {};
};

// Writes the lower-case hex digest; a context never finished writes nothing.
std::ostream& operator<<(std::ostream& out, const Md5Context& context);
