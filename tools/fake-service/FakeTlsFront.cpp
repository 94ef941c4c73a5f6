/*
 * Ends TLS on a loopback port and relays the decrypted bytes to a plain FakeService port. Start
 * makes a self-signed certificate and key in memory, writes the PEM to a temporary file, binds the
 * listener and starts the accept thread. Each accepted connection gets a detached thread that does
 * the handshake, opens a plain connection and pumps bytes both ways. m_openFds and m_active,
 * guarded by m_lock, let Stop shut every socket down to wake those threads, then wait on m_changed
 * until none is left before it frees the context and deletes the file.
 */
#include "tools/fake-service/FakeTlsFront.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The certificate is both issuer and subject, as it is self-signed. X509_add_ext stores its own
// copy, so the built extension is freed here whether or not it was added.
bool AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A self-signed certificate for the loopback names, a day long, with its key; its PEM text
// into pem. The context is nullptr on failure.
SSL_CTX* MakeContext(std::string& pem)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = nullptr;
    unsigned char serial[8];
    if (key && certificate && RAND_bytes(serial, sizeof serial) == 1) {
        // Clearing the top bit keeps the serial, read as a DER INTEGER, positive.
        serial[0] &= 0x7F;
        BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
        BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
        BN_free(number);
        // The value 2 means X.509 v3, which the extensions below need.
        X509_set_version(certificate, 2);
        // Valid from an hour ago until a day ahead.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("lumo fake service"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        // CA:TRUE lets the same certificate, given as the trusted CA file, verify itself. The
        // alternative names match the two names a client may use. The chain stops at the first
        // failure.
        const bool signedOk = AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
                              AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                              X509_sign(certificate, key, EVP_sha256()) > 0;
        BIO* text = BIO_new(BIO_s_mem());
        if (signedOk && text && PEM_write_bio_X509(text, certificate) == 1) {
            char* data = nullptr;
            // The pointer is into the BIO's own buffer, which is not NUL-terminated, so it is
            // copied by length before BIO_free.
            const long length = BIO_get_mem_data(text, &data);
            pem.assign(data, static_cast<size_t>(length));
            context = SSL_CTX_new(TLS_server_method());
            if (context &&
                (SSL_CTX_use_certificate(context, certificate) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1)) {
                SSL_CTX_free(context);
                context = nullptr;
            }
        }
        BIO_free(text);
    }
    // The context holds its own references to the certificate and key, so these are released on
    // success as well.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return context;
}

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a hung-up peer into an error instead of SIGPIPE. Short sends are
        // resumed from where they stopped.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int ConnectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

FakeTlsFront::~FakeTlsFront()
{
    Stop();
}

int FakeTlsFront::Start(int plainPort, int port)
{
    std::lock_guard guard(m_lock);
    // A second Start while listening returns the running port unchanged.
    if (m_listenFd >= 0)
        return m_port;
    std::string pem;
    SSL_CTX* context = MakeContext(pem);
    if (!context)
        return 0;
    std::string file = (std::filesystem::temp_directory_path() / "lumo-fake-tls-XXXXXX.pem").string();
    // The suffix length 4 keeps ".pem" in place while the six X's are replaced.
    const int fileFd = ::mkstemps(file.data(), 4);
    const bool written = fileFd >= 0 && ::write(fileFd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
    if (fileFd >= 0)
        ::close(fileFd);
    const int fd = written ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int yes = 1;
    // getsockname reads back the port the system picked when port is 0.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        if (fileFd >= 0)
            ::unlink(file.c_str());
        SSL_CTX_free(context);
        return 0;
    }
    m_context = context;
    m_certificateFile = file;
    m_plainPort = plainPort;
    // Reset so that a front started again after Stop accepts connections.
    m_stopping = false;
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return m_port;
}

void FakeTlsFront::Stop()
{
    {
        std::lock_guard guard(m_lock);
        if (m_listenFd < 0)
            return;
        m_stopping = true;
        ::shutdown(m_listenFd, SHUT_RDWR);
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::unique_lock guard(m_lock);
    // Connection threads are detached, so Stop waits for m_active to reach zero instead of joining
    // them.
    m_changed.wait(guard, [this] { return m_active == 0; });
    ::close(m_listenFd);
    m_listenFd = -1;
    m_port = 0;
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
    m_context = nullptr;
    ::unlink(m_certificateFile.c_str());
}

int FakeTlsFront::Port() const
{
    std::lock_guard guard(m_lock);
    return m_port;
}

std::string FakeTlsFront::BaseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(Port());
}

std::string FakeTlsFront::CertificateFile() const
{
    std::lock_guard guard(m_lock);
    return m_certificateFile;
}

void FakeTlsFront::AcceptLoop()
{
    while (!m_stopping) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break; // the listening socket was shut down
        }
        // Checking again under the lock means Stop either finds this fd in m_openFds or this loop
        // sees m_stopping.
        std::lock_guard guard(m_lock);
        if (m_stopping) {
            ::close(fd);
            break;
        }
        m_openFds.push_back(fd);
        // Counted before the thread starts, so Stop waits for it even if it has not run yet.
        ++m_active;
        std::thread([this, fd] { Serve(fd); }).detach();
    }
}

// One connection: the handshake, then bytes both ways until either side ends.
void FakeTlsFront::Serve(int clientFd)
{
    // OpenSSL writes to the socket itself, without MSG_NOSIGNAL: a client that hung up (a
    // refused redirect) must end this connection, not the process. Blocked in this thread, the
    // signal becomes EPIPE and goes with the thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The 10-second receive timeout bounds a client that stalls during the handshake or later.
    timeval timeout{10, 0};
    ::setsockopt(clientFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* tls = SSL_new(static_cast<SSL_CTX*>(m_context));
    int plainFd = -1;
    // The plain side is only dialled after the handshake succeeds.
    if (tls && SSL_set_fd(tls, clientFd) == 1 && SSL_accept(tls) == 1)
        plainFd = ConnectToLoopback(m_plainPort);
    if (plainFd >= 0) {
        {
            std::lock_guard guard(m_lock);
            m_openFds.push_back(plainFd);
        }
        char buffer[16384];
        bool open = true;
        while (open && !m_stopping) {
            // Bytes TLS has decrypted already are not seen by poll.
            pollfd fds[2] = {{clientFd, POLLIN, 0}, {plainFd, POLLIN, 0}};
            // Poll is skipped when TLS holds bytes already, leaving the revents at zero so only
            // the TLS read runs. The one-second timeout lets the loop recheck m_stopping.
            if (SSL_pending(tls) == 0 && ::poll(fds, 2, 1000) < 0 && errno != EINTR)
                break;
            if (SSL_pending(tls) > 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const int n = SSL_read(tls, buffer, sizeof buffer);
                // A read of zero or less, meaning a close or an error, ends the relay, as does a
                // failed forward.
                open = n > 0 && SendAll(plainFd, buffer, static_cast<size_t>(n));
            }
            if (open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(plainFd, buffer, sizeof buffer, 0);
                // Any SSL_write result other than the full count ends the relay.
                open = n > 0 && SSL_write(tls, buffer, static_cast<int>(n)) == n;
            }
        }
        // A close_notify is only sent on a connection whose handshake succeeded.
        SSL_shutdown(tls);
    }
    SSL_free(tls);
    // Clears this thread's OpenSSL error queue, which failed handshakes and reads leave behind.
    ERR_clear_error();
    std::lock_guard guard(m_lock);
    // Descriptors leave m_openFds under the lock before they are closed, so Stop never shuts down
    // a number that has been reused.
    std::erase(m_openFds, clientFd);
    ::close(clientFd);
    if (plainFd >= 0) {
        std::erase(m_openFds, plainFd);
        ::close(plainFd);
    }
    // Wakes Stop, which waits for m_active to reach zero.
    --m_active;
    m_changed.notify_all();
}
