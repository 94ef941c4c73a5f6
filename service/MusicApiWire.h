#pragma once

#include <string>
#include <string_view>

// The pieces every music-service request is built from.

// The header line of every request to the API host: the service's mobile app agent.
extern const char* const MobileUserAgentLine;

// Whether the text is a non-empty run of the decimal digits 0-9 (an id that may go into a request).
bool IsDecimalId(std::string_view text);

// A value the listener typed, as it goes into a form body: converted from GBK to
// UTF-8 and percent-encoded, letters, digits, "-" and "." left as they are.
std::string EncodeFormValue(const std::string& text);

// The search keyword of the search request: GBK to UTF-8, then every byte as "%" and two upper-case hex digits.
std::string EncodeKeyword(const std::string& text);

// URL of a path on the API host, "" when that host is not configured.
std::string ApiUrl(const std::string& path);

// URL of a path on the web host, "" when that host is not configured.
std::string WebUrl(const std::string& path);
