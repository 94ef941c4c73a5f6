#pragma once

#include <string>
#include <string_view>

// The lower-cased host of an absolute URL ("http://" assumed without a scheme), with its
// ":port" only when keepPort is true.
std::string UrlHost(std::string_view url, bool keepPort = false);

// Whether the URL's first five characters, lower-cased, are "https".
bool UrlIsSecure(std::string_view url);

// The explicit port of the URL, else 443 for https and 80 otherwise.
int UrlPort(std::string_view url);

// Everything from the first "/" after the host, query included; "/" when there is none.
std::string UrlPath(std::string_view url);
