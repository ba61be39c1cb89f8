// Every writer of the studio against project folders laid out to reach
// outside them: links planted where a temporary file, an assets folder or an
// asset goes, a project folder that is a link, a device and a pipe. Nothing
// outside the project may change, no byte from outside may appear in what the
// writers produce, and every call ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "engine/testing/wav_bytes.h"
#include "plugin/payload/payload_format.h"
#include "studio/src/export/windows/windows_export.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/fonts/names.h"
#include "studio/src/library/projects/projects_dir.h"
#include "studio/src/main/tests/fake_studio.h"

namespace orvane_studio {
namespace {

using Json = nlohmann::json;
using testing::FakeStudio;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The bytes of every file in a zip, one after the other.
std::string unzipped(const fs::path& zip) {
    if (!fs::exists(zip)) return {};
    const std::string command =
        "cd / && /usr/bin/python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "sys.stdout.buffer.write(b\"\".join(z.read(i) for i in z.infolist()))' '" +
        zip.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string bytes;
    if (!pipe) return bytes;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        bytes.append(chunk, got);
    EXPECT_EQ(::pclose(pipe), 0) << "python3 reads " << zip;
    return bytes;
}

// Bytes no writer could make up: a random block that no compression shrinks.
std::string secret(unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Every entry below `root`, not following links: its kind and, for files,
// its bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            entries[name] = "link " + fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(status))
            entries[name] = read_file(it->path());
        else
            entries[name] = "folder";
    }
    return entries;
}

const std::string kProjectJson = R"({
  "orvane": 0,
  "product": {"id": "com.test.hostile", "name": "Hostile", "vendor": "Me",
              "au": {"manufacturer": "Test", "subtype": "Hstl"}},
  "graph": {"nodes": [{"id": "in", "type": "input"}, {"id": "out", "type": "output"}],
            "connections": [{"from": "in", "to": "out"}]}
})";

// One layout: made inside a fresh project folder of the projects folder,
// with `outside` a folder beside the projects folder; answers the folder the
// writers are given.
struct Layout {
    const char* name;
    std::function<fs::path(const fs::path& project, const fs::path& outside)> make;
};

const std::vector<Layout> kLayouts = {
    {"project.tmp -> outside file",
     [](const fs::path& p, const fs::path& o) {
         fs::create_symlink(o / "secret.txt", p / "project.tmp");
         return p;
     }},
    {"project folder -> outside folder",
     [](const fs::path& p, const fs::path& o) {
         const fs::path elsewhere = o / ("elsewhere-" + p.filename().string());
         write_file(elsewhere / "project.json", kProjectJson);
         const fs::path linked = p.parent_path() / (p.filename().string() + "-linked");
         fs::create_symlink(elsewhere, linked);
         return linked;
     }},
    {"assets -> outside folder",
     [](const fs::path& p, const fs::path& o) {
         fs::create_symlink(o / "dir", p / "assets");
         return p;
     }},
    {"assets/samples -> outside folder",
     [](const fs::path& p, const fs::path& o) {
         fs::create_directories(p / "assets");
         fs::create_symlink(o / "dir", p / "assets/samples");
         return p;
     }},
    {"assets/x -> outside file",
     [](const fs::path& p, const fs::path& o) {
         fs::create_directories(p / "assets");
         fs::create_symlink(o / "secret.txt", p / "assets/x");
         return p;
     }},
    {"assets/d -> outside folder",
     [](const fs::path& p, const fs::path& o) {
         fs::create_directories(p / "assets");
         fs::create_symlink(o / "dir", p / "assets/d");
         return p;
     }},
    {"assets/z -> /dev/zero",
     [](const fs::path& p, const fs::path&) {
         fs::create_directories(p / "assets");
         fs::create_symlink("/dev/zero", p / "assets/z");
         return p;
     }},
    {"FIFO",
     [](const fs::path& p, const fs::path&) {
         fs::create_directories(p / "assets");
         EXPECT_EQ(::mkfifo((p / "assets/fifo.wav").c_str(), 0600), 0);
         return p;
     }},
};

// What a writer left: its answer and the bytes of what it produced.
struct Outcome {
    bool failed = false;
    std::string text;
    std::string output;
};

class HostileFolders : public ::testing::Test {
protected:
    FakeStudio studio;
    fs::path projects = library::projects_dir();
    fs::path outside = fs::path(studio.home().path()) / "outside";
    const std::string secret_file = secret(1);
    const std::string secret_in_dir = secret(2);
    std::string sample = studio.home().write(
        "Kick.wav", orvane::testing::floatWav(std::vector<float>(480, 0.25f), {}, 48000));
    std::string logo = studio.home().write("Logo.png", bytes_of("not really a picture"));

    void SetUp() override {
        write_file(outside / "secret.txt", secret_file);
        write_file(outside / "dir/key.txt", secret_in_dir);
        // The font as the font service's cache holds it once downloaded.
        write_file(fonts::cache_dir() / fonts::font_file_name("Inter", "regular"),
                   std::string(2000, 'f'));
        // The Windows shells: a VST3 bundle and a CLAP library.
        write_file(win_shells() / "OrvaneShell-vst3.vst3/Contents/x86_64-win/OrvaneShell-vst3.vst3",
                   "MZ vst3");
        write_file(win_shells() / "OrvaneShell-clap.clap", "MZ clap");
    }

    fs::path win_shells() const { return fs::path(studio.home().path()) / "shell-win"; }

    Outcome call(const std::string& name, Json args) {
        const Reply reply = studio.call(name, std::move(args));
        return {reply.kind == Reply::Kind::error, reply.text, reply.text};
    }

    // Runs one writer on `dir`; the output holds every byte it wrote where
    // a user or a plug-in will read it.
    Outcome write_with(const std::string& writer, const fs::path& dir) {
        const std::string d = dir.string();
        Outcome outcome;
        if (writer == "save") {
            outcome = call("save_project", {{"dir", d}, {"json", kProjectJson}});
        } else if (writer == "update") {
            outcome = call("update_project", {{"dir", d}, {"json", kProjectJson}});
        } else if (writer == "import_asset") {
            outcome = call("import_asset", {{"dir", d}, {"source", logo}});
        } else if (writer == "import_sample") {
            outcome = call("import_sample", {{"dir", d}, {"source", sample}});
        } else if (writer == "font install") {
            outcome = call("google_font_install",
                           {{"dir", d}, {"family", "Inter"}, {"variant", "regular"}});
        } else if (writer == "install CLAP") {
            outcome = call("install_plugin", {{"dir", d}, {"formats", {"clap"}}, {"live", false}});
            const fs::path clap_folder = fs::path(studio.home().path()) / ".clap";
            if (fs::exists(clap_folder))
                for (const auto& entry : fs::directory_iterator(clap_folder))
                    outcome.output += read_file(entry.path());
        } else if (writer == "Windows payload") {
            const fs::path zip = fs::path(studio.home().path()) / "out.zip";
            const auto made = export_::export_windows(
                dir, win_shells(), zip, [](const fs::path&) { return library::Failure(); });
            outcome.failed = !made.ok();
            outcome.text = made.ok() ? "" : made.error();
            outcome.output = outcome.text + unzipped(zip);
            fs::remove(zip);
        }
        // What landed inside the project is output too.
        if (fs::exists(fs::symlink_status(dir)) && !fs::is_symlink(fs::symlink_status(dir)))
            for (const auto& [name, bytes] : tree(dir)) outcome.output += bytes;
        return outcome;
    }
};

TEST_F(HostileFolders, NoWriterReachesOutsideTheProject) {
    const std::vector<std::string> writers = {"save",           "update",       "import_asset",
                                              "import_sample",  "font install", "install CLAP",
                                              "Windows payload"};
    int made = 0;
    for (const Layout& layout : kLayouts) {
        for (const std::string& writer : writers) {
            SCOPED_TRACE(std::string(layout.name) + " x " + writer);
            const fs::path project = projects / ("P" + std::to_string(++made));
            write_file(project / "project.json", kProjectJson);
            const fs::path dir = layout.make(project, outside);
            const auto before = tree(outside);

            // A writer that waits on the FIFO never ends. The bound is well above what a call
            // takes under the sanitizers on a machine busy with the other tests (an install
            // takes up to 8 s there).
            const auto start = Clock::now();
            const Outcome outcome = write_with(writer, dir);
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "the call ends";

            EXPECT_EQ(tree(outside), before) << "nothing outside changes";
            EXPECT_EQ(outcome.output.find(secret_file.substr(0, 64)), std::string::npos)
                << "the outside file's bytes are not in the output";
            EXPECT_EQ(outcome.output.find(secret_in_dir.substr(0, 64)), std::string::npos)
                << "the outside folder's bytes are not in the output";
            const std::string layout_name = layout.name;
            const bool writes_into_project =
                writer != "install CLAP" && writer != "Windows payload";
            if (writes_into_project && layout_name == "project folder -> outside folder")
                EXPECT_EQ(outcome.text, "not a Orvane project");
            const bool into_assets = writer == "import_asset" || writer == "font install";
            if ((into_assets && layout_name == "assets -> outside folder") ||
                (writer == "import_sample" && (layout_name == "assets -> outside folder" ||
                                               layout_name == "assets/samples -> outside folder")))
                EXPECT_NE(outcome.text.find("is a symbolic link: a project keeps its files"),
                          std::string::npos)
                    << outcome.text;
            if (layout_name == "project.tmp -> outside file" && writes_into_project)
                EXPECT_FALSE(outcome.failed) << outcome.text;
        }
    }
}

// Sources that are not files: refused with a clear error at once.
TEST_F(HostileFolders, ImportsTakeRegularFilesOnly) {
    const fs::path project = projects / "Imports";
    write_file(project / "project.json", kProjectJson);
    const fs::path fifo = fs::path(studio.home().path()) / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = fs::path(studio.home().path()) / "kick.wav";
    fs::create_symlink("/dev/zero", zero);
    for (const char* command : {"import_sample", "import_asset"}) {
        for (const fs::path& source : {fifo, zero}) {
            SCOPED_TRACE(std::string(command) + " " + source.string());
            const auto start = Clock::now();
            const Reply reply =
                studio.call(command, Json{{"dir", project.string()}, {"source", source.string()}});
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(reply.kind, Reply::Kind::error);
            EXPECT_EQ(reply.text, source.string() + ": not a regular file");
        }
    }
    EXPECT_TRUE(fs::is_empty(project / "assets/samples"));
}

// A pipe named project.json has no text: opening it is a read error.
TEST_F(HostileFolders, APipeForProjectJsonIsAReadError) {
    const fs::path project = projects / "Piped";
    fs::create_directories(project);
    ASSERT_EQ(::mkfifo((project / "project.json").c_str(), 0600), 0);
    const Reply reply = studio.call("open_project", Json{{"dir", project.string()}});
    EXPECT_EQ(reply.kind, Reply::Kind::error);
    EXPECT_EQ(reply.text, "not a regular file");
}

// A WAV that the engine cannot read is refused with its reader's text; the
// good one beside it is stored.
TEST_F(HostileFolders, ADamagedWavIsRefusedWithTheEnginesText) {
    const fs::path project = projects / "Zones";
    write_file(project / "project.json", kProjectJson);
    const std::string damaged =
        studio.home().write("Broken.wav", bytes_of(std::string("RIFF\x10\0\0\0WAVEjunkjunk", 20)));
    const Reply refused =
        studio.call("import_sample", Json{{"dir", project.string()}, {"source", damaged}});
    EXPECT_EQ(refused.kind, Reply::Kind::error);
    EXPECT_EQ(refused.text.rfind(damaged, 0), 0u) << refused.text;
    EXPECT_FALSE(fs::exists(project / "assets/samples/Broken.wav"));
    const Reply good =
        studio.call("import_sample", Json{{"dir", project.string()}, {"source", sample}});
    EXPECT_EQ(good.text, R"({"file":"assets/samples/Kick.wav","root":null,"name":"Kick"})");
}

}  // namespace
}  // namespace orvane_studio
