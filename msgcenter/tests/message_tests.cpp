/*
 * Checks the message value types by themselves, without the packet codec. The tests build values
 * through the static create functions and read them back through the getters of the common base,
 * including getters that do not match the kind held. Lists and maps are reached in two ways: a
 * mutable getter hands out a container to fill, and a const one only reads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "socketio/sio_message.h"

using namespace sio;

TEST(MessageValues, GettersOnTheWrongKindAnswerNeutralValues)
{
    auto i = int_message::create(3);
    EXPECT_EQ(i->get_flag(), message::flag_integer);
    EXPECT_DOUBLE_EQ(i->get_double(), 3.0);
    EXPECT_EQ(i->get_string(), "");
    EXPECT_FALSE(i->get_bool());
    EXPECT_EQ(i->get_binary(), nullptr);
    // std::as_const selects the const overload; a plain call through the pointer would pick the
    // mutable getter and test a different path.
    EXPECT_TRUE(std::as_const(*i).get_vector().empty());
    EXPECT_TRUE(std::as_const(*i).get_map().empty());

    auto d = double_message::create(2.5);
    EXPECT_EQ(d->get_int(), 0);
    EXPECT_DOUBLE_EQ(d->get_double(), 2.5);
    EXPECT_EQ(null_message::create()->get_flag(), message::flag_null);
}

// A caller that fills a neutral list or map keeps it: a later call, on the
// same value or another, neither empties it nor sees its items.
TEST(MessageValues, NeutralContainersAreSafeToHold)
{
    auto a = string_message::create("a");
    auto b = int_message::create(1);
    // Bound by reference, since a copy would prove nothing about the container the getter handed
    // out.
    auto& list_a = a->get_vector();
    list_a.push_back(int_message::create(7));
    auto& map_a = a->get_map();
    map_a["k"] = null_message::create();

    EXPECT_TRUE(a->get_vector().empty());
    EXPECT_TRUE(a->get_map().empty());
    EXPECT_TRUE(b->get_vector().empty());
    EXPECT_TRUE(b->get_map().empty());
    EXPECT_TRUE(std::as_const(*a).get_vector().empty());
    EXPECT_TRUE(std::as_const(*a).get_map().empty());
    // Read last on purpose: the getter calls above must leave the held list with its one item.
    ASSERT_EQ(list_a.size(), 1u);
    EXPECT_EQ(list_a[0]->get_int(), 7);
    EXPECT_EQ(map_a.size(), 1u);
    EXPECT_EQ(b->get_string(), "");
}

// Run under ThreadSanitizer: several threads asking one value for its
// neutral containers must not race, and each keeps what it wrote.
TEST(MessageValues, NeutralGettersAreSafeAcrossThreads)
{
    auto shared = bool_message::create(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The capture copies the pointer, not the value, so all four threads call the getters of
        // one object.
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i) {
                auto& list = shared->get_vector();
                auto& map = shared->get_map();
                list.push_back(nullptr);
                map["x"] = nullptr;
                ASSERT_TRUE(shared->get_string().empty());
                ASSERT_TRUE(std::as_const(*shared).get_vector().empty());
                // Exactly one item is expected in every round, so each mutable call has to start
                // from an empty container; one kept between rounds would show 2 in the second.
                ASSERT_EQ(list.size(), 1u);
                ASSERT_EQ(map.size(), 1u);
            }
        });
    }
    for (auto& t : threads) t.join();
}

TEST(MessageValues, TextKeepsZeroBytesAndObjectsSortKeys)
{
    // The explicit length is needed: built from the bare literal, the string would end at the zero
    // byte and hold only "a".
    const std::string text("a\0b", 3);
    EXPECT_EQ(string_message::create(text)->get_string().size(), 3u);

    auto o = object_message::create();
    o->get_map()["zeta"] = int_message::create(1);
    o->get_map()["Alpha"] = int_message::create(2);
    o->get_map()["beta"] = int_message::create(3);
    std::vector<std::string> keys;
    for (const auto& [k, v] : std::as_const(*o).get_map()) keys.push_back(k);
    // Keys sort by byte value, so "Alpha" (A is 65) comes before "beta" (b is 98) although "zeta"
    // went in first.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
}

TEST(MessageValues, ListBecomesEventArray)
{
    message_list list{int_message::create(1), string_message::create("x")};
    auto array = list.to_array_message("name");
    const auto& items = std::as_const(*array).get_vector();
    // The name is put in front of the two items, giving 3; without a name the list converts to
    // just its 2 items, as the last check shows.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->get_string(), "name");
    EXPECT_EQ(items[1]->get_int(), 1);
    EXPECT_EQ(items[2]->get_string(), "x");
    EXPECT_EQ(std::as_const(*list.to_array_message()).get_vector().size(), 2u);
}
