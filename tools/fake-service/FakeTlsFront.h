#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The fake service's TLS mode: a loopback listener that speaks TLS and passes the plain bytes
// on to a FakeService's port, so every route, failure and log of the fake serves https too.
// Its certificate is made at start, in memory (self-signed, for 127.0.0.1 and localhost), and
// written to a PEM file that a client is told to trust (LUMO_CA_FILE for the program).
class FakeTlsFront
{
  public:
    FakeTlsFront() = default;
    ~FakeTlsFront();
    FakeTlsFront(const FakeTlsFront&) = delete;
    FakeTlsFront& operator=(const FakeTlsFront&) = delete;

    // Listens on 127.0.0.1 (port 0 = an ephemeral one) in front of the plain port; returns the
    // port, 0 on failure.
    int Start(int plainPort, int port = 0);
    // Stops listening, ends the open connections and removes the certificate file.
    void Stop();
    int Port() const;
    // "https://127.0.0.1:port".
    std::string BaseUrl() const;
    // The PEM file of the certificate.
    std::string CertificateFile() const;

  private:
    void AcceptLoop();
    void Serve(int clientFd);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    void* m_context = nullptr; // SSL_CTX
    std::string m_certificateFile;
    int m_plainPort = 0;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::vector<int> m_openFds;
    int m_active = 0;
};
