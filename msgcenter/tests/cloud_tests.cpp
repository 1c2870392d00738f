/*
 * Pins what the JSON accessors and the UTF-8 widening return for good, missing and malformed
 * input.
 */
#include <gtest/gtest.h>

#include "vr365.h"

TEST(CloudUtility, ReadsTheLookupReply)
{
    VrJsonHandle root = gJsonReadTextual(
        LR"({"serverList":[{"socketIp":"10.0.0.1","socketPort":9000},{"socketPort":"x"}],"note":"ü"})");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(gJsonIsObject(root));
    VrJsonHandle list = gJsonObjectAt(root, L"serverList");
    ASSERT_TRUE(gJsonIsArray(list));
    ASSERT_EQ(gJsonArraySize(list), 2);
    EXPECT_STREQ(gJsonPathGetString(gJsonArrayAt(list, 0), L"socketIp"), L"10.0.0.1");
    EXPECT_EQ(gJsonPathGetInt(gJsonArrayAt(list, 0), L"socketPort"), 9000);
    // This entry has no socketIp and holds text as its socketPort, so the lookups give null and 0.
    EXPECT_EQ(gJsonPathGetString(gJsonArrayAt(list, 1), L"socketIp"), nullptr);
    EXPECT_EQ(gJsonPathGetInt(gJsonArrayAt(list, 1), L"socketPort"), 0);
    EXPECT_EQ(gJsonArrayAt(list, 2), nullptr);
    EXPECT_EQ(gJsonObjectAt(root, L"absent"), nullptr);
    EXPECT_STREQ(gJsonPathGetString(root, L"note"), L"ü");
    // Only the root is freed; list was obtained from it.
    gJsonFree(root);

    EXPECT_EQ(gJsonReadTextual(L"{not json"), nullptr);
    gJsonFree(nullptr);
}

TEST(CloudUtility, WidensUtf8)
{
    EXPECT_EQ(gStrfromutf8(nullptr), nullptr);
    EXPECT_STREQ(gStrfromutf8(""), L"");
    // Characters of one, two, three and four bytes, in that order.
    EXPECT_STREQ(gStrfromutf8("a\xc3\xbc\xe4\xb8\xad\xf0\x9f\x98\x80"), L"a\u00fc\u4e2d\U0001F600");
    // 0xFF never occurs in UTF-8; U+FFFD replaces it and the text before stays.
    EXPECT_STREQ(gStrfromutf8("bad\xff"), L"bad\uFFFD");
}
