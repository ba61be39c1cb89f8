// What the Mac export tests share: the fake service with its build service
// and a session, a private home (data, cache and temporary folders), a
// project, fixture shell bundles of seeded bytes, a fake clock, and a
// stand-in for codesign that records its arguments and fails a bundle that
// holds a file named BAD.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "plugin/testing/scoped_env.h"
#include "studio/src/account/testing/base64.h"
#include "studio/src/fake_service/fake_service_process.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/publish/assemble/verifier.h"
#include "studio/src/publish/file_hash.h"
#include "studio/src/publish/types.h"

namespace orvane_studio::publish::testing {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr const char* token = "tok-mac";
inline constexpr const char* abi = "test-abi-0001";

inline std::string bytes_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline unsigned mode_of(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// `size` bytes from a generator seeded with `seed`.
inline std::string seeded_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// A shell executable's "signed" variant: the same bytes with a few changed
// and a signature appended, as the build service makes them.
inline std::string signed_variant(std::string bytes, unsigned seed) {
    for (std::size_t i = 100; i < bytes.size(); i += 4099) bytes[i] = static_cast<char>(~bytes[i]);
    return bytes + seeded_bytes(2048, seed + 1000);
}

inline std::string base64(const std::string& bytes) {
    return account::testing::base64(bytes, sodium_base64_VARIANT_ORIGINAL);
}

// Runs a shell command line; its exit status.
inline int shell(const std::string& command) { return std::system(command.c_str()); }

// The zstd patch that rebuilds `target` from `base`.
inline std::string make_patch(const fs::path& base, const fs::path& target, const fs::path& out) {
    EXPECT_EQ(shell("zstd -q -f --patch-from='" + base.string() + "' '" + target.string() +
                    "' -o '" + out.string() + "' 2>/dev/null"),
              0);
    return bytes_of(out);
}

// Unpacks `zip` into the folder `out`, putting each file's mode back from
// the entry's Unix attributes.
inline void unzip_into(const fs::path& zip, const fs::path& out) {
    fs::create_directories(out);
    EXPECT_EQ(shell("python3 -c 'import zipfile, sys, os\n"
                    "z = zipfile.ZipFile(sys.argv[1])\n"
                    "for i in z.infolist():\n"
                    "    p = z.extract(i, sys.argv[2])\n"
                    "    if not i.is_dir(): os.chmod(p, (i.external_attr >> 16) & 0o7777)' '" +
                    zip.string() + "' '" + out.string() + "'"),
              0);
}

// Time that passes only when the export sleeps.
struct FakeClock {
    double now = 0;
    double step = 0;  // added on every sleep beyond the pause itself
    Clock clock() {
        return {[this] { return now; }, [this](double seconds) { now += seconds + step; }};
    }
};

class BuildFixture : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = std::make_unique<fake_service::FakeService>();
        ASSERT_TRUE(service_->running());
        env_.set("ORVANE_API", service_->url().c_str());
        service_->add_token(token, "mac@example.com");
        for (const char* folder : {"home", "data", "cache", "tmp"})
            fs::create_directories(root() / folder);
        folders_ = std::make_unique<orvane_studio::testing::FolderEnv>(
            std::map<std::string, std::string>{{"HOME", (root() / "home").string()},
                                               {"XDG_DATA_HOME", (root() / "data").string()},
                                               {"XDG_CACHE_HOME", (root() / "cache").string()},
                                               {"TMPDIR", (root() / "tmp").string()}});
        secrets_.set(token);
        setup_.call.secrets = &secrets_;
        setup_.clock = clock_.clock();
        setup_.abi = abi;
        setup_.pack_table = {{"effects", "OrvaneEffects"}};
        write_file(tools() / "codesign",
                   "#!/bin/sh\necho \"$@\" >> '" + (root() / "codesign.log").string() +
                       "'\nfor a; do last=$a; done\n[ -e \"$last/BAD\" ] && exit 1\nexit 0\n");
        fs::permissions(tools() / "codesign", fs::perms(0755));
        setup_.verify = codesign_verifier(tools() / "codesign");
        for (unsigned i = 0; i < 3; ++i) make_shell(i);
        write_file(project() / "project.json",
                   R"({"product":{"id":"com.me.tone","name":"Tone","au":)"
                   R"({"manufacturer":"OvUs","subtype":"Tone"}},"graph":{"nodes":[]}})");
    }

    fs::path root() const { return temp_.path(); }
    fs::path project() const { return root() / "project"; }
    fs::path shells() const { return root() / "shells"; }
    fs::path tools() const { return root() / "tools"; }
    fs::path staging_parent() const {
        return root() / "tmp" / ("orvane-" + std::to_string(getuid()));
    }
    fs::path base_cache() const { return root() / "cache" / "Orvane" / "MacShells"; }
    fs::path packs() const { return root() / "data" / "Orvane" / "Packs"; }

    static constexpr const char* shell_names[3] = {"OrvaneShell.component", "OrvaneShell-mac.vst3",
                                                   "OrvaneShell.clap"};

    // The executable of fixture shell `index` (au, vst3, clap).
    fs::path shell_exe(unsigned index) const {
        return shells() / shell_names[index] / "Contents" / "MacOS" /
               fs::path(shell_names[index]).stem();
    }

    void make_shell(unsigned index) {
        write_file(shell_exe(index), seeded_bytes(64 * 1024 + index, 10 + index));
    }

    // Serves the three fixture shells and `polls` from the build service.
    void serve(const json& polls) const {
        json files = json::object();
        const char* formats[3] = {"au", "vst3", "clap"};
        for (unsigned i = 0; i < 3; ++i) files[formats[i]] = shell_exe(i).string();
        service_->serve_mac({{"shells", files}, {"polls", polls}});
    }

    // The requests the service received: "METHOD target".
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        for (const json& entry : service_->log())
            lines.push_back(entry.value("method", "") + " " + entry.value("target", ""));
        return lines;
    }

    std::size_t count_requests(const std::string& prefix) const {
        std::size_t count = 0;
        for (const std::string& line : requests()) count += line.rfind(prefix, 0) == 0;
        return count;
    }

    // Whether any staging folder is left.
    bool staging_left() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(staging_parent(), error))
            if (entry.path().filename().string().rfind("orvane-mac-", 0) == 0) return true;
        return false;
    }

    // The zip unpacked into a fresh folder.
    fs::path unzip(const fs::path& zip) const {
        const fs::path out = root() / ("unzipped-" + std::to_string(++unzips_));
        unzip_into(zip, out);
        return out;
    }

    orvane::testing::TempFolder temp_;
    orvane::plugin::testing::ScopedEnv env_;
    std::unique_ptr<orvane_studio::testing::FolderEnv> folders_;
    std::unique_ptr<fake_service::FakeService> service_;
    account::MemorySecretStore secrets_;
    FakeClock clock_;
    publish::Setup setup_;
    std::vector<ExportProgress> progress_;
    ProgressCallback record_ = [this](const ExportProgress& record) {
        progress_.push_back(record);
    };
    mutable int unzips_ = 0;
};

}  // namespace orvane_studio::publish::testing
