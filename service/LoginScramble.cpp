/*
 * Turns a login text into hexadecimal digits of its XORed bytes plus a check tag cut from the key
 * text's MD5, and back. A value scrambled with another key text fails the tag comparison.
 */
#include "service/LoginScramble.h"

#include "common/Encodings.h"
#include "common/Hash.h"

const char* const LoginKeyText = "lumo流萤";

namespace {

constexpr unsigned char ScrambleConstant = 0x5A;
constexpr std::size_t TagPosition = 7; // from 1, within the 32 digits of the key text's MD5
constexpr std::size_t TagLength = 9;

std::string CheckTag(std::string_view keyText)
{
    return Md5HexText(keyText, true).substr(TagPosition - 1, TagLength);
}

std::string Xored(std::string_view bytes)
{
    std::string result(bytes);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ ScrambleConstant);
    return result;
}

} // namespace

std::string ScrambleLoginText(std::string_view text, std::string_view keyText)
{
    return BytesToHexText(Xored(text)) + CheckTag(keyText);
}

std::string UnscrambleLoginText(std::string_view text, std::string_view keyText)
{
    // Text of nine characters or fewer is all tag. A mismatch gives "", and an exact tag gives ""
    // as well, because the body is then empty.
    const std::size_t body = text.size() > TagLength ? text.size() - TagLength : 0;
    if (text.substr(body) != CheckTag(keyText))
        return "";
    return Xored(HexTextToBytes(text.substr(0, body)));
}
