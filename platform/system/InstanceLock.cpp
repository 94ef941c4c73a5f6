#include "platform/system/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char ActivateMessage[] = "activate\n";
constexpr qint64 MaxMessageBytes = 64;

bool UsableRuntimeDir(const char* dir)
{
    std::error_code ec;
    return dir && dir[0] == '/' && std::filesystem::is_directory(dir, ec) && ::access(dir, W_OK) == 0;
}

std::string Uid()
{
    return std::to_string(::getuid());
}

QString SocketName(const std::string& name)
{
    return QString::fromStdString(InstanceSocketPath(name));
}

} // namespace

std::string InstanceLockPath(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (UsableRuntimeDir(runtime))
        return std::string(runtime) + "/" + name + ".lock";
    return "/tmp/" + name + "-" + Uid() + ".lock";
}

std::string InstanceSocketPath(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (UsableRuntimeDir(runtime))
        return std::string(runtime) + "/" + name + "-" + Uid();
    return "/tmp/" + name + "-" + Uid();
}

bool TryLockInstance(const std::string& name)
{
    // Not inherited by programs we start (a browser must not keep the lock), no symlinks followed.
    const int fd = ::open(InstanceLockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    return true; // the descriptor stays open, and the lock with it, until the process ends
}

bool ListenForActivation(const std::string& name, std::function<void()> onActivate)
{
    const QString socketName = SocketName(name);
    // We hold the lock, so a socket file there was left by a copy that is gone.
    QLocalServer::removeServer(socketName);
    auto* server = new QLocalServer; // lives as long as the process
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketName)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onActivate] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, onActivate] {
                while (peer->canReadLine()) {
                    if (peer->readLine(MaxMessageBytes) == QByteArray(ActivateMessage) && onActivate)
                        onActivate();
                }
                if (peer->bytesAvailable() > MaxMessageBytes)
                    peer->abort(); // not one of ours
            });
        }
    });
    return true;
}

bool SendActivation(const std::string& name)
{
    // The running copy may hold the lock a moment before it listens: try a few times.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(SocketName(name));
        if (socket.waitForConnected(500)) {
            socket.write(ActivateMessage);
            socket.flush();
            const bool sent = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(500);
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}
