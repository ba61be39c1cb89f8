/*
 * Runs the GTK main loop by hand so that a test can wait for the window and for page script on one
 * thread. The order is make_core, then build, which dereferences the core. Script goes out through
 * start_js, its answer arrives in a callback during pumping, and finish pumps until that callback
 * has set done.
 */
#include "studio/src/main/tests/window_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <thread>

#include "studio/src/remote/remote.h"

namespace orvane_studio::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// limit. The iteration never blocks; the 2 ms sleep comes only when nothing was dispatched.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
    }
    return true;
}

void pump_for(std::chrono::milliseconds span) {
    pump_until([] { return false; }, span);
}

// WindowStudio declares this member first, so these variables are set before its display, bus and
// shell are constructed.
QuietDesktop::QuietDesktop() {
    env.set("NO_AT_BRIDGE", "1");
    env.set("GTK_A11Y", "none");
    env.set("GTK_USE_PORTAL", "0");
    env.set("GSETTINGS_BACKEND", "memory");
    env.set("LANGUAGE", "en_GB");
}

WindowStudio::WindowStudio() {
    state.engine.audio_error = "no audio in this test";
    state.remote = remote::Remote::start();
}

void WindowStudio::make_core(CommandTable table) {
    core = std::make_unique<Core>(std::move(table), &state);
}

void WindowStudio::build(Context context) {
    // When the display or bus is not running, built stays empty just as after success, so tests
    // check both before it.
    if (x.running() && bus.running()) built = shell.build(std::move(context), *core);
}

std::unique_ptr<WindowStudio::PageCall> WindowStudio::start_js(const std::string& body) {
    auto call = std::make_unique<PageCall>();
    webkit_web_view_call_async_javascript_function(
        view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* d = static_cast<PageCall*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                gchar* json = jsc_value_to_json(value, 0);
                // A value with no JSON form, such as undefined, gives a null string here; a page's
                // null arrives as "null".
                d->out = json ? json : "undefined";
                g_free(json);
                g_object_unref(value);
            } else {
                d->out = std::string("error: ") + error->message;
                g_error_free(error);
            }
            d->done = true;
        },
        call.get());
    return call;
}

std::string WindowStudio::finish(PageCall& call, const std::string& body,
                                 std::chrono::milliseconds limit) {
    // Running out of time records a failure without ending the test.
    EXPECT_TRUE(pump_until([&] { return call.done; }, limit)) << body;
    return call.out;
}

std::string WindowStudio::js(const std::string& body, std::chrono::milliseconds limit) {
    auto call = start_js(body);
    return finish(*call, body, limit);
}

}  // namespace orvane_studio::testing
