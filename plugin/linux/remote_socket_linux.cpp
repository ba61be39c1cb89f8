// The studio connection over a Unix-domain stream socket. The server must run
// as the same user (checked through SO_PEERCRED), so that another user's
// process listening at the path cannot drive the plug-in.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plugin/live/remote_socket.h"

namespace orvane::plugin {

std::size_t remoteSocketPathLimit() { return sizeof(sockaddr_un::sun_path) - 1; }

std::int64_t remoteConnect(const std::string& path, const std::string& greeting) {
    if (path.empty() || path.size() > remoteSocketPathLimit() ||
        path.find('\0') != std::string::npos)
        return kNoRemoteSocket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kNoRemoteSocket;
    auto fail = [fd] {
        ::close(fd);
        return kNoRemoteSocket;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail();
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != ::getuid())
        return fail();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail();
    // Non-blocking before the greeting: a server that does not read cannot
    // hold up the host's main thread; a greeting that does not fit whole fails.
    ssize_t sent;
    do {
        sent = ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(greeting.size())) return fail();
    return fd;
}

RemoteRead remoteReceive(std::int64_t socket, char* buffer, std::size_t capacity,
                         std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::recv(static_cast<int>(socket), buffer, capacity, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return RemoteRead::Data;
        }
        if (n == 0) return RemoteRead::End;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? RemoteRead::WouldBlock : RemoteRead::Error;
    }
}

void remoteClose(std::int64_t socket) {
    if (socket >= 0) ::close(static_cast<int>(socket));
}

}  // namespace orvane::plugin
