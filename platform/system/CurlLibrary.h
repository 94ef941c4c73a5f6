#pragma once

#include <curl/curl.h>

// Makes curl_easy_setopt refuse the option with CURLE_UNKNOWN_OPTION, as a libcurl too old to
// know it does, so that tests can see what a transfer does then; CURLOPT_LASTENTRY: refuse none.
void RefuseCurlOption(CURLoption option);
