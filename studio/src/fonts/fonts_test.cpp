// The catalogue and the font files against a stand-in of the font service on
// 127.0.0.1: the requests as it sees them, the cache and its ages, the
// refused addresses, and writes of one file at once.
#include "studio/src/fonts/fonts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>

#include "engine/testing/temp_folder.h"
#include "studio/src/folders/testing/folder_env.h"
#include "studio/src/fonts/cache.h"
#include "studio/src/fonts/testing/font_stand_in.h"
#include "studio/src/remote/fd.h"

namespace orvane_studio::fonts {
namespace {

namespace fs = std::filesystem;
using testing::FontStandIn;

// Has a line before the JSON and lists 700i ahead of 400, so tests that use it also cover the
// skipped prefix and the sorted variants.
const char* const kMetadata =
    R"()]}'
{"familyMetadataList":[{"family":"Open Sans","category":"Sans Serif","fonts":{"700i":{},"400":{}},"popularity":1}]})";

// A missing file reads as an empty string, so existence has to be checked separately where it
// matters.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the parent folders and replaces earlier contents, so a test can plant a file before the
// code under test has made its folder.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets the modification time `days` days back.
void age(const fs::path& path, int days) {
    // The first entry leaves the access time alone. A negative number of days lands in the future:
    // -1 gives now plus 86400 seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - days * 86400L, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A port of 127.0.0.1 where nothing listens.
int closed_port() {
    // The socket is bound but never listens, and it closes on return, so a connection to the port
    // is refused. Port 0 lets the system pick a free one, which getsockname then reads back.
    remote::Fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Sorted because a directory is listed in no fixed order. A missing folder gives an empty list, so
// a test for "nothing was written" holds whether or not the folder was made.
std::vector<std::string> cache_files(const fs::path& cache) {
    std::vector<std::string> names;
    if (!fs::exists(cache)) return names;
    for (const auto& entry : fs::directory_iterator(cache))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FontsFixture : public ::testing::Test {
protected:
    FontsFixture() {
        service_.metadata_base = stand_in_.base();
        service_.css_base = stand_in_.base();
        service_.cache = fs::path(folder_.path()) / "cache" / "Orvane" / "GoogleFonts";
        stand_in_.set_metadata({kMetadata});
        stand_in_.set_css(
            {"@font-face { src: url({files}/OpenSans-BoldItalic.ttf) format('truetype'); }"});
        // font_bytes_ is declared last but is ready here, since the constructor's body runs after
        // all members are initialised.
        stand_in_.set_file("OpenSans-BoldItalic.ttf", font_bytes_);
    }

    fs::path catalogue_file() const { return service_.cache / "catalogue.json"; }

    orvane::testing::TempFolder folder_;
    FontStandIn stand_in_;
    FontService service_;
    const std::string font_bytes_ = std::string(4000, 'F');
};

// An empty cache makes this three requests: the metadata, the style sheet and the file that the
// sheet names.
TEST_F(FontsFixture, RequestsAsTheServiceSeesThem) {
    ASSERT_TRUE(catalogue(service_).ok());
    ASSERT_TRUE(font_file(service_, "Open Sans", "700i").ok());
    const auto log = stand_in_.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].target, "/metadata/fonts");
    // The variant 700i is split into the italic flag 1 and the weight 700, and the family's space
    // becomes a plus sign.
    EXPECT_EQ(log[1].target, "/css2?family=Open+Sans:ital,wght@1,700");
    EXPECT_EQ(log[2].target, "/files/OpenSans-BoldItalic.ttf");
    for (const auto& request : log) {
        const auto encoding = request.headers.find("Accept-Encoding");
        ASSERT_NE(encoding, request.headers.end());
        EXPECT_NE(encoding->second.find("gzip"), std::string::npos);
        // curl's own headers and those the server adds to what it logs.
        for (const auto& [name, value] : request.headers)
            EXPECT_TRUE(name == "Host" || name == "User-Agent" || name == "Accept" ||
                        name == "Accept-Encoding" || name == "REMOTE_ADDR" ||
                        name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                << name << ": " << value;
    }
}

// A bare "&" or "#" would end the family's value early, so such characters have to arrive
// percent-encoded.
TEST_F(FontsFixture, FamiliesThatCouldChangeTheRequestAreEncoded) {
    stand_in_.set_css({"no file"});
    (void)font_file(service_, "A&b=1#c/d", "400");
    const auto log = stand_in_.log();
    // The sheet holds no "url(", so the call ends after this one request.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/css2?family=A%26b%3D1%23c%2Fd:ital,wght@0,400");
}

// The message says curl whatever the configured path is; here the missing file is called no-curl.
TEST_F(FontsFixture, AMissingToolIsNamed) {
    service_.tool = fs::path(folder_.path()) / "no-curl";
    EXPECT_EQ(catalogue(service_).error(), "curl: No such file or directory (os error 2)");
    EXPECT_EQ(stand_in_.requests(), 0u);
}

// A shell script takes the tool's place and prints a chosen output before it fails. Only the text
// from "curl:" on may reach the message: a partial body is left out, and without such text the
// parentheses stay empty.
TEST_F(FontsFixture, FailedTransfersShowCurlsMessageAndNoBody) {
    const struct {
        const char* prints;
        const char* error;
    } cases[] = {
        {"partial body\\ncurl: (28) Operation timed out after 90000 milliseconds\\n",
         "cannot reach Google Fonts (curl: (28) Operation timed out after 90000 milliseconds): "
         "check the internet connection"},
        {"partial body", "cannot reach Google Fonts (): check the internet connection"},
        {"\\377curl: (6) bad \\377\\n",
         "cannot reach Google Fonts (curl: (6) bad \xEF\xBF\xBD): check the internet connection"},
    };
    for (const auto& c : cases) {
        const fs::path tool = fs::path(folder_.path()) / "tool";
        // The script reads its input to the end first, so a writer on the other side meets no
        // closed pipe. The doubled backslashes leave the escapes to the shell's printf, which
        // turns \377 into the byte 0xFF; in the message that byte becomes U+FFFD.
        write_file(tool,
                   std::string("#!/bin/sh\ncat >/dev/null\nprintf '") + c.prints + "'\nexit 28\n");
        fs::permissions(tool, fs::perms::owner_all);
        service_.tool = tool;
        EXPECT_EQ(catalogue(service_).error(), c.error) << c.prints;
    }
}

// Checks both sides of the limit: 6 days is fresh and causes no request, while exactly 7 days,
// 604800 seconds, is no longer less than a week and causes one. If that request fails with 500,
// the old list is still the answer.
TEST_F(FontsFixture, CatalogueCacheAges) {
    const std::string old_list =
        R"([{"family":"Old","category":"","variants":["400"],"popularity":3}])";
    const struct {
        int days;
        int status;
        std::size_t requests;
        const char* family;
    } cases[] = {
        {6, 200, 0, "Old"},
        {7, 200, 1, "Open Sans"},
        {7, 500, 1, "Old"},
        {-1, 200, 1, "Open Sans"},  // written in the future: fetched again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        FontStandIn stand_in;
        stand_in.set_metadata({kMetadata, c.status});
        service_.metadata_base = stand_in.base();
        write_file(catalogue_file(), old_list);
        age(catalogue_file(), c.days);
        const auto list = catalogue(service_);
        ASSERT_TRUE(list.ok()) << list.error();
        ASSERT_EQ(list.value().size(), 1u);
        EXPECT_EQ(list.value()[0].family, c.family);
        EXPECT_EQ(stand_in.requests(), c.requests);
        // The cached file has to change exactly when the fetched list was the answer; a failed
        // fetch leaves the old bytes.
        const bool refreshed = std::string(c.family) == "Open Sans";
        EXPECT_EQ(read_file(catalogue_file()) == old_list, !refreshed);
    }
    // The last case fetched, so the file now holds the new list in compact form, with 400 sorted
    // before 700i.
    EXPECT_EQ(read_file(catalogue_file()),
              R"([{"family":"Open Sans","category":"Sans Serif","variants":["400","700i"],)"
              R"("popularity":1}])");
    // The temporary file of the atomic write is gone as well.
    EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{"catalogue.json"});
}

// Without a cached list to fall back on, each kind of failure shows its own error: no connection,
// JSON of the wrong shape, broken JSON, and a refused request.
TEST_F(FontsFixture, CatalogueErrorsWithoutACache) {
    service_.metadata_base = "http://127.0.0.1:" + std::to_string(closed_port());
    const std::string unreachable = catalogue(service_).error();
    EXPECT_TRUE(unreachable.starts_with(
        "cannot reach Google Fonts (curl: (7) Failed to connect to 127.0.0.1"))
        << unreachable;
    EXPECT_TRUE(unreachable.ends_with("): check the internet connection")) << unreachable;

    service_.metadata_base = stand_in_.base();
    stand_in_.set_metadata({R"({"x":1})"});
    EXPECT_EQ(catalogue(service_).error(), "unexpected Google Fonts catalogue");
    stand_in_.set_metadata({"{"});
    // Only the position is checked, because the rest is the JSON library's wording.
    EXPECT_NE(catalogue(service_).error().find("line 1, column "), std::string::npos);
    stand_in_.set_metadata({kMetadata, 404});
    EXPECT_TRUE(catalogue(service_).error().starts_with("cannot reach Google Fonts (curl: (22)"));
    // None of the failed fetches may leave a list behind, since it would count as fresh for a
    // week.
    EXPECT_FALSE(fs::exists(catalogue_file()));
    // An unusable cache is no cache.
    write_file(catalogue_file(), "[{}]");
    // "[{}]" is an array, but its element lacks the four keys, so read_catalogue_json gives none.
    // The file is fresh, yet the service is asked, and its 404 is the answer.
    EXPECT_TRUE(catalogue(service_).error().starts_with("cannot reach Google Fonts"));
}

TEST_F(FontsFixture, FontFilesAreFetchedOnceAndKept) {
    const auto path = font_file(service_, "Open Sans", "700i");
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(path.value(), service_.cache / "Open_Sans-700i.ttf");
    EXPECT_EQ(read_file(path.value()), font_bytes_);
    // One request for the style sheet and one for the file.
    EXPECT_EQ(stand_in_.requests(), 2u);
    EXPECT_EQ(font_file(service_, "Open Sans", "700i").value(), path.value());
    EXPECT_EQ(stand_in_.requests(), 2u) << "a cached file is answered with no request";

    // font_file asks only whether something is at the path; the smallest size applies to
    // downloads, not to what is already cached.
    write_file(service_.cache / "Roboto-400.ttf", "");
    EXPECT_EQ(font_file(service_, "Roboto", "400").value(), service_.cache / "Roboto-400.ttf");
    EXPECT_EQ(stand_in_.requests(), 2u) << "even an empty one";
}

// Covers how the address is cut out of a sheet, and the smallest file size from both sides: 1000
// bytes are saved, 999 are refused.
TEST_F(FontsFixture, StyleSheetsAndFileSizes) {
    const struct {
        std::string css;
        std::size_t size;
        const char* error;  // empty: saved
    } cases[] = {
        {"src: url('{files}/f.ttf') format('truetype');", 1000, ""},
        {"src: url(\"{files}/f.ttf\");", 1000, ""},
        {"src: url({files}/f.ttf", 1000, ""},
        {"src: url({files}/f.ttfurl(x))", 1000, ""},
        {"src: local(x);", 1000, "Google Fonts has no file for Open Sans 700i"},
        {"src: url({files}/f.ttf);", 999, "the download of Open Sans failed"},
        {"src: url({files}/missing.ttf);", 1000, "This font could not be downloaded."},
    };
    // Either kind of quote is stripped. Without a ")" the address runs to the end of the sheet,
    // and a second "url(" ends it too, so "f.ttfurl(x" gives "f.ttf".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.css);
        // A file saved by the case before would be answered from the cache and hide this one.
        fs::remove_all(service_.cache);
        stand_in_.set_css({c.css});
        stand_in_.set_file("f.ttf", std::string(c.size, 'x'));
        const auto path = font_file(service_, "Open Sans", "700i");
        if (*c.error) {
            ASSERT_FALSE(path.ok());
            EXPECT_TRUE(path.error().starts_with(c.error)) << path.error();
            // A refused download must leave nothing, as anything at the path would be answered as
            // the font from then on.
            EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{});
        } else {
            ASSERT_TRUE(path.ok()) << path.error();
            EXPECT_EQ(read_file(path.value()), std::string(c.size, 'x'));
            EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{"Open_Sans-700i.ttf"});
        }
    }
}

// A style sheet or file the service refuses is a font that cannot be had;
// only a service that cannot be reached speaks of the connection.
TEST_F(FontsFixture, RefusedStyleSheetsAreNotDownloadedFonts) {
    // The body would be a usable sheet, so the status alone makes the call fail.
    stand_in_.set_css({"src: url({files}/f.ttf);", 400});
    EXPECT_EQ(font_file(service_, "Open Sans", "700i").error(),
              "This font could not be downloaded.");
    stand_in_.set_css({"src: url({files}/f.ttf);", 503});
    EXPECT_EQ(font_file(service_, "Open Sans", "700i").error(),
              "This font could not be downloaded.");
    EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{});
}

TEST_F(FontsFixture, AddressesOfAnotherKindAreNeverFetched) {
    for (const char* css : {
             "url(file:///etc/passwd)",
             "url(-K/x)",
             "url(ftp://h/x)",
             "url({files}/f.ttf\r\nurl = \"file:///etc/passwd\")",
             "url(HTTP://127.0.0.1/x)",
             "url( {files}/f.ttf)",
         }) {
        SCOPED_TRACE(css);
        stand_in_.set_css({css});
        // A file of sufficient size is on offer, so neither a missing nor a small file can be the
        // reason for the refusal.
        stand_in_.set_file("f.ttf", std::string(2000, 'x'));
        const std::size_t before = stand_in_.requests();
        EXPECT_EQ(font_file(service_, "Open Sans", "700i").error(),
                  "Google Fonts has no file for Open Sans 700i");
        // One more request than before: the sheet was read, and the address in it was not
        // followed.
        EXPECT_EQ(stand_in_.requests(), before + 1) << "only the style sheet";
        EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{});
    }
}

// The first address has the right scheme and passes font_file's own check, so here the transfer
// itself has to refuse the redirection.
TEST_F(FontsFixture, RedirectionsStayWithinTheScheme) {
    // The file's address answers a redirection to a local file.
    httplib::Server redirect;
    redirect.Get("/f.ttf", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    // Binding before the thread starts makes the port known here, ready for the style sheet below.
    const int port = redirect.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { redirect.listen_after_bind(); });
    while (!redirect.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stand_in_.set_css({"url(http://127.0.0.1:" + std::to_string(port) + "/f.ttf)"});
    const auto path = font_file(service_, "Open Sans", "700i");
    // Stopped and joined before the first ASSERT, which returns from the test on failure:
    // destroying a thread that is still joinable would end the whole program.
    redirect.stop();
    thread.join();
    ASSERT_FALSE(path.ok());
    // Exit code 1 is curl's unsupported protocol.
    EXPECT_TRUE(path.error().starts_with("cannot reach Google Fonts (curl: (1)")) << path.error();
    EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{});
}

// The private folder is checked when the cache is written, so both halves of the test first
// download the font and differ only in what stands at the user's temporary folder.
TEST_F(FontsFixture, ACacheInTheTemporaryFolderIsWrittenOnlyWhenPrivate) {
    const std::string temp = folder_.file("tmp");
    fs::create_directories(temp);
    orvane_studio::testing::FolderEnv env(std::map<std::string, std::string>{{"TMPDIR", temp}});
    FontService service = font_service();
    ASSERT_TRUE(service.cache_in_temp);
    // The metadata address can stay as it is, because font_file does not use it.
    service.css_base = stand_in_.base();
    const fs::path mine = fs::path(temp) / ("orvane-" + std::to_string(getuid()));
    EXPECT_EQ(service.cache, mine / "Orvane" / "GoogleFonts");

    // The link's target does not exist. Following the link would create or need that folder, so
    // its absence further down shows that nothing was written through it.
    fs::create_directory_symlink(folder_.file("elsewhere"), mine);
    const auto refused = font_file(service, "Open Sans", "700i");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "the temporary folder " + mine.string() + " is not a private folder of this user");
    EXPECT_FALSE(fs::exists(folder_.file("elsewhere")));

    fs::remove(mine);
    ASSERT_TRUE(font_file(service, "Open Sans", "700i").ok());
    // With the link gone the folder is created anew, open to its owner alone (mode 0700).
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The project's name has a space in it, and its folders do not exist before the first install.
TEST_F(FontsFixture, InstallCopiesOnceAndLeavesAnotherFileAsItIs) {
    const fs::path project = fs::path(folder_.path()) / "My Plug-in";
    const auto relative = install(service_, project, "Open Sans", "700i");
    ASSERT_TRUE(relative.ok()) << relative.error();
    EXPECT_EQ(relative.value(), "assets/fonts/Open_Sans-700i.ttf");
    EXPECT_EQ(read_file(project / relative.value()), font_bytes_);

    // Other contents under the font's name stand for a file the user put there; the second install
    // must answer the same path and leave the bytes alone.
    write_file(project / relative.value(), "mine");
    EXPECT_EQ(install(service_, project, "Open Sans", "700i").value(), relative.value());
    EXPECT_EQ(read_file(project / relative.value()), "mine");
    // A single entry means the temporary copy is gone too.
    EXPECT_EQ(std::distance(fs::directory_iterator(project / "assets" / "fonts"),
                            fs::directory_iterator()),
              1);
    // Both requests belong to the first install; the second found the font in the cache.
    EXPECT_EQ(stand_in_.requests(), 2u);
}

TEST_F(FontsFixture, InstallErrors) {
    stand_in_.set_css({"nothing"});
    const fs::path project = fs::path(folder_.path()) / "p";
    EXPECT_EQ(install(service_, project, "Open Sans", "700i").error(),
              "Google Fonts has no file for Open Sans 700i");
    // The font is fetched before the project's folders are made, so a failed download leaves the
    // project untouched.
    EXPECT_FALSE(fs::exists(project / "assets"));
    write_file(project / "assets", "a file where the folder goes");
    // Planted in the cache so that install gets past the download and fails at the folder, where a
    // regular file has the name "assets".
    write_file(service_.cache / "X-400.ttf", std::string(1000, 'x'));
    EXPECT_EQ(install(service_, project, "X", "400").error(), "Not a directory (os error 20)");
}

TEST_F(FontsFixture, WritesOfOneFileAtOnceShareNoTemporaryFile) {
    const fs::path target = service_.cache / "Roboto-700.ttf";
    std::vector<std::future<library::Failure>> writes;
    std::vector<std::string> contents;
    // Each write has 1 MiB of one letter, "a" to "h", so a mixture of two writes would match none
    // of them. The vector is complete before the first thread reads from it.
    for (int i = 0; i < 8; ++i)
        contents.push_back(std::string(1 << 20, static_cast<char>('a' + i)));
    for (int i = 0; i < 8; ++i)
        writes.push_back(
            std::async(std::launch::async, [&, i] { return write_atomic(target, contents[i]); }));
    for (auto& w : writes) EXPECT_EQ(w.get(), std::nullopt);
    const std::string final_bytes = read_file(target);
    // Which write comes last is not fixed; the file only has to be one of the eight as a whole.
    EXPECT_NE(std::find(contents.begin(), contents.end(), final_bytes), contents.end());
    EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{"Roboto-700.ttf"});
    const std::string name = download_name(target).filename().string();
    EXPECT_TRUE(name.starts_with("Roboto-700.") && name.ends_with(".download")) << name;
    // The random part differs from call to call, even for the same target.
    EXPECT_NE(download_name(target), download_name(target));
}

TEST_F(FontsFixture, WriteErrorsAreTheSystemsText) {
    write_file(fs::path(folder_.path()) / "file", "x");
    // "file" is a regular file, so the write already fails while the parent folders are created.
    EXPECT_EQ(write_atomic(fs::path(folder_.path()) / "file" / "a.ttf", "x"),
              "Not a directory (os error 20)");
    // A folder stands at the target itself. The parent exists, so this write gets as far as
    // replacing the target and fails there, with a temporary file to clear away.
    fs::create_directories(fs::path(folder_.path()) / "dir" / "a.ttf");
    write_file(fs::path(folder_.path()) / "dir" / "a.ttf" / "inside", "x");
    EXPECT_EQ(write_atomic(fs::path(folder_.path()) / "dir" / "a.ttf", "x"),
              "Is a directory (os error 21)");
    EXPECT_EQ(cache_files(fs::path(folder_.path()) / "dir"), std::vector<std::string>{"a.ttf"})
        << "no temporary file is left";
}

TEST_F(FontsFixture, TwoFetchesOfOneFileAtOnceBothAnswerThePath) {
    // Holds back each answer for 200 ms, which gives both calls time to find the cache empty
    // before either has written the file.
    stand_in_.set_delay(std::chrono::milliseconds(200));
    auto first =
        std::async(std::launch::async, [&] { return font_file(service_, "Open Sans", "700i"); });
    auto second =
        std::async(std::launch::async, [&] { return font_file(service_, "Open Sans", "700i"); });
    const auto a = first.get();
    const auto b = second.get();
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    // Both may download and write the same target; the later write replaces the earlier one with
    // equal bytes, so neither caller sees an error.
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(read_file(a.value()), font_bytes_);
    // No temporary file of either call is left beside the font.
    EXPECT_EQ(cache_files(service_.cache), std::vector<std::string>{"Open_Sans-700i.ttf"});
}

}  // namespace
}  // namespace orvane_studio::fonts
