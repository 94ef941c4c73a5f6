/*
 * Serves the generated media files under /media/ and shapes how their bytes go out. The route
 * reads a file by bare name from the media directory and answers 404 when nothing comes back.
 * Otherwise it passes the bytes to ServeBytes, which sets the body and copies the transfer
 * settings from the query into the reply. Then ServeBytes either marks the reply endless or
 * narrows it to one requested byte range.
 */
#include "tools/fake-service/FakeMedia.h"

#include <fstream>
#include <sstream>

#include "tools/fake-service/FakeRoutes.h"
#include "tools/fake-service/FakeService.h"

namespace {

std::string ContentTypeOf(std::string_view name)
{
    if (name.ends_with(".mp3"))
        return "audio/mpeg";
    if (name.ends_with(".png"))
        return "image/png";
    if (name.ends_with(".jpg"))
        return "image/jpeg";
    return "application/octet-stream";
}

long NumberParam(const FakeRequest& request, std::string_view name, long fallback)
{
    std::string text = request.Param(name);
    // An absent parameter keeps the reply's current value; non-numeric text gives 0.
    return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 10);
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a total; false when it cannot be served.
bool ParseRange(const std::string& header, size_t total, size_t& first, size_t& last)
{
    constexpr std::string_view unit = "bytes=";
    // A list of several ranges is refused, which the caller answers with 416.
    if (!header.starts_with(unit) || header.find(',') != std::string::npos)
        return false;
    std::string rangeText = header.substr(unit.size());
    size_t dash = rangeText.find('-');
    if (dash == std::string::npos)
        return false;
    std::string a = rangeText.substr(0, dash), b = rangeText.substr(dash + 1);
    if (a.empty()) {
        // Suffix form: "bytes=-500" against 1000 bytes gives 500 to 999, and a suffix longer than
        // the file gives the whole file.
        size_t n = std::strtoull(b.c_str(), nullptr, 10);
        if (n == 0 || total == 0)
            return false;
        first = n >= total ? 0 : total - n;
        last = total - 1;
        return true;
    }
    first = std::strtoull(a.c_str(), nullptr, 10);
    // The end is clamped to the last byte: "bytes=900-5000" on 1000 bytes gives 900 to 999.
    // "bytes=1000-" fails because first is not below total.
    last = b.empty() ? total - 1 : std::min<size_t>(std::strtoull(b.c_str(), nullptr, 10), total - 1);
    return first < total && first <= last;
}

} // namespace

std::string ReadMediaFile(std::string_view name)
{
    // Names with a slash or ".." are refused, so only files directly in MediaDir are read. An
    // empty file also reads as "", which the route answers with 404.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return {};
    std::ifstream file(FakeService::MediaDir() + "/" + std::string(name), std::ios::binary);
    if (!file)
        return {};
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string MediaPath(std::string_view name)
{
    return "/media/" + std::string(name);
}

void ServeBytes(const FakeRequest& request, FakeReply& reply, std::string bytes, const std::string& contentType)
{
    reply.Content(std::move(bytes), contentType);
    reply.throttleBytesPerSecond = NumberParam(request, "throttle", reply.throttleBytesPerSecond);
    reply.stallAfterBytes = NumberParam(request, "stall_after", reply.stallAfterBytes);
    reply.stallMs = static_cast<int>(NumberParam(request, "stall_ms", reply.stallMs));
    if (request.Param("framing") == "chunked")
        reply.framing = FakeReply::Framing::Chunked;
    else if (request.Param("framing") == "close")
        reply.framing = FakeReply::Framing::Close;
    // Accept-Ranges is announced unless the query says ranges=0, which also skips Range handling
    // below.
    const bool ranges = request.Param("ranges") != "0";
    if (ranges)
        reply.Header("Accept-Ranges", "bytes");
    // A radio-like stream that never ends, or a reply that claims to be far larger than it is.
    if (request.Param("endless") == "1") {
        reply.endless = true;
        reply.announcedLength = std::strtoll(request.Param("announce").c_str(), nullptr, 10);
        // A missing or non-positive announce becomes -1.
        if (reply.announcedLength <= 0)
            reply.announcedLength = -1;
        // Endless replies return before Range handling, so they always carry the whole file.
        return;
    }
    if (!ranges)
        return;

    const std::string range = request.Header("Range");
    if (range.empty())
        return;
    const size_t total = reply.body.size();
    size_t first = 0, last = 0;
    if (!ParseRange(range, total, first, last)) {
        reply.status = 416;
        reply.body.clear();
        reply.Header("Content-Range", "bytes */" + std::to_string(total));
        return;
    }
    reply.status = 206;
    // first 900 and last 999 give 100 bytes, sent with "bytes 900-999/1000".
    reply.body = reply.body.substr(first, last - first + 1);
    reply.Header("Content-Range",
                 "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total));
}

void RegisterMediaRoutes(FakeService& service)
{
    service.Route("GET", "/media/*", [](const FakeRequest& request, FakeReply& reply) {
        // Strips the "/media/" prefix, leaving the bare file name that ReadMediaFile checks.
        const std::string name = request.path.substr(MediaPath("").size());
        std::string bytes = ReadMediaFile(name);
        if (bytes.empty()) {
            reply.status = 404;
            reply.Content("not found", "text/plain");
            return;
        }
        ServeBytes(request, reply, std::move(bytes), ContentTypeOf(name));
    });
}
