// The studio link on Windows: paths beyond the address's 107 bytes are refused
// at once, and where no studio listens (or, under wine, where the system has no
// Unix-domain sockets at all) a connection attempt fails cleanly and leaves
// nothing open; the link's line handling is the platform-neutral one.
#include <gtest/gtest.h>

#include <string>

#include "plugin/live/remote_socket.h"
#include "plugin/live/studio_remote.h"

namespace orvane::plugin {
namespace {

TEST(RemoteSocketWin, PathLimitAndCleanFailure) {
    EXPECT_EQ(remoteSocketPathLimit(), 107u);
    EXPECT_EQ(remoteConnect(std::string(108, 'a'), "hello x\n"), kNoRemoteSocket);
    EXPECT_EQ(remoteConnect("", "hello x\n"), kNoRemoteSocket);
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(remoteConnect("C:\\no-such-folder\\studio.sock", "hello x\n"), kNoRemoteSocket)
            << "attempt " << attempt;
    remoteClose(kNoRemoteSocket);  // a no-op
}

}  // namespace
}  // namespace orvane::plugin
