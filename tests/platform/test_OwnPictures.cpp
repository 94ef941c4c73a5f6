#include "platform/toolkit/look/OwnPictures.h"

#include <fstream>
#include <iterator>
#include <string>

#include <QImage>
#include <gtest/gtest.h>

#include "common/ResourceBytes.h"
#include "tests/support/HostilePictures.h"

namespace {

// The image-format plugins loaded into this process so far, by file name.
std::string LoadedImagePlugins()
{
    std::ifstream maps("/proc/self/maps");
    std::string plugins;
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find("imageformats/");
        if (at != std::string::npos && plugins.find(line.substr(at)) == std::string::npos)
            plugins += line.substr(at) + " ";
    }
    return plugins;
}

} // namespace

// The program's own pictures are read by their format's reader alone: its PNGs load no image
// plugin, its JPEG backgrounds the JPEG plugin only; each comes out whole or within the limit.
TEST(OwnPictures, AreReadByTheirFormatWithoutAskingEveryPlugin)
{
    const std::string icon = ResourceBytes("icons/lumo.png"); // 128 x 128
    ASSERT_TRUE(IsOwnPicture(icon));
    const QImage whole = DecodeAnyPicture(icon, QSize(256, 256));
    EXPECT_EQ(whole.size(), QSize(128, 128));
    EXPECT_EQ(DecodeAnyPicture(icon, QSize(50, 50)).size(), QSize(50, 50));
    EXPECT_EQ(LoadedImagePlugins(), "");

    const std::string background = ResourceBytes("backgrounds/0.jpg"); // 258 x 461
    EXPECT_EQ(DecodeAnyPicture(background, QSize(2048, 2048)).size(), QSize(258, 461));
    EXPECT_EQ(DecodeAnyPicture(background, QSize(100, 100)).height(), 100);
    const std::string plugins = LoadedImagePlugins();
    EXPECT_NE(plugins.find("jpeg"), std::string::npos) << plugins;
    EXPECT_EQ(plugins.find("gif"), std::string::npos) << plugins;
    EXPECT_EQ(plugins.find("ico"), std::string::npos) << plugins;

    EXPECT_TRUE(DecodeOwnPicture("not a picture").isNull());
}

// Only the very bytes of an own picture skip the judging: a picture from outside that differs
// in one byte, or a costly one of the same length as an own one, is judged as any other.
TEST(OwnPictures, OnlyTheSameBytesCountAsOwn)
{
    const std::string icon = ResourceBytes("icons/lumo.png");
    std::string changed = icon;
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_FALSE(IsOwnPicture(changed));

    const std::string costly = BlackPng(8192, 8192);
    EXPECT_TRUE(DecodeAnyPicture(costly, QSize(64, 64)).isNull());
    std::string sameLength = costly;
    sameLength[sameLength.size() - 1] ^= 0x01;
    NoteOwnPicture(sameLength);
    EXPECT_TRUE(IsOwnPicture(sameLength));
    EXPECT_FALSE(IsOwnPicture(costly));
    EXPECT_TRUE(DecodeAnyPicture(costly, QSize(64, 64)).isNull());
}
