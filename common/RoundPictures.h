#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QImage>
#include <QSize>

// Round pictures: picture bytes cut to a circle at a control's size. No decode runs where the
// window or a lock waits for it: every picture is made on a worker or on one of the decode
// threads, at most two at once, however small its header says it is.

// A fingerprint of picture bytes, their length and a 64-bit hash: enough to tell one picture
// from the next without keeping the bytes.
struct PictureKey
{
    std::size_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const PictureKey&) const = default;
};
PictureKey KeyOfPicture(std::string_view bytes);

// The picture of the bytes cut to a circle, no larger than the limit; null when the bytes do
// not decode or are refused (DecodePicture). It waits for one of the two decodes allowed at once
// (a stopped worker gets null): call it on a worker or a decode thread, holding no lock that
// anyone else waits for. The last picture made for the same bytes and limit is shared: a batch of
// bullet comments shows one placeholder on a hundred avatars.
QImage MakeRoundPicture(const std::string& bytes, const QSize& limit);

// How many round pictures have been made on the UI thread so far: what a window's step waited
// for (none, unless a caller breaks the rule above).
int RoundPicturesMadeOnUiThread();

// Runs the job on a decode thread, after the jobs queued before it. `wanted` is asked before
// the job runs and whenever another job is queued: a job no longer wanted is dropped unrun,
// and the bytes it holds with it.
void QueueDecode(std::function<bool()> wanted, std::function<void()> job);
