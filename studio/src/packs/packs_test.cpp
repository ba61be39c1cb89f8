// Module packs against the fake service: download, proof, the kept list and
// loading into the engine. CTest runs every case in a process of its own, so
// the packs one case loads are never loaded in another.
#include "studio/src/packs/packs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/packs/packs.h"
#include "engine/testing/temp_folder.h"
#include "studio/src/account/sha256.h"
#include "studio/src/engine/engine.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/packs/testing/pack_service.h"

namespace orvane_studio::packs {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::PackService;

const std::string alpha_file = ORVANE_TEST_PACK_ALPHA;
const std::string beta_file = ORVANE_TEST_PACK_BETA;
const std::string dsp_file = ORVANE_TEST_PACK_DSP;
const std::string old_file = ORVANE_TEST_PACK_OLD;

constexpr const char* damaged = "the downloaded pack is damaged: try again";

// Whether the marker pack of module type `type` is registered with the engine:
// its type's factory and its service come and go together.
bool registered(const std::string& type) {
    // The type "studio.alpha" is looked up as the service "studio.alpha.mark".
    return orvane::findService((type + ".mark").c_str()) != nullptr;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    // The first digest must exist: two unreadable files would otherwise compare equal as two empty
    // values.
    const auto digest = account::sha256_file(a);
    return digest && digest == account::sha256_file(b);
}

bool dsp_loaded() { return orvane::findService("dsp") != nullptr; }

// Gives each case a fake service, a signed-in session and a data folder of its own, so that apply,
// fetch and prove run unchanged against them.
class PacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        secrets_.set(testing::test_token);
        setup_.call.secrets = &secrets_;
        setup_.table = {{"alpha", "Alpha"}, {"beta", "Beta"}, {"dsp", "DspCheck"}};
        // The service answers with the public key of its seed; without it in the setup every list
        // would fail the signature check.
        setup_.public_key = serve_all();
        abi_ = engine::pack_abi();
    }

    // Checksums in `listed` stand in for the files' real ones, which is how a case makes a
    // download look damaged. It asks the engine for the ABI because SetUp calls it before abi_ is
    // set.
    std::string serve_all(const std::map<std::string, std::string>& listed = {}) {
        return service_.serve({{"alpha", alpha_file}, {"beta", beta_file}, {"dsp", dsp_file}},
                              std::string(own_platform), engine::pack_abi(), listed);
    }

    // "data" is also what env_ sets as XDG_DATA_HOME, so this is the folder dir() names.
    fs::path packs() const { return home_.file("data") + "/Orvane/Packs"; }
    // Builds the name by hand instead of calling pack_file, so that a change of the naming there
    // shows up as a failure here.
    fs::path file_of(const std::string& stem) const {
        return packs() / (stem + "-" + abi_ + std::string(own_extension));
    }
    fs::path kept_list() const {
        return packs() / (std::string(own_platform) + "-" + abi_ + ".list");
    }

    // The studio's files and kept list as an earlier run left them, without
    // loading anything in this process.
    void fetch_all() {
        // Calls fetch directly, which neither loads a pack nor marks it as checked, so a later
        // apply still has to prove each file.
        for (const Pack& pack : setup_.table)
            ASSERT_EQ(fetch(std::string(pack.key), std::string(own_platform), abi_,
                            file_of(std::string(pack.stem)), setup_),
                      std::nullopt);
    }

    void copy_in(const std::string& from, const std::string& stem) {
        // copy_file does not create folders, and no fetch may have run yet.
        fs::create_directories(packs());
        fs::copy_file(from, file_of(stem), fs::copy_options::overwrite_existing);
    }

    // The order of these members matters: env_ is built from home_'s paths, and setup_ holds a
    // pointer to secrets_, so each must come after what it uses.
    orvane::testing::TempFolder home_;
    orvane_studio::testing::FolderEnv env_{
        {{"HOME", home_.path()}, {"XDG_DATA_HOME", home_.file("data")}}};
    PackService service_;
    account::MemorySecretStore secrets_;
    packs::Setup setup_;
    std::string abi_;
};

TEST_F(PacksTest, EmptyFolderGetsEveryPackDownloadedProvenAndLoaded) {
    EXPECT_EQ(apply(setup_), std::nullopt) << service_.service().log().dump();
    EXPECT_TRUE(same_bytes(file_of("Alpha"), alpha_file));
    EXPECT_TRUE(same_bytes(file_of("DspCheck"), dsp_file));
    EXPECT_TRUE(registered("studio.alpha"));
    EXPECT_TRUE(registered("studio.beta"));
    EXPECT_TRUE(dsp_loaded());
    EXPECT_TRUE(fs::exists(kept_list())) << "the verified list is kept";
    // A missing pack costs one list request and one download.
    const std::string query = "?platform=" + std::string(own_platform) + "&abi=" + abi_;
    // The list request comes from fetch, which needs the checksum before it downloads; a missing
    // file skips prove. Three packs therefore make six requests, in table order.
    EXPECT_EQ(service_.pack_requests(),
              (std::vector<std::string>{"/v1/packs" + query, "/v1/packs/alpha" + query,
                                        "/v1/packs" + query, "/v1/packs/beta" + query,
                                        "/v1/packs" + query, "/v1/packs/dsp" + query}));
}

TEST_F(PacksTest, ExistingPacksCostOneListRequestEachPerRun) {
    fetch_all();
    // fetch_all has already made requests, so only the growth is compared: three proofs add three
    // lists, and the second apply finds every path in the checked set and adds none.
    const std::size_t before = service_.pack_requests().size();
    EXPECT_EQ(apply(setup_), std::nullopt);
    EXPECT_TRUE(registered("studio.alpha"));
    EXPECT_EQ(service_.pack_requests().size(), before + 3) << "one list each, no download";
    EXPECT_EQ(apply(setup_), std::nullopt);
    EXPECT_EQ(service_.pack_requests().size(), before + 3) << "proven once per run";
}

TEST_F(PacksTest, OfflineStartsLoadThePacksTheKeptListProves) {
    fetch_all();
    service_.stop();
    EXPECT_EQ(apply(setup_), std::nullopt);
    EXPECT_TRUE(registered("studio.alpha"));
    EXPECT_TRUE(registered("studio.beta"));
    EXPECT_TRUE(dsp_loaded());
    // A restart creates a new service with an empty log, so the empty request list below covers
    // just the second apply.
    service_.start();
    EXPECT_EQ(apply(setup_), std::nullopt);
    EXPECT_TRUE(service_.pack_requests().empty()) << "proven earlier in this run";
}

// With neither a service nor a kept list each file is unproven, and apply returns the list's error
// without trying a download or removing the file.
TEST_F(PacksTest, FilesWithoutAKeptListAreNeverLoadedOffline) {
    copy_in(alpha_file, "Alpha");
    copy_in(beta_file, "Beta");
    copy_in(dsp_file, "DspCheck");
    service_.stop();
    EXPECT_EQ(apply(setup_), "offline");
    EXPECT_FALSE(registered("studio.alpha"));
    EXPECT_FALSE(registered("studio.beta"));
    EXPECT_FALSE(dsp_loaded());
    EXPECT_TRUE(fs::exists(file_of("Alpha"))) << "the files stay";
    EXPECT_TRUE(fs::exists(file_of("DspCheck")));
}

TEST_F(PacksTest, AKeptListForAnotherKeyProvesNothing) {
    fetch_all();
    // The setup now trusts the other seed's key, while the kept list was signed with the first
    // one. The service is stopped before it is asked, so only the kept list is left to fail.
    setup_.public_key = service_.serve({}, "x", "y", {}, testing::other_seed);
    service_.stop();
    EXPECT_EQ(apply(setup_), "offline");
    EXPECT_FALSE(registered("studio.alpha"));
}

// A download whose bytes differ from the list leaves no partial file, makes
// no missing destination and leaves a stale one as it was, unloaded.
TEST_F(PacksTest, DamagedDownloadsReplaceNothing) {
    setup_.table = {{"alpha", "Alpha"}, {"beta", "Beta"}};
    // The signing seed is unchanged, so the key already in the setup still fits and the returned
    // one can be dropped.
    serve_all({{"alpha", account::sha256_hex("other bytes")},
               {"beta", account::sha256_hex("other bytes")}});
    // Alpha's bytes under Beta's name let the check below tell the old file from a downloaded one.
    copy_in(alpha_file, "Beta");  // stale: the list names other bytes
    EXPECT_EQ(apply(setup_), damaged);
    EXPECT_FALSE(fs::exists(file_of("Alpha")));
    EXPECT_TRUE(same_bytes(file_of("Beta"), alpha_file));
    EXPECT_FALSE(registered("studio.alpha")) << "the stale file is not loaded";
    // The partial file is named after the pack with the extension "part", so one left behind would
    // appear in this folder.
    for (const auto& entry : fs::directory_iterator(packs()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(PacksTest, AnUpperCaseChecksumLeavesTheOldFileUnloaded) {
    setup_.table = {{"alpha", "Alpha"}};
    copy_in(alpha_file, "Alpha");
    // The bytes are right and only the letter case of the listed checksum differs. Both
    // comparisons are exact, so prove calls the file stale and fetch then calls the download
    // damaged.
    std::string upper = *account::sha256_file(alpha_file);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    serve_all({{"alpha", upper}});
    EXPECT_EQ(apply(setup_), damaged);
    EXPECT_TRUE(fs::exists(file_of("Alpha")));
    EXPECT_FALSE(registered("studio.alpha"));
}

TEST_F(PacksTest, AStaleFileWhoseDownloadFailsStaysUnloaded) {
    setup_.table = {{"alpha", "Alpha"}};
    // With beta's bytes in the file, loading it by mistake would register "studio.beta", which is
    // what the last check looks for.
    copy_in(beta_file, "Alpha");
    // Only the download is scripted to fail; the list is still served, so the file is found stale
    // first and the error comes from fetch.
    service_.service().script("GET", "/v1/packs/alpha", {}, {{"status", 500}});
    EXPECT_EQ(apply(setup_), "server");
    EXPECT_TRUE(same_bytes(file_of("Alpha"), beta_file));
    EXPECT_FALSE(registered("studio.beta"));
}

// One pack list that fails for at least one pack, with the text apply must return for it.
struct ListCase {
    const char* why;
    std::string seed;  // the key the service signs with
    std::string abi;   // "" for the engine's
    std::map<std::string, std::string> files;
    std::string result;
};

class PackLists : public PacksTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PackLists, ThatProveNothingAreTheResult) {
    const ListCase& c = GetParam();
    setup_.table = {{"alpha", "Alpha"}, {"beta", "Beta"}};
    // The returned public key is ignored on purpose: the setup keeps the key of the usual seed, so
    // a list signed with another seed fails its signature check.
    service_.serve(c.files, std::string(own_platform), c.abi.empty() ? abi_ : c.abi, {}, c.seed);
    EXPECT_EQ(apply(setup_), c.result);
    // Beta is the pack to look at, because in the case without its key alpha is listed and
    // downloaded as usual.
    EXPECT_FALSE(fs::exists(file_of("Beta")));
}

// The reasons double as test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackLists,
    ::testing::Values(ListCase{"signed_with_another_key",
                               testing::other_seed,
                               "",
                               {{"alpha", alpha_file}, {"beta", beta_file}},
                               "the list of packs is not signed by Orvane"},
                      ListCase{"for_another_abi",
                               testing::test_seed,
                               "0000000000000000",
                               {{"alpha", alpha_file}, {"beta", beta_file}},
                               "the list of packs is for another version"},
                      ListCase{"without_the_key",
                               testing::test_seed,
                               "",
                               {{"alpha", alpha_file}},
                               "the beta pack is not available for this version of Studio yet"}),
    [](const auto& info) { return std::string(info.param.why); });

TEST_F(PacksTest, AListForAnotherAbiLeavesExistingFilesToTheKeptList) {
    fetch_all();
    // "Stray" carries beta's bytes but is in no list, so a wrong load would show up as
    // "studio.beta".
    copy_in(beta_file, "Stray");
    setup_.table = {{"alpha", "Alpha"}, {"stray", "Stray"}};
    // This list is signed properly but for another ABI. It fails verification and so does not
    // replace the list that fetch_all left, which still proves alpha. Stray is missing from that
    // list and ends with the service's error.
    service_.serve({{"alpha", alpha_file}}, std::string(own_platform), "0000000000000000");
    EXPECT_EQ(apply(setup_), "the list of packs is for another version");
    EXPECT_TRUE(registered("studio.alpha")) << "the kept list proves it";
    EXPECT_FALSE(registered("studio.beta")) << "no list proves it";
    EXPECT_TRUE(fs::exists(file_of("Stray")));
}

// Packs the engine refuses are deleted, so that the next apply fetches them
// again; with two failures the result is the second's text.
TEST_F(PacksTest, RefusedLibrariesAreDeletedAndFetchedAgain) {
    // The service lists this file with its own checksum, so it passes the download check and is
    // refused only when the engine tries to load it.
    const std::string junk = home_.file("junk.so");
    std::ofstream(junk) << "not a library";
    setup_.table = {{"old", "Old"}, {"junk", "Junk"}};
    service_.serve({{"old", old_file}, {"junk", junk}}, std::string(own_platform), abi_);
    const auto result = apply(setup_);
    ASSERT_TRUE(result);
    // Searching backwards from position 0 tests for a prefix; the rest of the message comes from
    // the system's loader and varies.
    EXPECT_EQ(result->rfind("cannot load " + file_of("Junk").string() + ": ", 0), 0u) << *result;
    EXPECT_FALSE(fs::exists(file_of("Old")));
    EXPECT_FALSE(fs::exists(file_of("Junk")));

    // With junk out of the table the result is old's own text. Its file was deleted after the
    // first refusal, so this apply goes straight to fetch, which makes the second download counted
    // below.
    setup_.table = {{"old", "Old"}};
    EXPECT_EQ(apply(setup_), "the ancient pack was built for another version of Orvane");
    const auto requests = service_.pack_requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(),
                         "/v1/packs/old?platform=" + std::string(own_platform) + "&abi=" + abi_),
              2)
        << "downloaded again";
}

TEST_F(PacksTest, WithoutAHomeFolderNothingIsWrittenAnywhere) {
    const orvane::testing::TempFolder temp;
    // Neither HOME nor XDG_DATA_HOME is given here, only a temporary folder, which must not be
    // used as a substitute.
    orvane_studio::testing::FolderEnv bare({{"TMPDIR", std::string(temp.path())}});
    const auto result = apply(setup_);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, dir().error);
    EXPECT_NE(result->find("HOME"), std::string::npos) << *result;
    // The relative destination needs no data folder, yet fetch checks dir() before it creates
    // folders or sends a request, so it fails the same way.
    EXPECT_EQ(fetch("alpha", std::string(own_platform), abi_, "Alpha.so", setup_), dir().error);
    EXPECT_TRUE(fs::is_empty(temp.path()));
    EXPECT_FALSE(fs::exists("Alpha.so"));
    EXPECT_TRUE(service_.pack_requests().empty());
}

TEST(PacksDir, IsOrvanePacksInTheDataFolder) {
    // With only HOME set the path goes through ".local/share"; XDG_DATA_HOME wins once it is set
    // as well.
    orvane_studio::testing::FolderEnv env({{"HOME", std::string("/home/ann")}});
    EXPECT_EQ(dir().path, fs::path("/home/ann/.local/share/Orvane/Packs"));
    env.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(dir().path, fs::path("/data/Orvane/Packs"));
}

// The Windows export fetches its packs into a folder of its own.
TEST_F(PacksTest, FetchServesOtherPlatformsIntoTheirFolders) {
    setup_.public_key = service_.serve({{"alpha", alpha_file}}, "win-x64", abi_);
    // The subfolder does not exist yet; fetch has to create it.
    const fs::path dest = packs() / "win-x64" / ("Alpha-" + abi_ + ".dll");
    EXPECT_EQ(fetch("alpha", "win-x64", abi_, dest, setup_), std::nullopt);
    EXPECT_TRUE(same_bytes(dest, alpha_file));
    EXPECT_EQ(prove("alpha", "win-x64", abi_, dest, setup_).proof, Proof::proven);
    // The list is kept under the name of the platform asked for, in the folder dir() names and not
    // beside the destination, so the second proof finds it without the service.
    service_.stop();
    EXPECT_EQ(prove("alpha", "win-x64", abi_, dest, setup_).proof, Proof::proven)
        << "by the kept list";
    EXPECT_FALSE(registered("studio.alpha")) << "fetching loads nothing";
}

}  // namespace
}  // namespace orvane_studio::packs
