#pragma once

#include <string>
#include <string_view>

// The name=value pairs that the "Set-Cookie" lines of a reply's header block set, joined by
// "; ": of each line the text after "Set-Cookie:" up to its first ";", trimmed. Lines end at
// CR LF; "Set-Cookie" is matched as written (the caller folds its letter case first).
std::string ReplyCookiesOf(std::string_view block);
