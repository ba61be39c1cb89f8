// What the Windows export tests share: a fixture Windows shells folder (a VST3
// bundle with its own resources, a CLAP shell that already ends in a payload,
// abi.txt), projects, a recording pack download, and zips read back by
// python3's zipfile.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "plugin/payload/payload_format.h"
#include "studio/src/account/tool_run.h"
#include "studio/src/export/install/install_testing.h"
#include "studio/src/export/windows/stage_packs.h"

namespace orvane_studio::export_::testing {

inline const std::string kAbi = "0123456789abcdef";
// The CLAP shell's library bytes, before the payload it carries as shipped.
inline const std::string kClapLibrary = std::string("MZ\x90\0fixture clap shell", 22);
inline const std::string kVst3Library = "MZ fixture vst3 shell";

// The payload entries at the end of `bytes`, in file order; a test failure
// when they do not fill the payload exactly.
inline std::vector<orvane::plugin::PayloadEntry> payload_of(const std::string& bytes) {
    std::vector<orvane::plugin::PayloadEntry> entries;
    const auto span = orvane::plugin::payloadSpan(
        reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 16), bytes.size());
    if (!span) {
        ADD_FAILURE() << "no payload";
        return entries;
    }
    const auto le = [&](std::size_t at, int count) {
        std::uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    std::size_t at = span->start;
    const std::size_t end = span->start + span->size;
    while (at < end) {
        const std::size_t name_length = le(at, 4);
        std::string name = bytes.substr(at + 4, name_length);
        const std::size_t data_length = le(at + 4 + name_length, 8);
        const std::size_t data_at = at + 4 + name_length + 8;
        entries.push_back({std::move(name), bytes.substr(data_at, data_length)});
        at = data_at + data_length;
    }
    EXPECT_EQ(at, end) << "the entries fill the payload";
    return entries;
}

inline std::vector<std::string> names_of(const std::vector<orvane::plugin::PayloadEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

// A zip as python3's zipfile reads it: per entry its name, whether the UTF-8
// flag is set, its Unix mode and its bytes.
struct ZipEntry {
    std::string name;
    bool utf8 = false;
    unsigned mode = 0;
    std::string data;
};
inline std::vector<ZipEntry> read_zip(const fs::path& zip) {
    static const char* script = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(json.dumps([{"name": i.filename, "utf8": bool(i.flag_bits & 0x800),
                       "mode": i.external_attr >> 16,
                       "data": z.read(i).hex()} for i in z.infolist()]))
)";
    const auto run = account::run_tool("/usr/bin/python3", {"-c", script, zip.string()}, "");
    std::vector<ZipEntry> entries;
    if (!run || run->status != 0) {
        ADD_FAILURE() << "python3 cannot read " << zip;
        return entries;
    }
    for (const auto& item : nlohmann::json::parse(run->output)) {
        const std::string hex = item["data"];
        std::string data;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            data.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        entries.push_back({item["name"], item["utf8"], item["mode"], data});
    }
    return entries;
}

inline const ZipEntry* find_entry(const std::vector<ZipEntry>& entries, const std::string& name) {
    for (const ZipEntry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Files, shells and packs of one export test, in a HOME of their own.
class WindowsExportHome {
public:
    WindowsExportHome() {
        write_file(shells / "OrvaneShell-vst3.vst3/Contents/x86_64-win/OrvaneShell-vst3.vst3",
                   kVst3Library);
        write_file(shells / "OrvaneShell-vst3.vst3/Contents/Resources/shell.txt",
                   "the shell's own");
        write_file(shells / "OrvaneShell-vst3.vst3/Contents/moduleinfo.json", "{}");
        write_file(shells / "OrvaneShell-clap.clap",
                   kClapLibrary + orvane::plugin::encodePayload({{"project.json", "{\"old\":1}"}}));
        write_file(shells / "abi.txt", " " + kAbi + "\n");
    }

    fs::path make_project(const std::string& folder, const std::string& json) {
        const fs::path project = projects / folder;
        write_file(project / "project.json", json);
        return project;
    }

    // The pack source of the tests: `packs` as the list, the packs folder in
    // the test's data folder, and a download that records its calls and
    // writes the file (or answers `fetch_error`).
    PackSource source(std::vector<PackSource::Pack> packs) {
        PackSource source = studio_packs();
        source.packs = std::move(packs);
        source.fetch = [this](const std::string& key, const std::string& platform,
                              const std::string& abi, const fs::path& dest) -> library::Failure {
            fetches.push_back(key + " " + platform + " " + abi + " " + dest.string());
            if (!fetch_error.empty()) return fetch_error;
            write_file(dest, "pack " + key);
            return std::nullopt;
        };
        return source;
    }

    fs::path packs_dir() const { return home / ".local/share/Orvane/Packs/win-x64"; }

    orvane::testing::TempFolder temp;
    fs::path home = fs::path(temp.path()) / "home";
    orvane_studio::testing::FolderEnv env{
        {{"HOME", home.string()}, {"TMPDIR", fs::path(temp.path()).string()}}};
    fs::path shells = fs::path(temp.path()) / "shell-win";
    fs::path projects = fs::path(temp.path()) / "projects";
    fs::path out = fs::path(temp.path()) / "out";
    std::vector<std::string> fetches;
    std::string fetch_error;
};

}  // namespace orvane_studio::export_::testing
