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
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/DataHome.h"
#include "platform/system/KnownFile.h"

namespace {

constexpr char ActivateMessage[] = "activate\n";
constexpr qint64 MaxMessageBytes = 64;

// A folder (not a link to one) of this user that no one else may enter or write.
bool IsPrivateFolder(const std::string& dir)
{
    struct stat info
    {
    };
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && OwnedByUserWithout(info, 077) &&
           ::access(dir.c_str(), W_OK) == 0;
}

// Without a runtime folder: a folder of our own under the user's cache folder, made 0700. Never a
// name in the shared temporary folder, where another user could take it first.
std::string OwnRuntimeFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string home = UserHomeFolder().string();
    std::string base;
    if (cache && cache[0] == '/')
        base = cache;
    else if (!home.empty())
        base = home + "/.cache";
    else
        return {};
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    const std::string dir = base + "/lumo-runtime";
    ::mkdir(dir.c_str(), 0700);
    struct stat info
    {
    };
    // Ours but too open (made by hand, say): closed, never taken over from someone else.
    if (::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && OwnedByUserWithout(info, 0) &&
        (info.st_mode & 077) != 0)
        ::chmod(dir.c_str(), 0700);
    return IsPrivateFolder(dir) ? dir : std::string();
}

// The folder of the lock and the socket; "" when no private one can be had.
std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime))
        return runtime;
    return OwnRuntimeFolder();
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
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".lock";
}

std::string InstanceSocketPath(const std::string& name)
{
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name + "-" + Uid();
}

bool TryLockInstance(const std::string& name)
{
    const std::string path = InstanceLockPath(name);
    if (path.empty())
        return true; // no private folder: unguarded rather than not at all
    // Not inherited by programs we start (a browser must not keep the lock), no symlinks followed.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    if (socketName.isEmpty())
        return false;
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
