// The built shell library through the test host: entry, product, factory,
// folders, log, ports, parameters and timers.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/file_text.h"
#include "plugin/testing/scoped_env.h"
#include "plugin/testing/shell_fixture.h"

namespace orvane::plugin::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Has to match the product id in the effect example's project.
const char* kEffectId = "com.orvane.examples.widener";

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class ShellEntry : public ShellFixture {};

// Names of the symbols that an ELF shared object defines for others to bind
// to: the defined global and weak entries of its dynamic symbol table.
Strings exportedSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Strings names;
    // A file that cannot be opened reads as empty and ends here with no names. Past this point the
    // offsets in the file are followed as they stand, so the path must name a well-formed 64-bit
    // ELF file.
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol table, sh_link is the index of the section that holds its names;
        // st_name below is an offset into that section.
        const char* strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        // The section stores no count, so it is the section's size divided by the size of one
        // entry.
        for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const Elf64_Sym& symbol = symbols[k];
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are what the library imports from others, and local ones cannot be
            // bound from outside; neither is an export. The reserved first entry of the table is
            // undefined too and drops out here.
            if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                names.emplace_back(strings + symbol.st_name);
        }
    }
    return names;
}

TEST_F(ShellEntry, ExportsOnlyTheEntry) {
    // Compares the whole list, so one extra symbol fails the test. In a process shared with a host
    // and other plug-ins, an extra name could clash with theirs.
    EXPECT_EQ(exportedSymbols(ORVANE_SHELL_LIBRARY), Strings{"clap_entry"});
    // The reader itself sees more than one export in the test pack.
    EXPECT_GE(exportedSymbols(ORVANE_TEST_PACK_RUNS).size(), 3u);
}

TEST_F(ShellEntry, EffectExampleDescriptorAndFeatures) {
    TestHost host;
    ASSERT_TRUE(host.load(exampleClap("effect"))) << host.error();
    const ClapPluginDescriptor* d = host.descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, kEffectId);
    EXPECT_STREQ(d->name, "Widener");
    EXPECT_STREQ(d->vendor, "Orvane Examples");
    EXPECT_STREQ(d->version, "1.0.0");
    EXPECT_STREQ(d->url, "");
    EXPECT_STREQ(d->manualUrl, "");
    EXPECT_STREQ(d->supportUrl, "");
    EXPECT_EQ(d->clapVersion.revision, 10u);
    EXPECT_EQ(host.features(), (Strings{"audio-effect", "stereo"}));
    const ClapPluginFactory* f = host.factory();
    EXPECT_EQ(f->getPluginCount(f), 1u);
    // Index 1 is one past the only plug-in, and the answer is null. The same holds below for
    // factory ids that the entry does not offer.
    EXPECT_EQ(f->getPluginDescriptor(f, 1), nullptr);
    EXPECT_EQ(host.entry()->getFactory("clap.plugin-factory.other"), nullptr);
    EXPECT_EQ(host.entry()->getFactory("clap.preset-discovery-factory/2"), nullptr);
}

TEST_F(ShellEntry, InstrumentExampleIsASynthesizer) {
    TestHost host;
    ASSERT_TRUE(host.load(exampleClap("instrument"))) << host.error();
    EXPECT_EQ(host.features(), (Strings{"instrument", "synthesizer", "stereo"}));
}

TEST_F(ShellEntry, AMissingProjectFailsInitWithTheLogLine) {
    const std::string shell = bareShell();
    TestHost host;
    EXPECT_FALSE(host.load(shell));
    // Neither in a bundle nor with a payload: the file itself is no project.
    const std::string want = "no valid project in " + shell + ": " + shell + ": invalid JSON";
    // Compares only the start of the log, as the parser's details may follow. The path stands
    // there twice: as the place that was searched and as the file that failed to parse.
    EXPECT_EQ(logText().rfind(want, 0), 0u) << logText();
    // The factory can still be reached after the failed init and must act as an empty one: no
    // count, no descriptor, and no plug-in, even for an id that a working shell knows.
    const ClapPluginFactory* f = host.factory();
    EXPECT_EQ(f->getPluginCount(f), 0u);
    EXPECT_EQ(f->getPluginDescriptor(f, 0), nullptr);
    EXPECT_EQ(f->createPlugin(f, host.host(), kEffectId), nullptr);
}

TEST_F(ShellEntry, TheLogIsNeverWrittenThroughALink) {
    const std::string logs = dataDir() + "/Logs";
    fs::create_directories(logs);
    const std::string victim = home() + "/victim.txt";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the shell loads.
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, logs + "/plugin.log");
    TestHost host;
    // A bare shell fails to load and logs a line about it, as the test above shows. So there is
    // something to write, and following the link would change the victim's text.
    EXPECT_FALSE(host.load(bareShell()));
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep");
}

TEST_F(ShellEntry, ABundleLayoutUsesItsResourcesFolder) {
    const fs::path contents = fs::path(home()) / "Bundle.clap" / "Contents";
    fs::create_directories(contents / "x86_64-linux");
    // This library has no payload added here, so the project can come only from the Resources
    // folder beside it.
    fs::copy_file(ORVANE_SHELL_LIBRARY, contents / "x86_64-linux" / "Bundle.so");
    fs::copy(std::string(ORVANE_EXAMPLES_DIR) + "/effect", contents / "Resources",
             fs::copy_options::recursive);
    TestHost host;
    ASSERT_TRUE(host.load((contents / "x86_64-linux" / "Bundle.so").string())) << host.error();
    EXPECT_STREQ(host.descriptor()->id, kEffectId);
    // The project is read where it lies; nothing was unpacked into the cache.
    EXPECT_FALSE(fs::exists(home() + "/.cache/Orvane/Bundles"));
}

// Where an installed shell finds its project. Only a real bundle layout
// reads a Resources folder; a single file always plays its own payload, also
// beside a stray ~/Resources holding another project.
TEST_F(ShellEntry, ModulePathsTable) {
    // The local name hides the fixture's method, hence the explicit this.
    const fs::path home(this->home());
    const std::string examples = ORVANE_EXAMPLES_DIR;
    auto resources = [&](const fs::path& folder, const std::string& example) {
        // Makes the parent only; the recursive copy creates the folder itself.
        fs::create_directories(folder.parent_path());
        fs::copy(examples + "/" + example, folder, fs::copy_options::recursive);
    };
    struct Case {
        const char* why;
        fs::path module;
        std::string from;    // the file copied to `module`
        fs::path resources;  // "" for none
        std::string example;
        std::string name;  // the product that must load
    };
    // Where a row has both a payload and a Resources folder, the two hold different examples, so
    // the loaded name tells which one won: "Widener" comes from the effect, "Soft Poly" from the
    // instrument. Rows with a bare shell have no payload to fall back on and load only if
    // Resources is read.
    const Case cases[] = {
        {"~/.clap/X.clap alone",
         home / ".clap/Widener.clap",
         exampleClap("effect"),
         {},
         "",
         "Widener"},
        {"~/.clap/X.clap beside a stray ~/Resources", home / ".clap/Widener2.clap",
         exampleClap("effect"), home / "Resources", "instrument", "Widener"},
        {"a bundle", home / "B.clap/Contents/x86_64-linux/B.so", bareShell(),
         home / "B.clap/Contents/Resources", "instrument", "Soft Poly"},
        {"a bundle whose Resources win over its payload",
         home / "P.clap/Contents/x86_64-linux/P.so", exampleClap("effect"),
         home / "P.clap/Contents/Resources", "instrument", "Soft Poly"},
        {"a VST3-style bundle", home / "W.vst3/Contents/x86_64-win/W.vst3", bareShell(),
         home / "W.vst3/Contents/Resources", "effect", "Widener"},
    };
    for (const Case& c : cases) {
        fs::create_directories(c.module.parent_path());
        // Fails if the target exists, so each row needs a module path of its own: the rows share
        // one home folder.
        fs::copy_file(c.from, c.module);
        if (!c.resources.empty() && !fs::exists(c.resources)) resources(c.resources, c.example);
        TestHost host;
        ASSERT_TRUE(host.load(c.module.string())) << c.why << ": " << host.error();
        ASSERT_NE(host.descriptor(), nullptr) << c.why;
        EXPECT_EQ(std::string(host.descriptor()->name), c.name) << c.why;
    }
}

TEST_F(ShellEntry, WithoutHomeOrCacheFolderThePayloadGoesToAPrivateTemporaryFolder) {
    const std::string clap = exampleClap("effect");
    const fs::path temp = fs::path(home()) / "tmp";
    fs::create_directories(temp);
    ScopedEnv env;
    // Without HOME there is no place for the cache under the home folder that the other tests use,
    // which leaves the temporary folder set next.
    env.set("HOME", nullptr);
    env.set("TMPDIR", temp.c_str());
    {
        // Lives in an inner scope so that the host is gone, and the shell unloaded, before the
        // last check looks at the temporary folder.
        TestHost host;
        ASSERT_TRUE(host.load(clap)) << host.error();
        EXPECT_STREQ(host.descriptor()->name, "Widener");
        ASSERT_TRUE(host.createPlugin());
        std::vector<fs::path> made;
        for (const auto& entry : fs::directory_iterator(temp)) made.push_back(entry.path());
        // The temporary folder started out empty, so this one entry is the shell's own.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].filename().string().rfind("orvane-", 0), 0u);
        // Owner rights only, since a temporary folder is usually shared with other users. The mask
        // leaves out special bits such as the sticky bit.
        EXPECT_EQ(fs::status(made[0]).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // Unloaded: the folder is gone.
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(ShellEntry, APayloadIsUnpackedIntoTheUserCache) {
    TestHost host;
    ASSERT_TRUE(host.load(exampleClap("effect"))) << host.error();
    const fs::path bundles = home() + "/.cache/Orvane/Bundles";
    ASSERT_TRUE(fs::is_directory(bundles));
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(bundles)) {
        ++folders;
        EXPECT_TRUE(fs::exists(entry.path() / "project.json"));
        EXPECT_TRUE(fs::exists(entry.path() / "input.wav"));
    }
    // One payload makes one folder; a staging folder left beside it would count as a second.
    EXPECT_EQ(folders, 1);
}

TEST_F(ShellEntry, RepeatedInitKeepsTheProductWithoutReadingAgain) {
    TestHost host;
    const std::string clap = exampleClap("effect");
    ASSERT_TRUE(host.load(clap)) << host.error();
    // Removing the unpacked project proves that later inits do not read it.
    fs::remove_all(home() + "/.cache/Orvane/Bundles");
    // The load has already called init once. This second call and the two deinits balance out, so
    // the init after them starts from zero, and it must still succeed from the product kept in
    // memory because the unpacked project is gone.
    EXPECT_TRUE(host.entry()->init(clap.c_str()));
    host.entry()->deinit();
    host.entry()->deinit();
    EXPECT_TRUE(host.entry()->init(clap.c_str()));
    EXPECT_STREQ(host.descriptor()->id, kEffectId);
    EXPECT_TRUE(host.createPlugin()) << host.error();
}

TEST_F(ShellEntry, CreateAnswersOnlyTheProductId) {
    TestHost host;
    ASSERT_TRUE(host.load(exampleClap("effect")));
    const ClapPluginFactory* f = host.factory();
    // The first id is as long as no match needs to be, while the next is the real id without its
    // last letter: a comparison that stopped at the shorter text would take it for a match.
    EXPECT_EQ(f->createPlugin(f, host.host(), "com.orvane.examples.other"), nullptr);
    EXPECT_EQ(f->createPlugin(f, host.host(), "com.orvane.examples.widene"), nullptr);
    EXPECT_TRUE(host.createPlugin(kEffectId)) << host.error();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(host.violations().empty()) << host.violations().front();
}

TEST_F(ShellEntry, PortsOfEffectAndInstrument) {
    TestHost effect;
    ASSERT_TRUE(effect.load(exampleClap("effect")));
    ASSERT_TRUE(effect.createPlugin());
    const auto* ports = effect.extension<ClapPluginAudioPorts>("clap.audio-ports");
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->count(effect.plugin(), true), 1u);
    EXPECT_EQ(ports->count(effect.plugin(), false), 1u);
    ClapAudioPortInfo info{};
    ASSERT_TRUE(ports->get(effect.plugin(), 0, true, &info));
    // Port ids follow the port's role, not its index: 0 is the main input, 1 the output, and 2 the
    // sidechain, which keeps that id even as the only input.
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Input");
    EXPECT_EQ(info.flags, kClapAudioPortIsMain);
    EXPECT_EQ(info.channelCount, 2u);
    EXPECT_STREQ(info.portType, "stereo");
    // No output is paired with this input, so the host may not hand over one buffer for both.
    EXPECT_EQ(info.inPlacePair, kClapInvalidId);
    ASSERT_TRUE(ports->get(effect.plugin(), 0, false, &info));
    EXPECT_EQ(info.id, 1u);
    EXPECT_STREQ(info.name, "Output");
    EXPECT_FALSE(ports->get(effect.plugin(), 1, true, &info));
    // An effect offers no note ports at all: the extension itself is missing, rather than present
    // with a count of zero.
    EXPECT_EQ(effect.extension<void>("clap.note-ports"), nullptr);

    TestHost synth;
    ASSERT_TRUE(synth.load(exampleClap("instrument")));
    ASSERT_TRUE(synth.createPlugin());
    ports = synth.extension<ClapPluginAudioPorts>("clap.audio-ports");
    // An instrument without a sidechain takes notes and no audio, so it has no audio input port.
    EXPECT_EQ(ports->count(synth.plugin(), true), 0u);
    EXPECT_EQ(ports->count(synth.plugin(), false), 1u);
    const auto* notes = synth.extension<ClapPluginNotePorts>("clap.note-ports");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(synth.plugin(), true), 1u);
    EXPECT_EQ(notes->count(synth.plugin(), false), 0u);
    ClapNotePortInfo note{};
    ASSERT_TRUE(notes->get(synth.plugin(), 0, true, &note));
    // Dialects are bits: 3 is 1 and 2 together, and the preferred dialect, 1, is one of the
    // supported ones.
    EXPECT_EQ(note.supportedDialects, 3u);
    EXPECT_EQ(note.preferredDialect, 1u);
    EXPECT_STREQ(note.name, "Notes");
    EXPECT_FALSE(notes->get(synth.plugin(), 0, false, &note));
    EXPECT_FALSE(notes->get(synth.plugin(), 1, true, &note));
}

// Has an input node as well as the synth. The test below shows that an instrument gets no main
// input port for it, just the one for the sidechain.
const char* kSidechainProject = R"({
  "orvane": 0,
  "product": { "id": "com.example.duck", "name": "Duck", "vendor": "Ex" },
  "graph": {
    "nodes": [ { "id": "in", "type": "input" }, { "id": "sc", "type": "sidechain" },
               { "id": "synth", "type": "synth" }, { "id": "out", "type": "output" } ],
    "connections": [ "synth -> out" ]
  }
})";

TEST_F(ShellEntry, AnInstrumentWithASidechainHasOnlyTheSidechainInput) {
    TestHost host;
    ASSERT_TRUE(host.load(makeClap(kSidechainProject))) << host.error() << logText();
    ASSERT_TRUE(host.createPlugin()) << host.error() << logText();
    const auto* ports = host.extension<ClapPluginAudioPorts>("clap.audio-ports");
    ASSERT_EQ(ports->count(host.plugin(), true), 1u);
    ClapAudioPortInfo info{};
    ASSERT_TRUE(ports->get(host.plugin(), 0, true, &info));
    EXPECT_STREQ(info.name, "Sidechain");
    EXPECT_EQ(info.id, 2u);
    // Not marked as main, although it is the only input and stands at index 0.
    EXPECT_EQ(info.flags, 0u);
}

TEST_F(ShellEntry, ParameterInfoIdsAndFlags) {
    TestHost host;
    ASSERT_TRUE(host.load(exampleClap("effect")));
    ASSERT_TRUE(host.createPlugin());
    const auto* params = host.extension<ClapPluginParams>("clap.params");
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->count(host.plugin()), 4u);
    ClapParamInfo info;
    // Filled with junk so that a field which getInfo leaves unwritten shows up; in a zeroed
    // structure a forgotten cookie or module name would look right.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_TRUE(params->getInfo(host.plugin(), 0, &info));
    EXPECT_EQ(info.id, clapParamId("volume"));
    EXPECT_EQ(info.flags, kClapParamIsAutomatable);
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_STREQ(info.name, "Volume");
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.minValue, -24.0);
    EXPECT_EQ(info.maxValue, 12.0);
    EXPECT_EQ(info.defaultValue, -6.0);
    // Index 3 is the last of the four parameters; index 4 below is one past the end and must be
    // refused.
    ASSERT_TRUE(params->getInfo(host.plugin(), 3, &info));
    EXPECT_EQ(info.id, clapParamId("bass"));
    EXPECT_EQ(info.flags, kClapParamIsStepped | kClapParamIsEnum | kClapParamIsAutomatable);
    // The value of a choice is its index, so a maximum of 3 means four choices.
    EXPECT_EQ(info.maxValue, 3.0);
    EXPECT_FALSE(params->getInfo(host.plugin(), 4, &info));

    double value = 0;
    ASSERT_TRUE(params->getValue(host.plugin(), clapParamId("width"), &value));
    // Nothing has set the parameter yet, so this is its starting value.
    EXPECT_EQ(value, 150.0);
    EXPECT_FALSE(params->getValue(host.plugin(), clapParamId("nope"), &value));
}

TEST_F(ShellEntry, ValueTextConversions) {
    TestHost host;
    ASSERT_TRUE(host.load(exampleClap("effect")));
    ASSERT_TRUE(host.createPlugin());
    const auto* params = host.extension<ClapPluginParams>("clap.params");
    const ClapPlugin* p = host.plugin();
    char text[64];
    ASSERT_TRUE(params->valueToText(p, clapParamId("volume"), -3.26, text, sizeof text));
    EXPECT_STREQ(text, "-3.3 dB");  // one decimal
    // For a choice the value is an index and the text its label: 1 reads "80 Hz", and further down
    // "200 Hz" gives back 3.
    ASSERT_TRUE(params->valueToText(p, clapParamId("bass"), 1.0, text, sizeof text));
    EXPECT_STREQ(text, "80 Hz");
    // Four bytes hold three characters and the closing null, so "-3.3 dB" is cut to "-3." and the
    // call still succeeds.
    ASSERT_TRUE(params->valueToText(p, clapParamId("volume"), -3.26, text, 4));
    EXPECT_STREQ(text, "-3.");
    // A mark to show that a size of zero writes nothing, not even a closing null.
    text[0] = 'x';
    EXPECT_FALSE(params->valueToText(p, clapParamId("volume"), -3.26, text, 0));
    EXPECT_EQ(text[0], 'x');
    EXPECT_FALSE(params->valueToText(p, clapParamId("nope"), 1.0, text, sizeof text));

    double value = 0;
    ASSERT_TRUE(params->textToValue(p, clapParamId("bass"), "200 Hz", &value));
    EXPECT_EQ(value, 3.0);
    // 500 is above the range and is held to the maximum of 200 instead of being refused; text
    // without a number, as below, is refused.
    ASSERT_TRUE(params->textToValue(p, clapParamId("width"), "500", &value));
    EXPECT_EQ(value, 200.0);
    EXPECT_FALSE(params->textToValue(p, clapParamId("width"), "wide", &value));
    EXPECT_FALSE(params->textToValue(p, clapParamId("nope"), "1", &value));
}

TEST_F(ShellEntry, TimerOfTheHostOrThroughItsFdSupport) {
    {
        TestHost host;
        ASSERT_TRUE(host.load(exampleClap("effect")));
        ASSERT_TRUE(host.createPlugin());
        EXPECT_EQ(host.count("register_timer 30"), 1u);
        EXPECT_EQ(host.timers().size(), 1u);
        host.fireTimers();
        host.destroyPlugin();
        // The plug-in must hand back the timer id that it got from the host at registration.
        EXPECT_EQ(host.count("unregister_timer 7"), 1u);
        EXPECT_TRUE(host.violations().empty());
    }
    // Two ways to have no host timer: the extension is there but refuses to register one, or it is
    // not offered at all. Both must lead to the file descriptor instead.
    for (bool refuseExtension : {false, true}) {
        HostOptions options;
        if (refuseExtension)
            options.refusedExtensions = {"clap.timer-support"};
        else
            options.refuseTimers = true;
        TestHost host(options);
        ASSERT_TRUE(host.load(exampleClap("effect")));
        ASSERT_TRUE(host.createPlugin());
        EXPECT_EQ(host.count("register_fd 1"), 1u) << refuseExtension;
        ASSERT_EQ(host.fds().size(), 1u);
        // Longer than the 30 ms period asked for above, so a timer behind the descriptor has had
        // time to expire before it is served.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        host.serveFds();
        host.destroyPlugin();
        // Destroying the plug-in must take the descriptor back from the host, which lives on and
        // would otherwise keep watching it.
        EXPECT_EQ(host.count("unregister_fd"), 1u);
        EXPECT_TRUE(host.violations().empty()) << host.violations().front();
    }
}

// A scan (load, create, query, destroy) logs nothing; the missing timer is
// worth a line only once an editor is open, which then cannot follow.
TEST_F(ShellEntry, WithoutTimersOrFdsThePluginStillRunsAndSaysSoOnceAnEditorOpens) {
    HostOptions options;
    // Refusing both takes away the timer and its replacement, so creation has to succeed with
    // neither.
    options.refusedExtensions = {"clap.timer-support", "clap.posix-fd-support"};
    TestHost host(options);
    ASSERT_TRUE(host.load(exampleClap("effect")));
    ASSERT_TRUE(host.createPlugin());
    EXPECT_EQ(logText(), "");
    const auto* gui = host.extension<ClapPluginGui>("clap.gui");
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(host.plugin(), "x11", false));
    EXPECT_EQ(logText(),
              "no main-thread timer: the host offers neither timers nor file descriptors\n");
    gui->destroy(host.plugin());
    // Opens a second editor on the same plug-in. The whole log is compared afterwards, so a
    // repeated line would fail the test.
    ASSERT_TRUE(gui->create(host.plugin(), "x11", false));
    gui->destroy(host.plugin());
    EXPECT_EQ(logText(),
              "no main-thread timer: the host offers neither timers nor file descriptors\n")
        << "said once";
}

TEST_F(ShellEntry, PacksLoadFromTheUsersPacksFolder) {
    installRunRecorder();
    TestHost host;
    ASSERT_TRUE(host.load(makeClap(kRecorderProject))) << host.error();
    EXPECT_EQ(logText(), "");
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // so a non-null answer proves that the shell loaded the pack.
    void* pack = dlopen((dataDir() + "/Packs/run-recorder.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(pack, nullptr) << "the shell did not load the pack";
    // Even with RTLD_NOLOAD a successful dlopen adds a reference, which has to be given back.
    if (pack) dlclose(pack);
}

// The packs that an export or install put into the plug-in's own project copy
// (its payload, or its bundle's Resources) play with an empty user packs folder.
TEST_F(ShellEntry, PacksThatCameWithThePluginLoadWithoutTheUsersOwn) {
    // The user's packs folder exists but stays empty, so the pack cannot come from there.
    fs::create_directories(dataDir() + "/Packs");
    const std::string pack = readText(ORVANE_TEST_PACK_CHORUS_MARKER);
    const fs::path contents = fs::path(home()) / "Marked.clap" / "Contents";
    writeText(contents / "Resources" / "project.json", kRecorderProject);
    writeText(contents / "Resources" / "packs" / "chorus-marker.so", pack);
    fs::create_directories(contents / "x86_64-linux");
    fs::copy_file(ORVANE_SHELL_LIBRARY, contents / "x86_64-linux" / "Marked.so");
    const std::string payload =
        makeClap({{"project.json", kRecorderProject}, {"packs/chorus-marker.so", pack}});
    // The same project and pack are run from both places, first as a payload in a single file,
    // then from a bundle's Resources folder.
    for (const std::string& plugin :
         {payload, (contents / "x86_64-linux" / "Marked.so").string()}) {
        SCOPED_TRACE(plugin);
        TestHost host;
        ASSERT_TRUE(host.load(plugin)) << host.error();
        ASSERT_TRUE(host.createPlugin()) << host.error();
        ASSERT_TRUE(host.activate(48000));
        TestHost::Block block;
        block.frames = 64;
        // Vectors made with a size alone hold zeros, so the input is silent and any other output
        // comes from the pack.
        block.inputs = {{std::vector<float>(64), std::vector<float>(64)}};
        block.outputs = {{std::vector<float>(64), std::vector<float>(64)}};
        host.process(block);
        // The marker pack's chorus writes 4 to every sample; the stand-in for
        // a missing pack would pass the silent input on.
        EXPECT_EQ(block.outputs[0][0][10], 4.0f);
        // The other channel at the last of the 64 frames, so a block filled only in part, or only
        // on one side, is noticed.
        EXPECT_EQ(block.outputs[0][1][63], 4.0f);
    }
    EXPECT_EQ(logText(), "");
}

}  // namespace
}  // namespace orvane::plugin::testing
