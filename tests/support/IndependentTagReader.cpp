/*
 * Runs an inline Python script under python3 that reads an MP3's ID3 tag with mutagen and prints
 * it as JSON. That output is then parsed here.
 */
#include "tests/support/IndependentTagReader.h"

#include <cstdio>

#include <QProcess>
#include <QStringList>

namespace {

// Frames are keyed by frame ID, so when an ID occurs twice only the last frame is kept. A frame
// without an encoding reports -1.
constexpr const char* Script = R"(
import base64, json, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1], translate=False)
frames = {}
for f in tag.values():
    d = {"encoding": int(getattr(f, "encoding", -1))}
    if f.FrameID == "APIC":
        d.update(mime=f.mime, type=int(f.type), desc=f.desc, data=base64.b64encode(f.data).decode())
    elif f.FrameID == "COMM":
        d.update(lang=f.lang, desc=f.desc, text=[str(t) for t in f.text])
    elif f.FrameID == "USLT":
        d.update(lang=f.lang, desc=f.desc, text=str(f.text))
    elif f.FrameID == "WXXX":
        d.update(desc=f.desc, url=f.url)
    elif hasattr(f, "text"):
        d.update(text=[str(t) for t in f.text])
    frames[f.FrameID] = d
print(json.dumps({"version": list(tag.version), "size": tag.size, "frames": frames}))
)";

} // namespace

nlohmann::json ReadTagIndependently(const std::filesystem::path& file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(Script), QString::fromUtf8(file.c_str())});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::fprintf(stderr, "mutagen: %s\n", python.readAllStandardError().constData());
        return nullptr;
    }
    // Parsing without exceptions means malformed output gives a discarded value rather than null.
    return nlohmann::json::parse(python.readAllStandardOutput().toStdString(), nullptr, false);
}
