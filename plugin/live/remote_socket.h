// The platform seam of the studio connection: a local stream socket to the
// studio's server, made non-blocking once greeted. One back end per platform
// (linux/remote_socket_linux.cpp); the handle is the platform's descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::plugin {

constexpr std::int64_t kNoRemoteSocket = -1;

// The longest socket path, in bytes without the terminating zero, that the
// platform's socket address holds.
std::size_t remoteSocketPathLimit();

// Connects to the server at `path`, checks that the server runs as this
// user, sends `greeting` whole in one write and switches the socket to
// non-blocking mode. kNoRemoteSocket on any failure (nothing is left open).
std::int64_t remoteConnect(const std::string& path, const std::string& greeting);

enum class RemoteRead { Data, WouldBlock, End, Error };

// One receive of at most `capacity` bytes; never waits. `got` is the byte
// count for Data. Interrupted receives are retried inside.
RemoteRead remoteReceive(std::int64_t socket, char* buffer, std::size_t capacity, std::size_t& got);

void remoteClose(std::int64_t socket);

}  // namespace orvane::plugin
