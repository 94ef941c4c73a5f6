#pragma once

#include <optional>
#include <string>
#include <string_view>

// Version 2.4 frames as the version 2.3 frames that say the same, so that a tag the writer
// replaces keeps them: version 2.4 adds two text encodings (UTF-16 without a byte-order mark,
// UTF-8), frame flags that change a body's bytes, and the recording time TDRC in place of TYER.

// The version 2.3 id of the frame that says what the version 2.4 frame says; "" when version
// 2.3 has no such frame.
std::string_view Version23IdOf(std::string_view id24);

// Whether the body goes into the version 2.3 frame as it is: no flag changed its bytes, the
// frame is not TDRC, and its texts (when it has an encoding byte, the body's first) are in
// ISO-8859-1 or UTF-16 with a byte-order mark.
bool BodyFitsVersion23(std::string_view id24, unsigned char formatFlags, bool tagUnsynchronised, char encodingByte);

// The body of the version 2.3 frame for a version 2.4 frame's stored body: frame flags undone,
// texts in UTF-16 with a byte-order mark, TDRC's year alone. Nothing when it cannot be read
// (compressed, encrypted, an unknown encoding, cut short) or, for TDRC, holds no year.
std::optional<std::string> BodyAsVersion23(std::string_view id24, unsigned char formatFlags, bool tagUnsynchronised,
                                           std::string_view body);
