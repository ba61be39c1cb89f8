// The studio connection over a Winsock Unix-domain stream socket. Winsock is
// started once per process, on the first connection attempt, and never
// cleaned up; a process in which it failed to start never connects. The
// socket lives in the user's own data folder, whose access rights keep other
// users out: Windows offers no peer-credential check on these sockets.
#include <winsock2.h>
// after winsock2.h
#include <afunix.h>

#include <cstring>

#include "plugin/live/remote_socket.h"

namespace orvane::plugin {

namespace {

// Whether Winsock 2.2 started; asked once per process.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

std::size_t remoteSocketPathLimit() { return sizeof(sockaddr_un::sun_path) - 1; }

std::int64_t remoteConnect(const std::string& path, const std::string& greeting) {
    if (path.empty() || path.size() > remoteSocketPathLimit() ||
        path.find('\0') != std::string::npos || !winsockStarted())
        return kNoRemoteSocket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const SOCKET s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return kNoRemoteSocket;
    auto fail = [s] {
        ::closesocket(s);
        return kNoRemoteSocket;
    };
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail();
    // Non-blocking before the greeting: a server that does not read cannot
    // hold up the host's main thread; a greeting that does not fit whole fails.
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return fail();
    const int sent = ::send(s, greeting.data(), static_cast<int>(greeting.size()), 0);
    if (sent != static_cast<int>(greeting.size())) return fail();
    return static_cast<std::int64_t>(s);
}

RemoteRead remoteReceive(std::int64_t socket, char* buffer, std::size_t capacity,
                         std::size_t& got) {
    got = 0;
    const int size = static_cast<int>(capacity > 1 << 30 ? 1 << 30 : capacity);
    for (;;) {
        const int n = ::recv(static_cast<SOCKET>(socket), buffer, size, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return RemoteRead::Data;
        }
        if (n == 0) return RemoteRead::End;
        const int error = ::WSAGetLastError();
        if (error == WSAEINTR) continue;
        return error == WSAEWOULDBLOCK ? RemoteRead::WouldBlock : RemoteRead::Error;
    }
}

void remoteClose(std::int64_t socket) {
    if (socket >= 0) ::closesocket(static_cast<SOCKET>(socket));
}

}  // namespace orvane::plugin
