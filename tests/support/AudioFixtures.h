#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Generated audio for the audio tests, and readers for what SDL's disk driver wrote.

// A PCM WAV (16-bit) of consecutive sine tones, secondsEach per frequency.
std::string ToneWav(const std::vector<double>& hertz, double secondsEach, int rate = 44100, int channels = 2,
                    double amplitude = 0.3);

// The WAV encoded as MP3 by lame with the given options; "" when lame fails.
std::string EncodeMp3(const std::string& wav, const std::string& lameOptions = "-b 128");

// Writes bytes to a new file in the test's sandbox and answers its path.
std::string WriteSandboxFile(const std::string& name, const std::string& bytes);

// Routes the output through SDL's disk driver into a sandbox file (call before
// Init); answers the file's path. delayMs < 0 keeps real time.
std::string UseDiskAudio(int delayMs = -1);

// Interleaved 16-bit stereo frames of a disk driver file.
std::vector<std::int16_t> ReadStereo(const std::string& path);

// Runs [first, last) of frames with sound, split where at least gapFrames are silent.
std::vector<std::pair<std::size_t, std::size_t>> SoundRuns(const std::vector<std::int16_t>& stereo,
                                                           std::size_t gapFrames = 4410);

// The amplitude (peak, in sample units) of one frequency in the left channel of a window.
double ToneAmplitude(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames, double hertz,
                     int rate = 44100);

// The strongest frequency (10 Hz steps from 100 to 5000 Hz) of the left channel in a window.
double DominantFrequency(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames,
                         int rate = 44100);

// Root mean square of the left channel in a window.
double Rms(const std::vector<std::int16_t>& stereo, std::size_t firstFrame, std::size_t frames);
