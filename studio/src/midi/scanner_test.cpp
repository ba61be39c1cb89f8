/*
 * Drives a scanner against the fake backend: a test scripts ports or refusals, scans, and compares
 * the published names with the connections that are really open. Both are checked because a
 * correct list alone would not reveal a connection left open or opened twice. Messages sent into
 * the backend come back as events in the fixture's record.
 */
#include "studio/src/midi/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/src/midi/fake_backend.h"
#include "studio/src/midi/message.h"

namespace orvane_studio::midi {
namespace {

using Names = std::vector<std::string>;

class ScannerTest : public ::testing::Test {
protected:
    FakeBackend backend;
    ConnectedInputs connected;
    std::vector<NoteEventCall> sent;
    // Declared last so that it is destroyed first: its clients close while the backend, the list
    // and the event record it refers to still exist.
    Scanner scanner{backend,
                    [this](int kind, int key, float value) {
                        sent.push_back({kind, key, value});
                    },
                    connected};
};

TEST_F(ScannerTest, ConnectsEveryPortAndListsTheNamesSorted) {
    // Listed in descending order, so the result shows that the names were sorted.
    backend.set_ports({{"Keys B"}, {"Keys A"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Keys A", "Keys B"}));
    EXPECT_EQ(backend.open_connections("Keys A"), 1);
    EXPECT_EQ(backend.open_connections("Keys B"), 1);
    // One listing client and one client per connection, all under the studio's name.
    EXPECT_EQ(backend.client_names(), (Names{"Orvane Studio", "Orvane Studio", "Orvane Studio"}));
    EXPECT_EQ(backend.connection_names(), (Names{"Orvane Studio", "Orvane Studio"}));
}

TEST_F(ScannerTest, SortsNamesByteByByteWithAPrefixFirst) {
    // Bytes compare as unsigned: 'e' is 0x65 and comes before 0xC3, so the plain spelling precedes
    // the accented one, and 'K' (0x4B) precedes 'k' (0x6B).
    backend.set_ports({{"keys"}, {"Keys 2"}, {"Caf\xC3\xA9"}, {"Keys"}, {"Cafe"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Cafe", "Caf\xC3\xA9", "Keys", "Keys 2", "keys"}));
}

TEST_F(ScannerTest, ConnectsOnlyTheFirstOfPortsWithOneName) {
    backend.set_ports({{"Pad"}, {"Pad"}, {"Keys"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Keys", "Pad"}));
    EXPECT_EQ(backend.open_connections("Pad"), 1);
    // A second scan must recognise the name as connected and not open the other port that carries
    // it.
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(backend.open_connections("Pad"), 1);
}

TEST_F(ScannerTest, LeavesOutPortsWhoseNameCannotBeRead) {
    backend.set_ports({{"Hidden", false}, {"Keys"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Keys"}));
    EXPECT_EQ(backend.open_connections("Hidden"), 0);
}

TEST_F(ScannerTest, ClosesARemovedPortAtTheNextScanAndReconnectsItWhenItReturns) {
    backend.set_ports({{"Keys"}, {"Pad"}});
    ASSERT_TRUE(scanner.scan());
    backend.set_ports({{"Pad"}});
    EXPECT_EQ(backend.open_connections("Keys"), 1);  // until the next scan
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(backend.open_connections("Keys"), 0);
    EXPECT_EQ(backend.open_connections("Pad"), 1);
    EXPECT_EQ(connected.names(), (Names{"Pad"}));

    // Keys comes back at index 1 instead of 0, which must not matter because ports are known by
    // name.
    backend.set_ports({{"Pad"}, {"Keys"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(backend.open_connections("Keys"), 1);
    EXPECT_EQ(connected.names(), (Names{"Keys", "Pad"}));
}

TEST_F(ScannerTest, RetriesAPortThatFailedToConnectAtEveryScan) {
    // Readable but not connectable, so the port is listed and each attempt to connect fails.
    backend.set_ports({{"Keys", true, false}});
    ASSERT_TRUE(scanner.scan());
    ASSERT_TRUE(scanner.scan());
    EXPECT_TRUE(connected.names().empty());
    // The fake records refused attempts too, so two entries mean one attempt in each scan.
    EXPECT_EQ(backend.connection_names().size(), 2u);
    backend.set_ports({{"Keys"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Keys"}));
}

TEST_F(ScannerTest, SkipsAPortWhoseOwnClientIsRefusedAndRetriesIt) {
    backend.set_ports({{"Keys"}, {"Pad"}});
    backend.refuse_clients(1, 1);  // the listing client is made, the one for Keys is not
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Pad"}));
    // The only refusal was used up by the first scan, so Keys now gets its client while Pad stays
    // connected.
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Keys", "Pad"}));
}

TEST_F(ScannerTest, AScanWithoutAListingClientChangesNothing) {
    backend.set_ports({{"Keys"}});
    ASSERT_TRUE(scanner.scan());
    // With no ports left, a scan that went on would close Keys; its connection staying open shows
    // that the scan stopped at the missing lister.
    backend.set_ports({});
    backend.refuse_clients(1);
    EXPECT_FALSE(scanner.scan());
    EXPECT_EQ(connected.names(), (Names{"Keys"}));
    EXPECT_EQ(backend.open_connections("Keys"), 1);
}

TEST_F(ScannerTest, MessagesOfEveryConnectionPlayTheSink) {
    backend.set_ports({{"Keys"}, {"Pad"}});
    ASSERT_TRUE(scanner.scan());
    EXPECT_EQ(backend.send("Keys", {0x90, 0x3C, 0x64}), 1);
    EXPECT_EQ(backend.send("Pad", {0xB0, 64, 127}), 1);
    // send() counts the connections reached, not the events produced, so it returns 1 here as
    // well.
    EXPECT_EQ(backend.send("Pad", {0xB0, 7, 127}), 1);  // ignored controller
    const std::vector<NoteEventCall> expected = {{0, 60, 100.0f / 127.0f}, {4, 0, 1.0f}};
    EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace orvane_studio::midi
