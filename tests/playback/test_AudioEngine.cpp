#include "playback/AudioEngine.h"

#include <string>

#include <gtest/gtest.h>

TEST(AudioEngine, MinutesSecondsAndTexts)
{
    struct Case {
        double seconds;
        int minutes;
        int secondsPart;
        const char* text;
    };
    const Case cases[] = {
        {9, 0, 9, "00:09"},       {59.9, 0, 59, "00:59"},    {60, 1, 0, "01:00"},
        {754, 12, 34, "12:34"},   {754.9, 12, 34, "12:34"},  {6000, 100, 0, "100:00"},
        {-1, 0, -1, "00:0-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(AudioEngine::MinutesOrSeconds(c.seconds, false), c.minutes);
        EXPECT_EQ(AudioEngine::MinutesOrSeconds(c.seconds, true), c.secondsPart);
        EXPECT_EQ(AudioEngine::MinuteSecondText(c.seconds), c.text);
    }
}

TEST(AudioEngine, NoStreamReadsMinusOne)
{
    InitAudioEngine();
    AudioHandle h = Audio.CreateStream();
    EXPECT_EQ(h, 0u);
    EXPECT_FALSE(Audio.Play(0));
    EXPECT_EQ(Audio.IsActive(0), 0);
    EXPECT_EQ(Audio.LengthSeconds(0), -1);
    EXPECT_EQ(Audio.LengthMinutes(0), 0);
    EXPECT_EQ(Audio.PositionSeconds(0), -1);
    EXPECT_EQ(Audio.PositionText(0), "00:0-1");
    EXPECT_EQ(Audio.LengthText(0), "00:0-1");
    EXPECT_EQ(Audio.GetLength(0), -1);
    Audio.Free();
}
