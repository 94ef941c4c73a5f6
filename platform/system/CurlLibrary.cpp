// The libcurl routines the program calls, taken from the library when a transfer first needs
// it (on that worker's thread) rather than linked: libcurl and what it brings (OpenSSL's TLS
// half, GnuTLS through librtmp, Kerberos, LDAP, SSH, nghttp2, brotli, zstd) are some 20
// libraries the main window would otherwise wait for at the start. Callers use curl.h as usual.
#define CURL_DISABLE_TYPECHECK
#include "platform/system/CurlLibrary.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/system/SharedLibrary.h"

namespace {

struct CurlRoutines
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_pause) easy_pause = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

constexpr const char* WithoutIt = "no network transfers";

const CurlRoutines* Load()
{
    void* library = OpenSharedLibrary("libcurl.so.4", WithoutIt);
    if (!library)
        return nullptr;
    static CurlRoutines curl;
    auto find = [&](const char* name, auto& routine) { return FindRoutine(library, name, routine, WithoutIt); };
    const bool found = find("curl_global_init", curl.global_init) && find("curl_easy_init", curl.easy_init) &&
                       find("curl_easy_setopt", curl.easy_setopt) && find("curl_easy_perform", curl.easy_perform) &&
                       find("curl_easy_cleanup", curl.easy_cleanup) && find("curl_easy_getinfo", curl.easy_getinfo) &&
                       find("curl_easy_pause", curl.easy_pause) && find("curl_multi_init", curl.multi_init) &&
                       find("curl_multi_add_handle", curl.multi_add_handle) &&
                       find("curl_multi_remove_handle", curl.multi_remove_handle) &&
                       find("curl_multi_perform", curl.multi_perform) && find("curl_multi_poll", curl.multi_poll) &&
                       find("curl_multi_info_read", curl.multi_info_read) &&
                       find("curl_multi_cleanup", curl.multi_cleanup) && find("curl_slist_append", curl.slist_append) &&
                       find("curl_slist_free_all", curl.slist_free_all);
    if (!found)
        return nullptr;
    // The global set-up runs here, once, on whichever thread first needs a transfer: libcurl
    // 7.84 and later make it thread-safe, and every other call of ours waits behind this one.
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "lumo: %s: libcurl's set-up failed\n", WithoutIt);
        return nullptr;
    }
    return &curl;
}

std::atomic<int> RefusedOption{CURLOPT_LASTENTRY};

// The routines, loaded once; nullptr when libcurl cannot be used.
const CurlRoutines* Curl()
{
    static const CurlRoutines* const curl = Load(); // loaded by the first caller, the others wait
    return curl;
}

} // namespace

void RefuseCurlOption(CURLoption option)
{
    RefusedOption = option;
}

extern "C" {

CURLcode curl_global_init(long flags)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->easy_init() : nullptr;
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    const CurlRoutines* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    if (option == RefusedOption)
        return CURLE_UNKNOWN_OPTION;
    // Every option takes one argument, of the kind its number's range says.
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = curl->easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = curl->easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = curl->easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = curl->easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        code = curl->easy_setopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

CURLcode curl_easy_perform(CURL* handle)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->easy_perform(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle)
{
    if (const CurlRoutines* curl = Curl())
        curl->easy_cleanup(handle);
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    const CurlRoutines* curl = Curl();
    if (!curl)
        return CURLE_FAILED_INIT;
    // Every item is written through the one pointer given.
    va_list arguments;
    va_start(arguments, info);
    const CURLcode code = curl->easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

CURLcode curl_easy_pause(CURL* handle, int bitmask)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

CURLM* curl_multi_init()
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_init() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_poll(multi, extra, extraCount, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_info_read(multi, queued) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    const CurlRoutines* curl = Curl();
    return curl ? curl->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (const CurlRoutines* curl = Curl())
        curl->slist_free_all(list);
}

} // extern "C"
