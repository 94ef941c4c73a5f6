// Writes the fake service's source media into one folder: tone WAVs (made into MP3s by
// lame afterwards) and a few pictures. Everything is generated, so nothing binary is kept
// in the repository.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

constexpr int Rate = 44100;

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 16-bit stereo PCM: one tone per segment, each `seconds` long, phase kept across them.
bool WriteWav(const std::string& path, const std::vector<double>& frequencies, double seconds)
{
    std::string pcm;
    double phase = 0;
    for (double hz : frequencies) {
        const int frames = static_cast<int>(seconds * Rate);
        for (int i = 0; i < frames; ++i) {
            auto sample = static_cast<int16_t>(std::lround(std::sin(phase) * 0.3 * 32767));
            PutLe(pcm, static_cast<uint16_t>(sample), 2);
            PutLe(pcm, static_cast<uint16_t>(sample), 2);
            phase += 2 * M_PI * hz / Rate;
            if (phase > 2 * M_PI)
                phase -= 2 * M_PI;
        }
    }
    std::string wav = "RIFF";
    PutLe(wav, static_cast<uint32_t>(36 + pcm.size()), 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2); // PCM
    PutLe(wav, 2, 2); // stereo
    PutLe(wav, Rate, 4);
    PutLe(wav, Rate * 4, 4); // byte rate
    PutLe(wav, 4, 2);        // block align
    PutLe(wav, 16, 2);       // bits per sample
    wav += "data";
    PutLe(wav, static_cast<uint32_t>(pcm.size()), 4);
    std::ofstream file(path, std::ios::binary);
    file.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    file.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
    return static_cast<bool>(file);
}

// A diagonal gradient with a light disc, so pictures are told apart by colour.
bool WritePicture(const std::string& path, int size, QColor from, QColor to)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double t = static_cast<double>(x + y) / (2.0 * size);
            image.setPixelColor(x, y,
                                QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                                 from.greenF() + (to.greenF() - from.greenF()) * t,
                                                 from.blueF() + (to.blueF() - from.blueF()) * t));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 4.0, size / 4.0);
    painter.end();
    return image.save(QString::fromStdString(path));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string dir = argv[1];
    std::vector<double> steps;
    for (int hz = 300; hz <= 1200; hz += 100)
        steps.push_back(hz);
    bool ok = WriteWav(dir + "/tone-10s.wav", {440}, 10) && WriteWav(dir + "/tone-60s.wav", {440}, 60) &&
              WriteWav(dir + "/steps.wav", steps, 1) &&
              WritePicture(dir + "/cover.png", 300, QColor(0x3A, 0x7B, 0xD5), QColor(0x00, 0xD2, 0xFF)) &&
              WritePicture(dir + "/cover.jpg", 300, QColor(0xF7, 0x97, 0x1E), QColor(0xFF, 0xD2, 0x00)) &&
              WritePicture(dir + "/avatar.png", 100, QColor(0x8E, 0x2D, 0xE2), QColor(0x4A, 0x00, 0xE0));
    if (!ok) {
        std::fprintf(stderr, "%s: could not write the media into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
