/*
 * Checks the rules of the client that need no server: how reconnection delays grow, how the
 * connect address is built, which schemes are accepted and how socket names are normalised. The
 * functions are called with fixed inputs, the time included, so the results do not vary between
 * runs. The clients made here are not connected.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "socketio/internal/sio_client_impl.h"

using namespace sio;

TEST(ReconnectDelay, GrowsByHalfUpToTheMaximum)
{
    struct Case {
        unsigned made, delay, max, expected;
    };
    // Each attempt already made multiplies the delay by 1.5, and the fraction is dropped: 100
    // after three attempts is 337.5, so 337. From 5000 the fourth step would be 25312.5, which the
    // maximum cuts to 25000.
    const Case cases[] = {
        {0, 5000, 25000, 5000},       {1, 5000, 25000, 7500},  {2, 5000, 25000, 11250},
        {3, 5000, 25000, 16875},      {4, 5000, 25000, 25000}, {29, 5000, 25000, 25000},
        {1000, 5000, 25000, 25000},   {3, 100, 1000, 337},     {2, 30000, 30000, 30000},
        {40, 1, 4294967295u, 431439},  // the exponent stops at 32
    };
    for (const auto& c : cases)
        EXPECT_EQ(reconnect_delay(c.made, c.delay, c.max), c.expected)
            << c.made << " " << c.delay << " " << c.max;
}

TEST(ConnectAddress, QueryKeysAreSortedAndValuesPercentEncoded)
{
    // In UTF-8 ü is the two bytes C3 BC, each escaped on its own. An empty value still keeps its
    // key and equals sign.
    std::map<std::string, std::string> query{
        {"utoken", "a b&c=d"}, {"clientType", "pc"}, {"uid", "ü~-._/"}, {"language", ""}};
    EXPECT_EQ(encode_query(query), "&clientType=pc&language=&uid=%C3%BC~-._%2F&utoken=a%20b%26c%3Dd");
}

TEST(ConnectAddress, KeepsOnlySchemeHostAndPort)
{
    struct Case {
        const char* base;
        const char* expected;
    };
    // A port that is not given follows from the scheme, 443 for TLS and 80 for plain; an IPv6 host
    // keeps its brackets.
    const Case cases[] = {
        {"https://push.example",
         "wss://push.example:443/socket.io/?EIO=3&transport=websocket&t=1700000000&k=v"},
        {"http://push.example:8080/some/path?x=1",
         "ws://push.example:8080/socket.io/?EIO=3&transport=websocket&t=1700000000&k=v"},
        {"ws://127.0.0.1", "ws://127.0.0.1:80/socket.io/?EIO=3&transport=websocket&t=1700000000&k=v"},
        {"wss://[::1]:9443/", "wss://[::1]:9443/socket.io/?EIO=3&transport=websocket&t=1700000000&k=v"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_connect_address(c.base, "&k=v", 1700000000), c.expected) << c.base;
}

TEST(ConnectAddress, SchemeChoosesTlsOrFails)
{
    EXPECT_FALSE(is_tls("http://h"));
    EXPECT_FALSE(is_tls("ws://h:1"));
    EXPECT_TRUE(is_tls("https://h"));
    EXPECT_TRUE(is_tls("wss://h/x"));
    for (const char* bad : {"ftp://h", "", "push.example", "http//h"}) {
        try {
            is_tls(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "unsupported URI scheme") << bad;
        }
        // The constructor already rejects the address, before a connect.
        EXPECT_THROW(client c(bad), std::runtime_error);
    }
}

TEST(ClientSockets, NamesAreNormalisedToOneSocket)
{
    client c("http://127.0.0.1:1");
    // Compares pointers: both spellings must give the very same socket object.
    EXPECT_EQ(c.socket(""), c.socket("/"));
    EXPECT_EQ(c.socket("room"), c.socket("/room"));
    EXPECT_NE(c.socket("/room"), c.socket("/"));
    EXPECT_EQ(c.socket("room")->get_namespace(), "/room");
    EXPECT_FALSE(c.opened());
    EXPECT_EQ(c.get_http_status(), 0);
}
