/*
 * Checks hex digests: MD5 with case and length options, and a general hash chosen by algorithm
 * name that gives empty text on failure.
 */
#include "common/Hash.h"

#include <gtest/gtest.h>

TEST(Hash, Md5HexText)
{
    EXPECT_EQ(Md5HexText(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5HexText("", true), "D41D8CD98F00B204E9800998ECF8427E");
    // The third argument gives the 16 middle characters of the 32-character digest, from index 8
    // on.
    EXPECT_EQ(Md5HexText("", false, true), "8f00b204e9800998");
    EXPECT_EQ(Md5HexText("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5HexText(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b"); // zeros are bytes
}

TEST(Hash, HashHexTextFailsWithEmpty)
{
    EXPECT_EQ(HashHexText("abc", "SHA256", 32), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // The last argument is the buffer size in bytes; MD5's 16-byte digest does not fit in 8.
    EXPECT_EQ(HashHexText("abc", "MD5", 8), ""); // buffer too short for the digest
    EXPECT_EQ(HashHexText("abc", "NOSUCH", 64), "");
}
