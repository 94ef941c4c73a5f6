/*
 * Digests bytes with an OpenSSL EVP algorithm looked up by name and renders the digest as
 * hexadecimal. Md5HexText builds on this, lowering the case and optionally keeping only the middle
 * sixteen digits.
 */
#include "common/Hash.h"

#include <memory>

#include <openssl/evp.h>

#include "common/Encodings.h"

std::string HashHexText(std::string_view bytes, std::string_view algorithm, int digestLength)
{
    const EVP_MD* md = EVP_get_digestbyname(std::string(algorithm).c_str());
    if (!md || EVP_MD_get_size(md) > digestLength)
        return {};
    // The unique_ptr deleter frees the context on every return path, the failed steps included.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    // length comes from EVP_DigestFinal_ex, so only the bytes actually written are rendered.
    return BytesToHexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string Md5HexText(std::string_view bytes, bool upper, bool middle)
{
    std::string hex = HashHexText(bytes, "MD5", 16);
    if (!upper) {
        for (char& c : hex)
            c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The cut is taken only from a full 32-digit result, so the empty failure text stays empty.
    return middle && hex.size() == 32 ? hex.substr(8, 16) : hex;
}
