// How the bullet band's strip is best moved by its step (playback/BulletLayout.h), counted in total: the
// program's CPU, the X server's and the compositor's, under Xvfb + xcompmgr. The same strip (120
// bubbles laid out as the program lays them out, drawn once into a picture) is moved three ways:
//   copy     the program's way: the translucent band repaints, from the picture, only the
//            bubbles' old and new rectangles, and Qt sends the X server those;
//   qtchild  a native child widget as wide as the strip, moved with QWidget::move;
//   xchild   a child X window as wide as the strip, moved by XMoveWindow: the server copies what
//            stays in sight, the program paints only what comes into sight;
// beside "still", the band shown with the strip standing, the floor of the other three. Each
// way runs in a process of its own, in turns, twice; then each shows the strip at one place and
// the screen is grabbed, to compare the ways' pixels with the program's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "BenchDisplay.h"
#include "XChildStrip.h"
#include "playback/BulletLayout.h"

namespace {

constexpr int BandWidth = 1280 - 300; // the screen's width less 300, as the program makes it
constexpr int BandHeight = 150;
constexpr int StripHeight = 130;
constexpr int BubbleCount = 120;
constexpr int ShotLeft = BandWidth + 10 - 1500; // where the strip stands for the screenshots
const char* const Modes[] = {"still", "copy", "qtchild", "xchild"};

struct Bubble
{
    QRect rect; // avatar and box together, in strip pixels
};

// The strip as the program lays it out, with a fixed seed, drawn into a picture once.
std::vector<Bubble> LayOut(QImage& strip)
{
    std::mt19937 engine(7);
    const RandomRange random = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    std::vector<BulletTextLengths> lengths;
    for (int i = 0; i < BubbleCount; ++i)
        lengths.push_back({static_cast<std::size_t>(random(4, 12)), static_cast<std::size_t>(random(6, 40))});
    const std::vector<BulletPlacement> placed = LayoutBulletStrip(lengths, random);
    int right = 0;
    for (const BulletPlacement& p : placed)
        right = std::max(right, p.boxX + p.boxWidth);
    strip = QImage(std::min(right + 2, 32000), StripHeight, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    std::vector<Bubble> bubbles;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const BulletPlacement& p = placed[i];
        const QRect bubble(p.avatarX, p.avatarY, p.boxX + p.boxWidth - p.avatarX, 30);
        // A label's text stays inside it, as the program's labels do.
        painter.setClipRect(bubble);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(p.avatarX + 1, p.avatarY + 1, 28, 28));
        painter.setBrush(QColor::fromHsv(static_cast<int>(i * 37 % 360), 160, 220));
        painter.drawEllipse(QRect(p.avatarX + 3, p.avatarY + 3, 24, 24));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRect(p.boxX, p.avatarY, p.boxWidth, 30), 10, 10);
        painter.setPen(QColor(0xFF, 0x88, 0x00));
        painter.drawText(QRect(p.boxX + 5, p.avatarY, p.nameWidth, 30), Qt::AlignVCenter,
                         QString(static_cast<int>(lengths[i].nameBytes), QLatin1Char('n')));
        painter.setPen(Qt::black);
        painter.drawText(QRect(p.boxX + p.textX, p.avatarY, p.textWidth, 30), Qt::AlignVCenter,
                         QString(static_cast<int>(lengths[i].textBytes), QLatin1Char('x')));
        bubbles.push_back({bubble});
    }
    return bubbles;
}

// The band: a translucent frameless window at the top of the screen.
class Band : public QWidget
{
  public:
    Band(const QImage& strip, const std::vector<Bubble>& bubbles, bool paintsStrip)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint), m_strip(strip),
          m_bubbles(bubbles), m_paintsStrip(paintsStrip)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(150, 1, BandWidth, BandHeight);
    }
    // The program's step: the bubbles' old and new places repainted.
    void MoveStripTo(int left)
    {
        QRegion changed;
        for (const Bubble& b : m_bubbles) {
            const QRect before = b.rect.translated(m_left, 0);
            const QRect after = b.rect.translated(left, 0);
            if (before.intersects(rect()))
                changed += before;
            if (after.intersects(rect()))
                changed += after;
        }
        m_left = left;
        update(changed);
    }
    int Left() const { return m_left; }

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_paintsStrip)
            return;
        QPainter painter(this);
        for (const QRect& r : event->region())
            painter.drawImage(r.topLeft(), m_strip, r.translated(-m_left, 0));
    }

  private:
    const QImage& m_strip;
    const std::vector<Bubble>& m_bubbles;
    bool m_paintsStrip;
    int m_left = BandWidth + 10;
};

// The strip as a native child widget of its own.
class StripWidget : public QWidget
{
  public:
    StripWidget(QWidget* parent, const QImage& strip) : QWidget(parent), m_strip(strip)
    {
        setAttribute(Qt::WA_NativeWindow);
        resize(strip.size());
    }

  protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        for (const QRect& r : event->region())
            painter.drawImage(r.topLeft(), m_strip, r);
    }

  private:
    const QImage& m_strip;
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs one way for that long and prints the three CPU shares; then, with a file named, stands
// the strip at one place and saves the screen there.
int Probe(const std::string& mode, int seconds, const char* shot)
{
    QImage strip;
    const std::vector<Bubble> bubbles = LayOut(strip);
    Band band(strip, bubbles, mode == "copy" || mode == "still");
    band.show();
    std::unique_ptr<StripWidget> qtChild;
    XChildStrip xChild;
    std::unique_ptr<QSocketNotifier> requests;
    int left = BandWidth + 10;
    if (mode == "qtchild") {
        qtChild = std::make_unique<StripWidget>(&band, strip);
        qtChild->move(left, 0);
        qtChild->show();
    }
    Wait(500);
    if (mode == "xchild") {
        if (!xChild.Create(band.winId(), &strip, left))
            return 1;
        requests = std::make_unique<QSocketNotifier>(xChild.Descriptor(), QSocketNotifier::Read);
        QObject::connect(requests.get(), &QSocketNotifier::activated, [&] { xChild.HandleEvents(); });
    }
    auto moveTo = [&](int x) {
        if (mode == "copy" || mode == "still")
            band.MoveStripTo(x);
        else if (mode == "qtchild")
            qtChild->move(x, 0);
        else
            xChild.Move(x);
        if (mode == "xchild")
            xChild.HandleEvents();
    };
    if (mode == "still")
        moveTo(ShotLeft);
    Wait(1000);

    const long long server = std::atoll(getenv("BANDMOVE_SERVER"));
    const long long compositor = std::atoll(getenv("BANDMOVE_COMPOSITOR"));
    const double program0 = CpuSeconds(), server0 = ProcessCpuSeconds(server),
                 compositor0 = ProcessCpuSeconds(compositor);
    QElapsedTimer clock;
    clock.start();
    QTimer step;
    int steps = 0;
    QObject::connect(&step, &QTimer::timeout, [&] {
        // The strip comes in from the right and goes out on the left, then comes again.
        left -= BulletScrollStepPx;
        if (left + strip.width() < 0)
            left = BandWidth + 10;
        moveTo(left);
        ++steps;
    });
    if (mode != "still")
        step.start(BulletScrollPeriodMs);
    Wait(seconds * 1000);
    step.stop();
    const double span = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("cpu=%.4f xcpu=%.4f ccpu=%.4f steps=%d\n", (CpuSeconds() - program0) / span * 100,
                (ProcessCpuSeconds(server) - server0) / span * 100,
                (ProcessCpuSeconds(compositor) - compositor0) / span * 100, steps);
    if (std::strcmp(shot, "-") != 0) {
        moveTo(ShotLeft);
        Wait(800);
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(QString::fromUtf8(shot));
    }
    std::fflush(stdout);
    return 0;
}

double Field(const std::string& out, const std::string& name)
{
    auto at = out.find(name + "=");
    while (at != std::string::npos && at > 0 && out[at - 1] != ' ' && out[at - 1] != '\n')
        at = out.find(name + "=", at + 1);
    return at == std::string::npos ? -1 : std::stod(out.substr(at + name.size() + 1));
}

struct Shares
{
    double program = 0, server = 0, compositor = 0;
    int runs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 4 && std::strcmp(argv[1], "--probe") == 0) {
        QApplication app(argc, argv);
        return Probe(argv[2], std::atoi(argv[3]), argv[4]);
    }
    const int seconds = argc > 2 && std::strcmp(argv[1], "--seconds") == 0 ? std::atoi(argv[2]) : 30;
    QCoreApplication app(argc, argv);
    XServer x;
    if (!x.Start()) {
        std::fprintf(stderr, "bandmove_bench: no X server (Xvfb and xcompmgr wanted)\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), x.Display());
    environment.insert(QStringLiteral("BANDMOVE_SERVER"), QString::number(x.ServerPid()));
    environment.insert(QStringLiteral("BANDMOVE_COMPOSITOR"), QString::number(x.CompositorPid()));
    const QString shots = QStringLiteral(BANDMOVE_SHOTS);
    std::vector<Shares> shares(std::size(Modes));
    constexpr int Rounds = 2;
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t m = 0; m < std::size(Modes); ++m) {
            QProcess probe;
            probe.setProcessEnvironment(environment);
            probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QString shot =
                round == 0 ? shots + QStringLiteral("/") + QString::fromLatin1(Modes[m]) + QStringLiteral(".png")
                           : QStringLiteral("-");
            probe.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--probe"), QString::fromLatin1(Modes[m]), QString::number(seconds), shot});
            probe.waitForFinished((seconds + 30) * 1000);
            const std::string out = probe.readAllStandardOutput().toStdString();
            if (Field(out, "cpu") < 0)
                continue;
            shares[m].program += Field(out, "cpu");
            shares[m].server += Field(out, "xcpu");
            shares[m].compositor += Field(out, "ccpu");
            ++shares[m].runs;
        }
    x.Stop();
    std::printf("the band's strip moved %d px every %d ms, %d bubbles, %d s a run, mean of %d runs, %% of one core\n",
                BulletScrollStepPx, BulletScrollPeriodMs, BubbleCount, seconds, Rounds);
    std::printf("%-10s %9s %9s %9s %9s   %s\n", "way", "program", "X server", "xcompmgr", "total",
                "pixels unlike copy's");
    const QImage reference(shots + QStringLiteral("/copy.png"));
    for (std::size_t m = 0; m < std::size(Modes); ++m) {
        const Shares& s = shares[m];
        const int n = std::max(1, s.runs);
        const QImage shot(shots + QStringLiteral("/") + QString::fromLatin1(Modes[m]) + QStringLiteral(".png"));
        long long unlike = -1;
        if (!shot.isNull() && shot.size() == reference.size()) {
            unlike = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x2 = 0; x2 < shot.width(); ++x2)
                    unlike += shot.pixel(x2, y) != reference.pixel(x2, y);
        }
        std::printf("%-10s %9.2f %9.2f %9.2f %9.2f   %lld\n", Modes[m], s.program / n, s.server / n, s.compositor / n,
                    (s.program + s.server + s.compositor) / n, unlike);
    }
    return 0;
}
