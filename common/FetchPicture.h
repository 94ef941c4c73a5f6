#pragma once

#include <string>

// The longest picture file a round picture control takes: a cover of a few hundred pixels is
// tens of kilobytes, a large photograph a few megabytes. A longer reply fails its fetch at
// once, however much the service claims or sends.
inline constexpr long long PictureBodyCap = 4LL * 1024 * 1024;

// Fetches the picture of a control (a channel tile, a cover, an avatar): a plain GET under the
// picture cap, run as FetchWhilePumping runs it (on the UI thread the window goes on meanwhile).
// The bytes, "" on failure.
std::string FetchPicture(const std::string& url);
