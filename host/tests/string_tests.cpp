// The host's wide string: the order the class caches rely on, and texts
// that fit inside the string or live on the heap.
#include <gtest/gtest.h>

#include <string>

#include "vrbase/string.h"

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(VrStringCompare, OrdersByUnsignedCharacterCodes)
{
    const std::wstring longA(60, L'a');
    const std::wstring longB = longA.substr(0, 59) + L'b';
    struct Case {
        std::wstring a, b;
        int expected;
    } cases[] = {
        {L"WallType", L"WallType", 0},
        {L"WallType", L"WallTypeCore", -1},  // a prefix precedes
        {L"WallTypeCore", L"WallType", 1},
        {L"", L"A", -1},
        {L"", L"", 0},
        {L"Zeta", L"alpha", -1},  // upper case codes come first
        {L"A", std::wstring(1, wchar_t(0xFFFF)), -1},
        {longA, longB, -1},  // texts kept on the heap
        {longB, longA, 1},
        {longA, longA, 0},
        {longA.substr(0, 47), longA, -1},  // the longest inline text against a heap one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(VrString(c.a.c_str()).compare(c.b.c_str())), c.expected)
            << "a=" << c.a.size() << " chars, b=" << c.b.size() << " chars";
    }
    if constexpr (sizeof(wchar_t) == 4) {
        // A code with its top bit set orders after every other one.
        const wchar_t high[] = {wchar_t(0x80000000u), 0};
        EXPECT_LT(VrString(L"z").compare(high), 0);
        EXPECT_GT(VrString(high).compare(L"z"), 0);
    }
    EXPECT_EQ(VrString(L"").compare(nullptr), 0);
    EXPECT_GT(VrString(L"a").compare(nullptr), 0);
}

TEST(VrString, KeepsTextsOfEveryLengthThroughCopies)
{
    for (size_t n : {0u, 1u, 46u, 47u, 48u, 200u}) {
        std::wstring text;
        for (size_t i = 0; i < n; ++i) text += wchar_t(L'a' + i % 26);
        VrString s(text.c_str());
        VrString copy(s);
        VrString assigned(L"something else entirely, longer than fits inside the string");
        assigned = copy;
        for (const VrString* v : {&s, &copy, &assigned}) {
            EXPECT_EQ(std::wstring(v->kwszPtr()), text) << n;
            EXPECT_EQ(v->isEmpty(), n == 0) << n;
            EXPECT_EQ(v->compare(text.c_str()), 0) << n;
        }
        EXPECT_TRUE(s == assigned) << n;
    }
}

}  // namespace
