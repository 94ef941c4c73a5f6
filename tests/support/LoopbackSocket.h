#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

// Binds the socket to an ephemeral port of 127.0.0.1, filling the address; the port, 0 on failure.
inline int BindLoopback(int fd, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}
