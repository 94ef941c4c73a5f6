/*
 * Builds test audio and measures what SDL's disk driver wrote. ToneWav writes a 16-bit PCM WAV
 * header and samples by hand through PutLe, and EncodeMp3 runs it through the lame command using
 * files in the sandbox. UseDiskAudio sets SDL environment variables so that playback lands in a
 * raw file, which ReadStereo turns back into interleaved samples. SoundRuns reads both channels,
 * while ToneAmplitude, DominantFrequency and Rms read only the left (even indices).
 */
#include "tests/support/AudioFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// Little-endian, lowest byte first: 16 with two bytes gives 0x10 then 0x00.
void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SandboxPath(const std::string& name)
{
    // Without the variable, files go to /tmp; a given name always maps to the same path, so each
    // call overwrites the last file of that name.
    const char* root = std::getenv("LUMO_TEST_SANDBOX");
    return (std::filesystem::path(root ? root : "/tmp") / name).string();
}

} // namespace

std::string ToneWav(const std::vector<double>& hertz, double secondsEach, int rate, int channels, double amplitude)
{
    // Fractional frames are dropped: 0.5 s at 44100 gives 22050 frames.
    std::size_t framesEach = static_cast<std::size_t>(secondsEach * rate);
    // Two bytes per sample per channel: two tones of 22050 stereo frames give 176400 bytes.
    std::uint32_t dataSize = static_cast<std::uint32_t>(framesEach * hertz.size() * channels * 2);
    std::string wav = "RIFF";
    // The RIFF size counts what follows this field: the 36 remaining header bytes plus the data.
    PutLe(wav, 36 + dataSize, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    // Format 1 is plain PCM; then channels, rate, byte rate, block align and 16 bits per sample
    // follow.
    PutLe(wav, 1, 2);
    PutLe(wav, static_cast<std::uint32_t>(channels), 2);
    PutLe(wav, static_cast<std::uint32_t>(rate), 4);
    PutLe(wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
    PutLe(wav, static_cast<std::uint32_t>(channels * 2), 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, dataSize, 4);
    for (double f : hertz) {
        for (std::size_t i = 0; i < framesEach; ++i) {
            // i restarts for each tone, so every tone starts at phase zero.
            double v = amplitude * 32767 * std::sin(2 * std::numbers::pi * f * double(i) / rate);
            for (int c = 0; c < channels; ++c)
                PutLe(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
        }
    }
    return wav;
}

std::string WriteSandboxFile(const std::string& name, const std::string& bytes)
{
    std::string path = SandboxPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string EncodeMp3(const std::string& wav, const std::string& lameOptions)
{
    std::string in = WriteSandboxFile("lame-in.wav", wav);
    std::string out = SandboxPath("lame-out.mp3");
    // Both paths are single-quoted for the shell.
    std::string command = "lame --quiet " + lameOptions + " '" + in + "' '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadFile(out);
}

std::string UseDiskAudio(int delayMs)
{
    std::string path = SandboxPath("disk-audio.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    // With a negative delay, any SDL_DISKAUDIODELAY already set stays as it is.
    if (delayMs >= 0)
        setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
    return path;
}

std::vector<std::int16_t> ReadStereo(const std::string& path)
{
    std::string bytes = ReadFile(path);
    // An odd trailing byte is ignored.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
    return samples;
}

std::vector<std::pair<std::size_t, std::size_t>> SoundRuns(const std::vector<std::int16_t>& stereo,
                                                           std::size_t gapFrames)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t frames = stereo.size() / 2;
    std::size_t lastSound = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < frames; ++i) {
        // A frame is sound when either channel's magnitude exceeds 30.
        bool sound = std::abs(stereo[2 * i]) > 30 || std::abs(stereo[2 * i + 1]) > 30;
        if (sound) {
            // A new run begins when more than gapFrames separate this frame from the last sound,
            // and the old run ends just past that sound. With gap 4410, sound at 0–9 and again at
            // 5000 gives runs [0,10) and [5000,…).
            if (!inRun || i - lastSound > gapFrames) {
                if (inRun)
                    runs.back().second = lastSound + 1;
                runs.emplace_back(i, i + 1);
                inRun = true;
            }
            lastSound = i;
        }
    }
    if (inRun)
        runs.back().second = lastSound + 1;
    return runs;
}

double ToneAmplitude(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames, double hertz,
                     int rate)
{
    // Goertzel: the power of one frequency.
    double w = 2 * std::numbers::pi * hertz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    std::size_t n = 0;
    // The window stops at the end of the samples, so n can be smaller than frames.
    for (std::size_t i = firstFrame; i < firstFrame + frames && 2 * i < stereo.size(); ++i, ++n) {
        double s0 = stereo[2 * i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude of the bin. Scaling its root by 2/n gives a sine's peak, and
    // max keeps rounding from leaving a negative under the root.
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return n ? 2 * std::sqrt(std::max(power, 0.0)) / double(n) : 0;
}

double DominantFrequency(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames, int rate)
{
    double best = 0, bestAmplitude = -1;
    // Strict > keeps the lowest frequency on a tie.
    for (double f = 100; f <= 5000; f += 10) {
        double a = ToneAmplitude(stereo, firstFrame, frames, f, rate);
        if (a > bestAmplitude) {
            bestAmplitude = a;
            best = f;
        }
    }
    return best;
}

double Rms(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = firstFrame; i < firstFrame + frames && 2 * i < stereo.size(); ++i, ++n)
        sum += double(stereo[2 * i]) * stereo[2 * i];
    // An empty window gives 0 rather than dividing by zero.
    return n ? std::sqrt(sum / n) : 0;
}
