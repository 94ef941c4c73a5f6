#include "platform/system/UserDataProtection.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/DataHome.h"
#include "platform/system/KnownFile.h"

const char* const ProtectedTextPrefix = "{lumo-dp1}";

namespace {

constexpr int KeyBytes = 32;
constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

// The key while it is in use; wiped when it goes.
struct UserKey
{
    unsigned char bytes[KeyBytes] = {};
    ~UserKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Two threads making the key at once would each make one; the second would win the file.
std::mutex keyLock;

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The key's folder, opened: a folder (not a link to one) of the user's own that no one else
// may enter. Anything else could hold a key that another user planted or can read. -1 when not.
int OpenKeyFolder()
{
    const std::filesystem::path folder = UserKeyFilePath().parent_path();
    if (folder.empty())
        return -1;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !OwnedByUserWithout(info, 077))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string KeyFileName()
{
    return UserKeyFilePath().filename().string();
}

// Reads the key; false when the folder or the file is not the user's alone, the file is not a
// plain file of exactly 32 bytes, or it cannot be read. Such a key counts as none.
bool ReadKey(UserKey& key)
{
    const int folder = OpenKeyFolder();
    if (folder < 0)
        return false;
    struct stat info
    {
    };
    const int fd = OpenKnownFile(folder, KeyFileName().c_str(), info);
    ::close(folder);
    if (fd < 0)
        return false;
    bool ok = OwnedByUserWithout(info, 077) && info.st_size == KeyBytes;
    int got = 0;
    while (ok && got < KeyBytes) {
        const ssize_t n = ::read(fd, key.bytes + got, static_cast<std::size_t>(KeyBytes - got));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        got += ok ? static_cast<int>(n) : 0;
    }
    ::close(fd);
    return ok;
}

// Makes a new key file unless one exists. The key is written under a temporary name and
// linked into place, so a reader never sees half a key and a key made meanwhile by another
// copy of the program is kept.
bool MakeKey()
{
    const std::filesystem::path file = UserKeyFilePath();
    if (file.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path().parent_path(), ec);
    if (::mkdir(file.parent_path().c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int folder = OpenKeyFolder();
    if (folder < 0)
        return false;
    UserKey fresh;
    unsigned char salt[8] = {};
    bool made = RAND_bytes(fresh.bytes, KeyBytes) == 1 && RAND_bytes(salt, sizeof salt) == 1;
    std::string temporary = KeyFileName() + ".new-" + std::to_string(::getpid()) + "-";
    for (unsigned char c : salt)
        temporary += static_cast<char>('a' + c % 26);
    const int fd =
        made ? ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        const bool written = WriteAll(fd, fresh.bytes, KeyBytes) && ::fsync(fd) == 0;
        ::close(fd);
        const int linked = written ? ::linkat(folder, temporary.c_str(), folder, KeyFileName().c_str(), 0) : -1;
        const int linkError = errno;
        made = written && (linked == 0 || linkError == EEXIST);
        ::unlinkat(folder, temporary.c_str(), 0);
        // The link reaches the disk before any value sealed under the key can: after a power
        // loss the settings must not keep values whose key is gone.
        made = made && ::fsync(folder) == 0;
    } else {
        made = false;
    }
    ::close(folder);
    return made;
}

bool KeyForProtecting(UserKey& key)
{
    std::lock_guard hold(keyLock);
    // A damaged key file is never replaced (the link of MakeKey refuses to): what it protects
    // would be lost unseen.
    return ReadKey(key) || (MakeKey() && ReadKey(key));
}

std::string Base64(const std::string& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Strict base64: whole groups, the standard alphabet, padding only at the end.
std::optional<std::string> FromBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!IsBase64Character(text[i]))
            return std::nullopt;
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0 || static_cast<std::size_t>(length) != bytes.size())
        return std::nullopt;
    bytes.resize(bytes.size() - padding);
    return bytes;
}

const unsigned char* Bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::optional<std::string> Seal(const UserKey& key, std::string_view plain, std::string_view purpose)
{
    std::string sealed(static_cast<std::size_t>(NonceBytes) + plain.size() + TagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    if (!context || RAND_bytes(out, NonceBytes) != 1 ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, out) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(purpose), static_cast<int>(purpose.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), out + NonceBytes, &length, Bytes(plain), static_cast<int>(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(context.get(), out + NonceBytes + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagBytes, out + NonceBytes + plain.size()) != 1)
        return std::nullopt;
    return sealed;
}

std::optional<std::string> Open(const UserKey& key, const std::string& sealed, std::string_view purpose)
{
    if (sealed.size() < static_cast<std::size_t>(NonceBytes + TagBytes))
        return std::nullopt;
    const std::size_t size = sealed.size() - NonceBytes - TagBytes;
    std::string plain(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const auto* in = Bytes(sealed);
    unsigned char tag[TagBytes];
    std::copy(in + NonceBytes + size, in + sealed.size(), tag);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, in) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(purpose), static_cast<int>(purpose.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &length, in + NonceBytes, static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagBytes, tag) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

} // namespace

std::filesystem::path UserKeyFilePath()
{
    const std::filesystem::path data = DataHomeFolder();
    return data.empty() ? data : data / "lumo-keys" / "key";
}

std::size_t ProtectedTextLength(std::size_t plainBytes)
{
    const std::size_t sealed = NonceBytes + plainBytes + TagBytes;
    return std::char_traits<char>::length(ProtectedTextPrefix) + 4 * ((sealed + 2) / 3);
}

bool IsProtectedText(std::string_view text)
{
    return text.substr(0, std::char_traits<char>::length(ProtectedTextPrefix)) == ProtectedTextPrefix;
}

std::optional<std::string> ProtectForUser(std::string_view plain, std::string_view purpose)
{
    UserKey key;
    if (!KeyForProtecting(key))
        return std::nullopt;
    const auto sealed = Seal(key, plain, purpose);
    if (!sealed)
        return std::nullopt;
    return ProtectedTextPrefix + Base64(*sealed);
}

std::optional<std::string> UnprotectForUser(std::string_view text, std::string_view purpose)
{
    if (!IsProtectedText(text))
        return std::nullopt;
    const auto sealed = FromBase64(text.substr(std::char_traits<char>::length(ProtectedTextPrefix)));
    if (!sealed)
        return std::nullopt;
    UserKey key;
    {
        std::lock_guard hold(keyLock);
        if (!ReadKey(key))
            return std::nullopt;
    }
    return Open(key, *sealed, purpose);
}
