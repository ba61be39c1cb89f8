// The Timbre template installed as a Linux CLAP and loaded from ~/.clap by
// orvane-clap-host, as a DAW would: its name and id, audio through it, and
// with the live link on a reload of an edited project.json.
#include <gtest/gtest.h>

#include <regex>

#include "plugin/payload/payload_format.h"
#include "studio/src/export/install/clap_host_process.h"
#include "studio/src/export/install/install.h"
#include "studio/src/export/install/install_testing.h"

namespace orvane_studio::export_ {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using orvane_studio::testing::ClapHostProcess;

class ClapLoad : public ::testing::Test, public InstallHome {
protected:
    ClapLoad() {
        target = this_machine();
        fs::create_directories(projects);
        fs::copy(fs::path(ORVANE_TEMPLATES_DIR) / "timbre", project, fs::copy_options::recursive);
        // A project of another product where a bundle's Resources would be:
        // the single file never reads it.
        std::string other = bytes_of(project / "project.json");
        other.replace(other.find("com.orvane.template.timbre"), 26, "com.other.product.here");
        other.replace(other.find("\"Timbre\""), 8, "\"Other!\"");
        write_file(home / "Resources/project.json", other);
    }
    fs::path project = projects / "Timbre";
    fs::path shells = fs::path(ORVANE_DEVELOPMENT_RESOURCES) / "shell";
    fs::path file = home / ".clap/Timbre.clap";
};

TEST_F(ClapLoad, TheInstalledFileLoadsProcessesAndFollowsTheLink) {
    StatusResult installed = install(project, shells, {Format::clap}, true, target);
    ASSERT_TRUE(installed.ok()) << installed.error;

    ClapHostProcess host(ORVANE_CLAP_HOST, {file.string(), "--watch", "8"}, temp.path());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.wait_for("watching", 10s)) << host.output() << host.errors();
    const std::string out = host.output();
    EXPECT_EQ(out.rfind("Timbre 0.1.0 by Orvane Examples (com.orvane.template.timbre)\n", 0), 0u)
        << out;
    EXPECT_EQ(out.find("Other!"), std::string::npos);
    EXPECT_NE(out.find("  Drive "), std::string::npos) << out;
    std::smatch peak;
    ASSERT_TRUE(std::regex_search(out, peak, std::regex("peak ([0-9.]+), rms ([0-9.]+)"))) << out;
    EXPECT_GT(std::stod(peak[1]), 0.01);
    EXPECT_GT(std::stod(peak[2]), 0.001);

    // An edit in the linked folder: the plug-in reloads it and the host
    // lists the renamed parameter. The link is polled about once a second.
    std::string json = bytes_of(project / "project.json");
    json.replace(json.find("\"Drive\""), 7, "\"Heat\"");
    const auto edited = std::chrono::steady_clock::now();
    write_file(project / "project.json", json);
    const auto seen = host.wait_for("  Heat ", 5s, out.size());
    ASSERT_TRUE(seen) << host.output() << host.errors();
    std::printf("edited project.json reached the plug-in in %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(*seen - edited).count()));
}

TEST_F(ClapLoad, WithoutTheLinkTheInstalledCopyPlays) {
    // Libraries in the project's own "packs" would be loaded as the plug-in's code.
    write_file(project / "packs/foreign.so", "x");
    ASSERT_TRUE(install(project, shells, {Format::clap}, false, target).ok());
    EXPECT_FALSE(orvane::plugin::readPayloadEntry(file, "packs/foreign.so"));
    EXPECT_TRUE(orvane::plugin::readPayloadEntry(file, "project.json"));
    std::string json = bytes_of(project / "project.json");
    json.replace(json.find("\"Drive\""), 7, "\"Heat\"");
    write_file(project / "project.json", json);
    ClapHostProcess host(ORVANE_CLAP_HOST, {file.string()}, temp.path());
    EXPECT_EQ(host.wait_exit(20s), 0) << host.errors();
    EXPECT_NE(host.output().find("  Drive "), std::string::npos) << host.output();
    EXPECT_EQ(host.output().find("  Heat "), std::string::npos);
}

}  // namespace
}  // namespace orvane_studio::export_
