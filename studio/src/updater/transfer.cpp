/*
 * Runs blocking HTTP GETs over libcurl, with one easy handle per call. get_text and get_file both
 * build a Request, which checks the address and sets the common options, then attach their own
 * sink and callbacks and call perform. The callbacks run inside curl's C code, so a failure found
 * there is stored with Request::fail, the callback's return value ends the transfer, and perform
 * rethrows the stored exception once curl has returned. Sinks and the speed watch are locals of
 * the calling function and point back to its Request, so all of them must stay in place until
 * perform returns.
 */
#include "studio/src/updater/transfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <exception>
#include <memory>
#include <mutex>

#include "studio/src/folders/system_error.h"
#include "studio/src/updater/error.h"

namespace orvane_studio::updater {
namespace {

// curl_easy_init would otherwise do the global set-up itself on first use, which is not
// thread-safe in every libcurl build. With the once_flag, threads that make their first request
// together wait for a single set-up.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
// Owns a string that curl_url_get allocated, which has to be released with curl_free. A text that
// was never filled stays null, which curl_free accepts.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

bool loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    while (!host.empty()) {
        const std::size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character that is no digit without reporting an error, so
        // "1a" is caught only by comparing `end` with the end of the part.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        ++parts;
        // The last part has no dot. npos + 1 wraps to 0, so without this break remove_prefix would
        // remove nothing and the same part would be read again without end.
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The result is a view into the caller's text, so it must not outlive it. Header lines arrive with
// their "\r\n", which is removed here too.
std::string_view trim(std::string_view text) {
    while (!text.empty() &&
           std::string_view(" \t\r\n").find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

// One request: the handle with the common settings, its header list and its
// error buffer.
class Request {
public:
    Request(const std::string& url, const std::vector<std::string>& headers,
            const TransferLimits& limits, std::string_view step)
        : step_(step) {
        // The address is checked before curl is touched, so a refused URL causes no network
        // traffic.
        check_address(url, step);
        global_init();
        easy_.reset(curl_easy_init());
        if (!easy_) throw Error(step_ + ": the transfer cannot start");
        for (const std::string& header : headers) {
            // Append returns the head of the list, which is the same pointer once the list is not
            // empty. The old owner therefore lets go before reset; otherwise reset would free the
            // list that was just grown. When append fails, list_ still owns the earlier entries
            // and frees them.
            curl_slist* grown = curl_slist_append(list_.get(), header.c_str());
            if (!grown) throw Error(step_ + ": the transfer cannot start");
            (void)list_.release();
            list_.reset(grown);
        }
        CURL* easy = easy_.get();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Curl keeps this pointer and does not copy the list, so list_ is a member that lasts as
        // long as the request. The URL string, in contrast, is copied by curl.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list_.get());
        // Curl writes into this member during the transfer, so a Request must not be moved after
        // it is built.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_);
        // Without this, curl may use signals for its time-outs, which does not go well with a
        // program that has several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        // Plain http is allowed above for the first request alone, where check_address has limited
        // it to loopback hosts. A redirect target does not pass through check_address, so http is
        // refused there, even to loopback.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(limits.low_speed_time.count()));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Orvane Studio updater");
    }

    CURL* get() const { return easy_.get(); }

    // Runs the request; a callback's exception comes out as it was thrown,
    // a time-out as `timed_out` when it is given, any other failure as
    // updater::Error with curl's text.
    void perform(const std::string& timed_out = {}) {
        const CURLcode code = curl_easy_perform(easy_.get());
        // Looked at before the code, because a transfer that a callback ended comes back as a
        // general write or abort error that hides the real reason.
        if (failure_) std::rethrow_exception(failure_);
        // Curl uses this one code for the connect, low-speed and total limits alike, so a given
        // `timed_out` replaces curl's text for each of them.
        if (code == CURLE_OPERATION_TIMEDOUT && !timed_out.empty())
            throw Error(step_ + ": " + timed_out);
        if (code != CURLE_OK)
            throw Error(step_ + ": " +
                        (error_[0] ? std::string(error_) : curl_easy_strerror(code)));
    }

    // Within a callback this is the status of the answer being received; it is 0 while no answer
    // has arrived.
    long status() const {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // Keeps the first failure of a callback; the callback then ends the transfer.
    void fail(std::exception_ptr failure) {
        if (!failure_) failure_ = std::move(failure);
    }

    const std::string& step() const { return step_; }

private:
    std::string step_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    std::unique_ptr<curl_slist, ListDeleter> list_;
    char error_[CURL_ERROR_SIZE] = {};
    std::exception_ptr failure_;
};

// "32 KiB/s", or "500 bytes/s" below a KiB.
std::string average_text(long bytes) {
    // Only whole KiB are shortened: 32768 gives "32 KiB/s", while 1536 stays "1536 bytes/s".
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB/s";
    return std::to_string(bytes) + " bytes/s";
}

struct TextSink {
    Request* request;
    std::string body;
    std::size_t cap;
};

// Curl passes 1 as the element size, so `length` is the byte count. Returning anything other than
// `length` makes curl end the transfer.
std::size_t write_text(char* data, std::size_t, std::size_t length, void* user) {
    auto* sink = static_cast<TextSink*>(user);
    // body.size() never exceeds cap, so the subtraction cannot wrap, whereas adding `length` to
    // the size could.
    if (length > sink->cap - sink->body.size()) {
        sink->request->fail(
            std::make_exception_ptr(Error(sink->request->step() + ": the answer is larger than " +
                                          std::to_string(sink->cap / (1024 * 1024)) + " MiB")));
        return 0;
    }
    sink->body.append(data, length);
    return length;
}

// `fd` and `on_piece` belong to the caller of get_file and are not released here. `written` stays
// at or below `cap`, and `total` is the length announced by the latest answer.
struct FileSink {
    Request* request;
    int fd;
    std::uint64_t cap;
    std::uint64_t written = 0;
    std::optional<std::uint64_t> total;
    const OnPiece* on_piece;
};

// Ends a download that falls below its minimum average speed.
struct AverageWatch {
    Request* request;
    const TransferLimits* limits;
    // Set when the watch is made, just before perform, so the time for connecting and redirects
    // counts towards the average.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Curl calls this repeatedly during the transfer, also while no data comes in. With the default
// limits nothing is judged for 60 s; at that moment at least 60 * 32768 = 1966080 bytes must have
// arrived. A non-zero return aborts the transfer.
int watch_average(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* watch = static_cast<AverageWatch*>(user);
    const auto elapsed = std::chrono::steady_clock::now() - watch->started;
    if (elapsed < watch->limits->average_after) return 0;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (static_cast<double>(received) >=
        seconds * static_cast<double>(watch->limits->min_average_bytes))
        return 0;
    watch->request->fail(std::make_exception_ptr(
        Error(watch->request->step() + ": the download is too slow (less than " +
              average_text(watch->limits->min_average_bytes) + " on average)")));
    return 1;
}

// Curl hands over one whole header line per call, the status line included. "Content-Length:
// 5\r\n" sets `total` to 5; a chunked answer has no such line and leaves it empty.
std::size_t read_header(char* data, std::size_t, std::size_t length, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A new answer (after a redirect): its own headers count.
        sink->total.reset();
    } else if (const std::size_t colon = line.find(':');
               colon != std::string_view::npos &&
               lower(line.substr(0, colon)) == "content-length") {
        sink->total = content_length(trim(line.substr(colon + 1)));
    }
    return length;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. A call
// interrupted by a signal before it wrote anything is repeated.
void write_all(int fd, const char* data, std::size_t length, const std::string& step) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error(step + ": cannot write the package: " + system_error_text(errno));
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

std::size_t write_file(char* data, std::size_t, std::size_t length, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    Request& request = *sink->request;
    try {
        // Checked before any byte is written, so the body of an error answer reaches neither the
        // file nor on_piece.
        if (const long status = request.status(); status < 200 || status > 299)
            throw Error(request.step() + ": the server answered status " + std::to_string(status));
        if (length > sink->cap - sink->written)
            throw Error(request.step() + ": the package is larger than " +
                        std::to_string(sink->cap >> 30) + " GiB");
        // The bytes are in the file before they are counted and reported. An exception from
        // on_piece is caught below as well and comes out of get_file.
        write_all(sink->fd, data, length, request.step());
        sink->written += length;
        (*sink->on_piece)(length, sink->total);
        return length;
    } catch (...) {
        request.fail(std::current_exception());
        return 0;
    }
}

}  // namespace

std::optional<std::string> url_parse_error(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return curl_url_strerror(CURLUE_OUT_OF_MEMORY);
    // Without flags curl does not guess a missing scheme, so "notaurl" fails here instead of being
    // read as a host name.
    if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0))
        return curl_url_strerror(code);
    return std::nullopt;
}

void check_address(const std::string& url, std::string_view step) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) throw Error(std::string(step) + ": the address cannot be read");
    if (const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0))
        throw Error(std::string(step) + ": " + curl_url_strerror(code));
    CurlText scheme, host;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK)
        throw Error(std::string(step) + ": the address has no scheme");
    const std::string_view name = scheme.text;
    if (name == "https") return;
    // The host is asked for only with http, since https is accepted for any host.
    if (name == "http" && curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) == CURLUE_OK &&
        loopback_host(lower(host.text)))
        return;
    throw Error(std::string(step) + ": the address must begin with https://");
}

std::optional<std::uint64_t> content_length(std::string_view value) {
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t length = 0;
    // The digits are already checked, so what can still fail is the range: 18446744073709551615 is
    // kept and one more gives none.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return length;
}

// The status is returned, not judged: a 204 or a 500 is a normal result that the caller has to
// tell apart.
TextAnswer get_text(const std::string& url, const std::vector<std::string>& headers,
                    std::size_t cap, const TransferLimits& limits, std::string_view step) {
    Request request(url, headers, limits, step);
    TextSink sink{&request, {}, cap};
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, write_text);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &sink);
    // This limit covers the whole request, from connecting through redirects to the last byte of
    // the body.
    curl_easy_setopt(request.get(), CURLOPT_TIMEOUT, static_cast<long>(limits.text_total.count()));
    request.perform("the update server did not answer within " +
                    std::to_string(limits.text_total.count()) + " s");
    return {request.status(), std::move(sink.body)};
}

void get_file(const std::string& url, const std::vector<std::string>& headers, int fd,
              std::uint64_t cap, const TransferLimits& limits, std::string_view step,
              const OnPiece& on_piece) {
    Request request(url, headers, limits, step);
    FileSink sink{&request, fd, cap, 0, std::nullopt, &on_piece};
    curl_easy_setopt(request.get(), CURLOPT_HEADERFUNCTION, read_header);
    curl_easy_setopt(request.get(), CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, write_file);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &sink);
    AverageWatch watch{&request, &limits};
    curl_easy_setopt(request.get(), CURLOPT_XFERINFOFUNCTION, watch_average);
    curl_easy_setopt(request.get(), CURLOPT_XFERINFODATA, &watch);
    // Curl leaves the progress callback uncalled unless this is 0, and the minimum average would
    // then not be enforced.
    curl_easy_setopt(request.get(), CURLOPT_NOPROGRESS, 0L);
    // No time-out text is given, so a stalled download reports curl's own words.
    request.perform();
    // An empty answer writes nothing, so its status is checked here.
    if (const long status = request.status(); status < 200 || status > 299)
        throw Error(std::string(step) + ": the server answered status " + std::to_string(status));
}

}  // namespace orvane_studio::updater
