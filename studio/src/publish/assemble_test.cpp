// The package rebuilt from a job's result: every source, the checks that make
// a result "server" or "damaged", the shell cache, the packs folder and two
// exports at once.
#include "studio/src/publish/assemble/assemble.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "studio/src/publish/export_mac.h"
#include "studio/src/publish/project_files.h"
#include "studio/src/publish/testing/build_fixture.h"

namespace orvane_studio::publish {
namespace {

using namespace testing;

const std::string read_me_of_braces =
    "{x} for Mac (Apple silicon and Intel, macOS 11 or later)\n"
    "\n"
    "To install, copy:\n"
    "  {x}.component  into  /Library/Audio/Plug-Ins/Components   (Logic Pro, GarageBand, "
    "MainStage)\n"
    "  {x}.vst3       into  /Library/Audio/Plug-Ins/VST3\n"
    "  {x}.clap       into  /Library/Audio/Plug-Ins/CLAP\n"
    "then rescan plugins in your DAW.\n"
    "\n"
    "Signed and notarized by Apple: macOS opens it without warnings.\n"
    "Made with Orvane Studio by Kelvara Audio.\n";

json inline_file(const std::string& path, const std::string& bytes) {
    return {{"path", path},
            {"data", base64(bytes)},
            {"sha256", sha256_of(bytes)},
            {"size", bytes.size()}};
}

class AssembleTest : public BuildFixture {
protected:
    void SetUp() override {
        BuildFixture::SetUp();
        write_file(project() / "project.json",
                   R"({"product":{"id":"com.me.x","name":"{x}","au":)"
                   R"({"manufacturer":"OvUs","subtype":"Tone"}},"graph":{"nodes":[]}})");
        write_file(project() / "samples" / "kick.wav", seeded_bytes(200000, 5));
        signed_ = signed_variant(bytes_of(shell_exe(0)), 1);
        write_file(root() / "signed-au", signed_);
        patch_ = make_patch(shell_exe(0), root() / "signed-au", root() / "au.patch");
        pack_ = seeded_bytes(5000, 9);
        serve(json::array());
        write_file(packs() / (std::string("OrvaneEffects-") + abi + ".dylib"), pack_);
    }

    json patch_file(const std::string& path) const {
        return {{"path", path},
                {"from", "patch"},
                {"base", sha256_of(bytes_of(shell_exe(0)))},
                {"data", base64(patch_)},
                {"sha256", sha256_of(signed_)},
                {"size", signed_.size()},
                {"mode", 0755}};
    }

    // A result of every kind of source.
    json full_result() const {
        const std::string kick = bytes_of(project() / "samples" / "kick.wav");
        json setuid = inline_file("Contents/Info.plist", "<plist/>");
        setuid["mode"] = 04777;
        return {{"abi", abi},
                {"bundles",
                 {{{"dir", "{x}.component"},
                   {"files",
                    {patch_file("Contents/MacOS/x"),
                     {{"path", "Contents/Resources/samples/kick.wav"},
                      {"from", "project"},
                      {"file", "samples/kick.wav"},
                      {"sha256", sha256_of(kick)},
                      {"size", kick.size()}},
                     {{"path", "Contents/Resources/packs/OrvaneEffects.dylib"},
                      {"from", "pack"},
                      {"pack", "effects"},
                      {"sha256", sha256_of(pack_)},
                      {"size", pack_.size()}},
                     setuid}}},
                  {{"dir", "{x}.vst3"}, {"files", {inline_file("Contents/PkgInfo", "BNDL????")}}},
                  {{"dir", "{x}.clap"},
                   {"files", {inline_file("Contents/Resources/project.json", "{}")}}}}}};
    }

    std::vector<LocalFile> files() const {
        std::vector<LocalFile> list;
        EXPECT_FALSE(project_files::walk(project(), project(), list));
        return list;
    }

    library::Result<fs::path> assemble_result(const json& result, const ShellTable& shells = {}) {
        return assemble("{x}", files(), shells, result, root() / "out.zip", setup_);
    }

    std::string signed_;
    std::string patch_;
    std::string pack_;
};

TEST_F(AssembleTest, RebuildsEveryFileOfTheResultIntoTheZip) {
    serve(json::array({{{"state", "done"}, {"result", full_result()}}}));
    const auto zip = export_mac(project(), shells(), root() / "out.zip", false, record_, setup_);
    ASSERT_TRUE(zip.ok()) << zip.error();
    EXPECT_EQ(zip.value(), root() / "out.zip");
    EXPECT_EQ(progress_.back().stage, "assembling");

    const fs::path out = unzip(zip.value());
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(out).string());
    EXPECT_EQ(names, (std::set<std::string>{
                         "{x} (Mac)/Read me.txt", "{x} (Mac)/{x}.component/Contents/Info.plist",
                         "{x} (Mac)/{x}.component/Contents/MacOS/x",
                         "{x} (Mac)/{x}.component/Contents/Resources/packs/OrvaneEffects.dylib",
                         "{x} (Mac)/{x}.component/Contents/Resources/samples/kick.wav",
                         "{x} (Mac)/{x}.vst3/Contents/PkgInfo",
                         "{x} (Mac)/{x}.clap/Contents/Resources/project.json"}));
    const fs::path bundle = out / "{x} (Mac)" / "{x}.component" / "Contents";
    EXPECT_EQ(bytes_of(bundle / "MacOS/x"), signed_);
    EXPECT_EQ(bytes_of(bundle / "Resources/samples/kick.wav"),
              bytes_of(project() / "samples/kick.wav"));
    EXPECT_EQ(bytes_of(bundle / "Resources/packs/OrvaneEffects.dylib"), pack_);
    EXPECT_EQ(bytes_of(bundle / "Info.plist"), "<plist/>");
    EXPECT_EQ(mode_of(bundle / "MacOS/x"), 0755u);
    EXPECT_EQ(mode_of(bundle / "Info.plist"), 0755u);  // setuid and group/other write dropped
    EXPECT_EQ(mode_of(bundle / "Resources/samples/kick.wav"), 0644u);
    EXPECT_EQ(bytes_of(out / "{x} (Mac)" / "Read me.txt"), read_me_of_braces);

    // Local shells and the packs folder: nothing downloaded; each bundle verified.
    EXPECT_EQ(count_requests("GET /v1/mac/shells"), 0u);
    EXPECT_EQ(count_requests("GET /v1/packs"), 0u);
    const std::string verified = bytes_of(root() / "codesign.log");
    EXPECT_NE(verified.find("--verify --deep --strict "), std::string::npos);
    EXPECT_EQ(std::count(verified.begin(), verified.end(), '\n'), 3);
    EXPECT_FALSE(staging_left());
}

TEST_F(AssembleTest, AResultNamingAnythingOutsideThePackageIsServer) {
    const auto with_dir = [&](const json& dir) {
        json result = full_result();
        result["bundles"][1]["dir"] = dir;
        return result;
    };
    const auto with_path = [&](const json& path) {
        json result = full_result();
        result["bundles"][2]["files"][0]["path"] = path;
        return result;
    };
    const auto with_abi = [&](const json& tag) {
        json result = full_result();
        result["abi"] = tag;
        return result;
    };
    json unknown_pack = full_result();
    unknown_pack["bundles"][0]["files"][2]["pack"] = "other";
    json unknown_project_file = full_result();
    unknown_project_file["bundles"][0]["files"][1]["file"] = "../project.json";
    json short_base = full_result();
    short_base["bundles"][0]["files"][0]["base"] = "abc";
    json bad_base64 = full_result();
    bad_base64["bundles"][1]["files"][0]["data"] = "not base64!";
    const struct {
        const char* reason;
        json result;
    } cases[] = {
        {"a dir leaving the package", with_dir("../x")},
        {"an absolute dir", with_dir("/abs")},
        {"a dir with a dot", with_dir("a/./b")},
        {"an empty dir", with_dir("")},
        {"a dir that is no text", with_dir(3)},
        {"a path leaving the bundle", with_path("a/../../b")},
        {"a path that is absolute", with_path("/etc/x")},
        {"an abi leaving the packs folder", with_abi("../../x")},
        {"an abi with a line break", with_abi("a\nb")},
        {"no abi", with_abi(nullptr)},
        {"bundles that are no array", {{"abi", abi}, {"bundles", {{"dir", "x"}}}}},
        {"an unknown pack", unknown_pack},
        {"a project file not sent", unknown_project_file},
        {"a base that is no digest", short_base},
        {"invalid base64", bad_base64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assemble_result(c.result).error(), "server") << c.reason;
        EXPECT_FALSE(fs::exists(root() / "x")) << c.reason;
        EXPECT_FALSE(fs::exists(root() / "out.zip")) << c.reason;
        EXPECT_FALSE(staging_left()) << c.reason;
    }
    EXPECT_EQ(count_requests("GET /v1/packs"), 0u);
}

TEST_F(AssembleTest, BytesThatDoNotCheckAreDamaged) {
    // The patch's own checks, behind a budget that lets every case through.
    setup_.staging_budget = std::uint64_t{4} << 30;
    // Zeros as patches: 1 GiB that a frame states, and one that does not.
    const fs::path zeros = root() / "zeros";
    ASSERT_EQ(shell("truncate -s 1G '" + zeros.string() + "' && zstd -q -1 -f '" + zeros.string() +
                    "' -o '" + (root() / "zeros.zst").string() +
                    "' && zstd -q -1 -c --no-content-size < '" + zeros.string() + "' > '" +
                    (root() / "zeros-nosize.zst").string() + "'"),
              0);
    fs::remove(zeros);
    const auto with_file = [&](auto&& change) {
        json result = full_result();
        change(result["bundles"][0]["files"]);
        return result;
    };
    const auto zeros_patch = [&](const std::string& file) {
        return with_file([&](json& files) {
            files[0]["data"] = base64(bytes_of(root() / file));
            files[0]["size"] = 10;
        });
    };
    const struct {
        const char* reason;
        json result;
    } cases[] = {
        {"a wrong digest", with_file([](json& f) { f[3]["sha256"] = std::string(64, 'a'); })},
        {"a wrong size", with_file([](json& f) { f[3]["size"] = 9; })},
        {"a patch one byte too long",
         with_file([&](json& f) { f[0]["size"] = signed_.size() - 1; })},
        {"a patch one byte short", with_file([&](json& f) { f[0]["size"] = signed_.size() + 1; })},
        {"a size above 1 GiB", with_file([](json& f) { f[0]["size"] = (1ull << 30) + 1; })},
        {"1 GiB of zeros stated against size 10", zeros_patch("zeros.zst")},
        {"1 GiB of zeros unstated against size 10", zeros_patch("zeros-nosize.zst")},
        {"a bundle codesign refuses",
         with_file([](json& f) { f.push_back(inline_file("BAD", "x")); })},
        {"a patch cut short",
         with_file([&](json& f) { f[0]["data"] = base64(patch_.substr(0, patch_.size() - 3)); })},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(assemble_result(c.result).error(), "damaged") << c.reason;
        EXPECT_FALSE(staging_left()) << c.reason;
    }

    // A project file edited after the job was made.
    const std::vector<LocalFile> sent = files();
    const json made_then = full_result();
    write_file(project() / "samples" / "kick.wav", seeded_bytes(200000, 6));
    EXPECT_EQ(assemble("{x}", sent, {}, made_then, root() / "out.zip", setup_).error(), "damaged");

    // Another base: the decoder's own text.
    json other_base = full_result();
    write_file(shell_exe(1), seeded_bytes(100, 77));
    other_base["bundles"][0]["files"][0]["base"] = sha256_of(bytes_of(shell_exe(1)));
    EXPECT_EQ(
        assemble_result(other_base, {{sha256_of(bytes_of(shell_exe(1))), shell_exe(1)}}).error(),
        "Data corruption detected");
    EXPECT_FALSE(fs::exists(root() / "out.zip"));
}

TEST_F(AssembleTest, TheBundleCheckSeam) {
    setup_.verify = codesign_verifier(root() / "no-such-tool");
    EXPECT_EQ(assemble_result(full_result()).error(), "No such file or directory (os error 2)");
    json empty = full_result();
    empty["bundles"][1]["files"] = json::array();
    setup_.verify = folder_verifier();
    EXPECT_EQ(assemble_result(empty).error(), "damaged");
    EXPECT_TRUE(assemble_result(full_result()).ok());
    EXPECT_FALSE(staging_left());
}

TEST_F(AssembleTest, ShellsMissingHereComeFromTheServiceAndAreCachedOnce) {
    fs::remove_all(shells() / shell_names[1]);
    // The service keeps the shell even though this studio lost it.
    write_file(root() / "kept-vst3", seeded_bytes(64 * 1024 + 1, 11));
    service_->serve_mac({{"shells",
                          {{"au", shell_exe(0).string()},
                           {"vst3", (root() / "kept-vst3").string()},
                           {"clap", shell_exe(2).string()}}},
                         {"polls", {{{"state", "done"}, {"result", full_result()}}}}});
    const std::string base = sha256_of(bytes_of(shell_exe(0)));
    const fs::path cached = base_cache() / base;
    const auto export_once = [&] {
        return export_mac(project(), shells(), root() / "out.zip", false, record_, setup_);
    };
    ASSERT_TRUE(export_once().ok());
    EXPECT_EQ(count_requests(std::string("GET /v1/mac/shells?abi=") + abi), 1u);
    EXPECT_EQ(count_requests("GET /v1/mac/shells/" + base), 1u);
    EXPECT_EQ(bytes_of(cached), bytes_of(shell_exe(0)));

    ASSERT_TRUE(export_once().ok());
    EXPECT_EQ(count_requests("GET /v1/mac/shells/"), 1u);

    write_file(cached, "corrupted");
    ASSERT_TRUE(export_once().ok());
    EXPECT_EQ(count_requests("GET /v1/mac/shells/"), 2u);
    EXPECT_EQ(bytes_of(cached), bytes_of(shell_exe(0)));
    EXPECT_FALSE(fs::exists(base_cache() / (base + ".part")));
}

TEST_F(AssembleTest, APackNotHereIsFetchedIntoMacAndKept) {
    fs::remove(packs() / (std::string("OrvaneEffects-") + abi + ".dylib"));
    write_file(root() / "served.dylib", pack_);
    service_->serve_packs(
        {{"seed", std::string(64, '7')},
         {"platform", "mac"},
         {"abi", abi},
         {"packs", {{"effects", {{"file", (root() / "served.dylib").string()}}}}}});
    ASSERT_TRUE(assemble_result(full_result()).ok());
    EXPECT_EQ(count_requests(std::string("GET /v1/packs/effects?platform=mac&abi=") + abi), 1u);
    EXPECT_EQ(bytes_of(packs() / "mac" / (std::string("OrvaneEffects-") + abi + ".dylib")), pack_);
    ASSERT_TRUE(assemble_result(full_result()).ok());
    EXPECT_EQ(count_requests("GET /v1/packs/"), 1u);

    // A served pack with other bytes is damaged and leaves nothing behind.
    fs::remove_all(packs() / "mac");
    write_file(root() / "served.dylib", "other bytes");
    EXPECT_EQ(assemble_result(full_result()).error(), "damaged");
    EXPECT_FALSE(fs::exists(packs() / "mac" / (std::string("OrvaneEffects-") + abi + ".part")));
}

// A download past its limit is refused while it arrives, whether the service
// announces its length or sends it in chunks; nothing is kept of it.
TEST_F(AssembleTest, ABaseLargerThanADownloadMayBeIsRefused) {
    setup_.call.max_download = 16 * 1024;
    const std::string base = sha256_of(bytes_of(shell_exe(0)));
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "announced");
        service_->script(
            "GET", "/v1/mac/shells/" + base,
            json::array(
                {{{"status", 200}, {"body_file", shell_exe(0).string()}, {"chunked", chunked}}}));
        EXPECT_EQ(assemble_result(full_result()).error(), "server");
        EXPECT_FALSE(fs::exists(base_cache() / base));
        EXPECT_FALSE(fs::exists(base_cache() / (base + ".part")));
    }
    setup_.call.max_download = 64 * 1024;
    ASSERT_TRUE(assemble_result(full_result()).ok());
    EXPECT_EQ(bytes_of(base_cache() / base), bytes_of(shell_exe(0)));
}

// What the result declares is added up before anything is written: the
// rebuilt files against the budget, project files by their size on disk, one
// copy per format.
TEST_F(AssembleTest, AResultDeclaringMoreThanTheStagingBudgetIsServer) {
    setup_.staging_budget = signed_.size() + pack_.size() + 1000;
    ASSERT_TRUE(assemble_result(full_result()).ok());

    json twice = full_result();
    twice["bundles"][1]["files"].push_back(patch_file("Contents/MacOS/y"));
    EXPECT_EQ(assemble_result(twice).error(), "server");

    json huge = full_result();
    json declared = inline_file("Contents/Huge", "x");
    declared["size"] = std::uint64_t{3} << 30;
    huge["bundles"][2]["files"].push_back(declared);
    EXPECT_EQ(assemble_result(huge).error(), "server");

    json copies = full_result();
    const json kick = copies["bundles"][0]["files"][1];
    for (int i = 0; i < 4; ++i) {
        json copy = kick;
        copy["path"] = "Contents/Resources/kick-" + std::to_string(i) + ".wav";
        copies["bundles"][1]["files"].push_back(copy);
    }
    EXPECT_EQ(assemble_result(copies).error(), "server");
    copies["bundles"][1]["files"].erase(3);
    copies["bundles"][1]["files"].erase(3);
    ASSERT_TRUE(assemble_result(copies).ok()) << "three copies of the project fit";
}

TEST_F(AssembleTest, TwoExportsAtOnceBothWriteTheirZips) {
    serve(json::array({{{"state", "building"}}, {{"state", "done"}, {"result", full_result()}}}));
    std::vector<library::Result<fs::path>> results(2, library::Result<fs::path>::failed("not run"));
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            FakeClock clock;
            publish::Setup own = setup_;
            own.clock = clock.clock();
            results[i] = export_mac(project(), shells(),
                                    root() / ("out" + std::to_string(i) + ".zip"), false, {}, own);
        });
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(results[i].ok()) << results[i].error();
        const fs::path out = unzip(results[i].value());
        EXPECT_EQ(bytes_of(out / "{x} (Mac)/{x}.component/Contents/MacOS/x"), signed_);
        EXPECT_EQ(bytes_of(out / "{x} (Mac)/Read me.txt"), read_me_of_braces);
    }
    EXPECT_FALSE(staging_left());
}

}  // namespace
}  // namespace orvane_studio::publish
