/*
 * Runs the studio's page in a WebKit view inside a GTK window and joins it to the command core.
 * start() loads the page early, build() adds the application, menu and window around it, and run()
 * turns the main loop until quit() ends it. Calls from the page enter at on_message() and go to a
 * facility or the core, and answer() carries the result back; events reach the page through
 * emit_to_page(), and its files and byte answers through serve(). WebKit and GTK are used on the
 * main thread, so work from other threads crosses over with on_main().
 */
#include "studio/src/main/window/window_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "studio/src/folders/user_folders.h"
#include "studio/src/main/adapter/secret.h"
#include "studio/src/main/context/window_icon.h"
#include "studio/src/main/core/dispatcher.h"
#include "studio/src/main/facilities/facilities.h"
#include "studio/src/main/menu/menu.h"
#include "studio/src/main/menu/system_language.h"
#include "studio/src/main/startup/start_trace.h"
#include "studio/src/main/window/bridge_script.h"
#include "studio/src/main/window/byte_answers.h"
#include "studio/src/main/window/gtk_dialogs.h"
#include "studio/src/main/window/gtk_menu.h"

namespace orvane_studio {
namespace {

// Lets a unique_ptr hold memory that GLib allocated, which has to go back through g_free and not
// delete.
template <typename T>
struct GFree {
    void operator()(T* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree<gchar>>;

// The message that carries a command's bytes to the web process's extension
// is named by this and the ticket, and holds the bytes alone: a byte array
// that is its own serialised form, which the message takes without a copy.
constexpr const char* kBytesMessage = "ov-bytes:";

// A prefix test, which also turns down a null URI. The origin ends in a slash, as serve() relies
// on, so a host name that merely starts with the same letters does not match.
bool from_page(const char* uri) {
    return uri != nullptr && std::strncmp(uri, kPageOrigin, std::strlen(kPageOrigin)) == 0;
}

// Queues `job` on the main context from any thread, also the main one:
// jobs run in the order they were queued.
void on_main(std::function<void()> job) {
    // The source owns the heap copy and its destroy notify deletes it, so the job is freed also
    // when the context goes away before running it.
    auto* held = new std::function<void()>(std::move(job));
    GSource* source = g_idle_source_new();
    // Idle sources default to a low priority that redrawing and input come before; at the default
    // priority answers and events are not held up by them.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, nullptr);
    // The context holds its own reference after the attach, so this one is dropped at once.
    g_source_unref(source);
}

// The arguments of a message: {name, args} or {name, bytes64}.
std::optional<Payload> payload_of(const nlohmann::json& message) {
    // When both keys are there, "bytes64" wins: "AQI=" gives the two bytes 1 and 2. A "bytes64"
    // that is no string is the one case that answers nothing, which on_message() reports as a
    // malformed call.
    if (auto bytes = message.find("bytes64"); bytes != message.end()) {
        if (!bytes->is_string()) return std::nullopt;
        gsize size = 0;
        guchar* data = g_base64_decode(bytes->get_ref<const std::string&>().c_str(), &size);
        Bytes out(data, data + size);
        g_free(data);
        return out;
    }
    auto args = message.find("args");
    // A call without arguments counts as one with an empty object, so commands need not handle a
    // missing value.
    if (args == message.end()) return nlohmann::json::object();
    return *args;
}

// The local paths of a text/uri-list; other URIs are left out.
std::vector<std::string> dropped_paths(const gchar* const* uris) {
    std::vector<std::string> paths;
    for (; uris != nullptr && *uris != nullptr; ++uris) {
        gchar* path = g_filename_from_uri(*uris, nullptr, nullptr);
        if (path != nullptr) paths.emplace_back(path);
        g_free(path);
    }
    return paths;
}

// Atoms are interned, so is_file_drag() can compare them by pointer.
GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// Whether the machine has a GPU that renders: a DRM render node. Without one,
// GL is drawn by the CPU, and the view's composited mode would first spend
// seconds building its GL pipeline there before it shows anything.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri") {
    // With the error code, a missing directory gives an empty iteration and so false, not an
    // exception. An entry "renderD128" counts, while "card0" alone does not.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dri, error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// Marks the steps of the page's load in the start-up trace.
void mark_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    // Indexed by WebKit's load event, whose values run from 0 (started) to 3 (finished) in this
    // order.
    constexpr const char* names[] = {"started", "redirected", "committed", "finished"};
    start_mark(std::string("load ") + names[event]);
}

// Whether `drag` comes from outside the studio and offers a list of URIs.
bool is_file_drag(GdkDragContext* drag) {
    // GTK knows the source widget only for drags that began in this application, so a widget here
    // means the drag is the page's own.
    if (gtk_drag_get_source_widget(drag) != nullptr) return false;
    for (GList* it = gdk_drag_context_list_targets(drag); it != nullptr; it = it->next)
        if (GDK_POINTER_TO_ATOM(it->data) == uri_list_atom()) return true;
    return false;
}

}  // namespace

// Has to run before the web engine starts, because its web process inherits the environment as it
// is then. The last argument 0 keeps a value the user has already set.
void prepare_web_engine(const std::filesystem::path& dri) {
    if (!has_render_node(dri)) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

// The state behind WindowShell, and the host that facilities called from the page act on. The
// page's side (context, core, view) is filled by start(), the application and window only by
// build(), so members that use `app`, `window` or `gtk_dialogs` need build() to have got that far.
struct WindowShell::Impl final : FacilityHost {
    WindowOptions options;
    Context context;
    // Borrowed from the caller of start(); signal handlers and the event listener use it, so it
    // has to outlive the main loop.
    Core* core = nullptr;
    GtkApplication* app = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // quit() sets `closing` once and never clears it; `close_ready` is set by the page's message
    // and read by the loop in quit().
    bool closing = false;
    bool close_ready = false;
    bool fullscreen = false;
    std::unique_ptr<GtkDialogs> gtk_dialogs;
    // Shared with the answers under way, which may outlive the window.
    std::shared_ptr<ByteAnswers> byte_answers = std::make_shared<ByteAnswers>();

    Dialogs& dialogs() override { return *gtk_dialogs; }
    std::string version() const override { return context.version; }
    // Hands the local files of a dropped URI list to the page; false when it holds none.
    bool drop(const gchar* const* uris) {
        const std::vector<std::string> paths = dropped_paths(uris);
        // A drop with only remote URIs ends here, and the drag source is then told that the drop
        // failed.
        if (paths.empty()) return false;
        core->emit(kDropEvent, drop_payload(paths));
        return true;
    }

    // Moves the window with the pointer, as a press on its title bar would.
    void start_dragging() override {
        GdkWindow* gdk = gtk_widget_get_window(window);
        // There is no GDK window until the GTK window is realised; without one, or without a
        // pointer, the request does nothing.
        if (gdk == nullptr) return;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (pointer == nullptr) return;
        gint x = 0;
        gint y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // The position is in root coordinates, as the window manager wants it, and 1 stands for
        // the left button, whose release ends the move.
        gtk_window_begin_move_drag(GTK_WINDOW(window), 1, x, y, GDK_CURRENT_TIME);
    }

    // The window's icon from the context's RGBA bytes (which outlive the window).
    void set_icon() {
        constexpr int n = kWindowIconSize;
        // The pixbuf is told a fixed size and reads that many bytes, so an icon of another length
        // is left out altogether.
        if (context.icon.size() != kWindowIconBytes) return;
        // The pixbuf uses the context's bytes in place and gets no free function. A row is n * 4
        // bytes: red, green, blue and alpha for each of n pixels.
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(context.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   n, n, n * 4, nullptr, nullptr);
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        g_object_unref(icon);
    }

    // How a JSON answer reaches the page: as the value, or as its text when
    // the page asked for text (which crosses to the web process as one string
    // and is read there by the page's own JSON parser; a large value would
    // cross member by member).
    enum class Form { value, text };

    static void return_json(WebKitScriptMessageReply* to, JSCContext* js, const std::string& json,
                            Form form) {
        JSCValue* value = form == Form::text ? jsc_value_new_string(js, json.c_str())
                                             : jsc_value_new_from_json(js, json.c_str());
        webkit_script_message_reply_return_value(to, value);
        g_object_unref(value);
    }

    // Answers one message of the page with `reply`, on the main context, in
    // `form`. Bytes go to the page with a ticket that the page is answered: as
    // a message to the web process's extension when `push_to` names the view
    // (the page said the extension is there), else kept in `byte_answers` for
    // the page to fetch.
    static void answer(WebKitScriptMessageReply* to, JSCContext* js, Reply reply,
                       ByteAnswers& byte_answers, WebKitWebView* push_to = nullptr,
                       Form form = Form::value) {
        switch (reply.kind) {
            case Reply::Kind::json:
                return_json(to, js, reply.text, form);
                break;
            case Reply::Kind::bytes: {
                // Empty bytes get no ticket and are neither kept nor pushed: the page receives an
                // empty "__ovBytesAt" and has nothing to fetch.
                nlohmann::json wrapped = {{"__ovBytesAt", ""}};
                if (!reply.bytes.empty() && push_to != nullptr) {
                    // A pushed answer has a ticket of its own making and never enters
                    // `byte_answers`, so the page cannot fetch it by the scheme as well.
                    const std::string ticket = random_token();
                    push_bytes(push_to, ticket, std::move(reply.bytes));
                    wrapped = {{"__ovBytesAt", ticket}, {"pushed", true}};
                } else if (!reply.bytes.empty()) {
                    wrapped["__ovBytesAt"] = byte_answers.put(std::move(reply.bytes));
                }
                return_json(to, js, wrapped.dump(), form);
                break;
            }
            case Reply::Kind::error:
            case Reply::Kind::not_found:
                // Rejects the promise the page got for its message, with the reply's text as the
                // error message.
                webkit_script_message_reply_return_error_message(to, reply.text.c_str());
                break;
        }
    }

    // Sends `bytes` with `ticket` to the extension in the page's web process.
    static void push_bytes(WebKitWebView* view, const std::string& ticket, Bytes bytes) {
        // The vector moves to the heap and GBytes points into it, so the bytes are not copied
        // here; they are deleted when the last holder lets go.
        auto* held = new Bytes(std::move(bytes));
        GBytes* body = g_bytes_new_with_free_func(
            held->data(), held->size(), +[](gpointer p) { delete static_cast<Bytes*>(p); }, held);
        // TRUE says the data is already in normal form and skips the check, which holds for a byte
        // array whatever its contents. The result is floating and the message takes it over.
        GVariant* parameters = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, body, TRUE);
        g_bytes_unref(body);
        const std::string name = kBytesMessage + ticket;
        webkit_web_view_send_message_to_page(
            view, webkit_user_message_new(name.c_str(), parameters), nullptr, nullptr, nullptr);
    }

    // Handles one message from the page. TRUE tells WebKit that the reply is dealt with, now or
    // later, so each path out of here either answers or keeps a reference to answer with.
    gboolean on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
        // Looks at the address the view shows now, since the handler stays registered whatever
        // document is loaded.
        if (!from_page(webkit_web_view_get_uri(view))) {
            webkit_script_message_reply_return_error_message(reply, "not the studio's page");
            return TRUE;
        }
        GText text(jsc_value_to_json(value, 0));
        // Parsing with exceptions off gives a discarded value for bad JSON. That is no object, so
        // it passes both lookups and ends in the malformed-call error.
        nlohmann::json message = nlohmann::json::parse(text ? text.get() : "", nullptr, false);
        // A "shell" string marks a call on the window itself, which is tried first and never
        // reaches the command core.
        if (const auto shell = message.is_object() ? message.find("shell") : message.end();
            shell != message.end() && shell->is_string()) {
            const auto args = message.find("args");
            // The answer may come long after this handler has returned, as with a file dialog, so
            // the reply and its script context are kept alive until the callback releases them.
            webkit_script_message_reply_ref(reply);
            JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
            call_facility(shell->get<std::string>(),
                          args == message.end() ? nlohmann::json::object() : *args, *this,
                          [answers = byte_answers, reply, js](Reply r) {
                              // Answers directly, without on_main(), so a facility has to call
                              // back on the main thread and exactly once.
                              answer(reply, js, std::move(r), *answers);
                              webkit_script_message_reply_unref(reply);
                              g_object_unref(js);
                          });
            return TRUE;
        }
        const auto name = message.is_object() ? message.find("name") : message.end();
        std::optional<Payload> payload;
        if (name != message.end() && name->is_string()) payload = payload_of(message);
        if (!payload) {
            webkit_script_message_reply_return_error_message(
                reply, "a call is {name, args} or {name, bytes64}");
            return TRUE;
        }
        const std::string command = name->get<std::string>();
        const auto flag = [&message](const char* key) {
            const auto found = message.find(key);
            return found != message.end() && found->is_boolean() && found->get<bool>();
        };
        const bool pushed = flag("push");
        const Form form = flag("text") ? Form::text : Form::value;
        // The page's word that it is ready to close is taken here and not sent to the core: it
        // sets the flag that the loop in quit() waits for, then answers null.
        if (command == kCloseReady) {
            close_ready = true;
            answer(reply, jsc_value_get_context(value), Reply::null(), *byte_answers, nullptr,
                   form);
            return TRUE;
        }
        webkit_script_message_reply_ref(reply);
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        // The view gets a reference too when bytes will be pushed to it, so it still exists when
        // the answer arrives. Null makes answer() keep the bytes for fetching instead.
        WebKitWebView* push_to = pushed ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr;
        start_mark("call " + command);
        // May run on whichever thread finishes the command, so the answer itself is queued on the
        // main context. The job gives back the references taken above, so the responder must
        // deliver exactly once.
        auto deliver = [answers = byte_answers, reply, js, push_to, command, form](Reply r) {
            on_main([answers, reply, js, push_to, command, form, r = std::move(r)]() mutable {
                start_mark("answer " + command);
                answer(reply, js, std::move(r), *answers, push_to, form);
                webkit_script_message_reply_unref(reply);
                g_object_unref(js);
                if (push_to != nullptr) g_object_unref(push_to);
            });
        };
        core->submit(Call{command, std::move(*payload), Responder(command, deliver)});
        return TRUE;
    }

    void emit_to_page(const std::string& event, const nlohmann::ordered_json& payload) {
        // An event "a" with {"n":1} becomes window.__ovEmit && window.__ovEmit("a", {"n":1}); so
        // an event that comes before the page has its receiver is dropped without a script error.
        // Invalid UTF-8 in the payload is replaced, where the default would throw.
        const std::string script =
            "window.__ovEmit && window.__ovEmit(" + nlohmann::json(event).dump() + ", " +
            payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + ");";
        on_main([this, script] {
            webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
        });
    }

    // Takes over the caller's reference to `body` and drops it at the end; the stream holds its
    // own while WebKit reads. The response likewise takes over the headers, which is why they are
    // not released here.
    static void finish(WebKitURISchemeRequest* request, GBytes* body, const char* content_type,
                       const char* header, const std::string& value) {
        GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
        webkit_uri_scheme_response_set_content_type(response, content_type);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, header, value.c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(body);
    }

    static void not_found(WebKitURISchemeRequest* request, const char* uri) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page: %s", uri);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }

    // The bytes of a command's answer, for the ticket the page was answered,
    // once; only to this window's view while it shows the page, and only a GET.
    bool serve_bytes(WebKitURISchemeRequest* request, std::string_view path) {
        // False means the path is not a ticket path at all. Every other outcome is true, also a
        // refused one, so that serve() does not go on to look for a page file of that name.
        if (path.rfind(kBytesPath, 0) != 0) return false;
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        std::optional<Bytes> bytes;
        // take() comes last, after all the conditions, so a request that fails one of them does
        // not use up the ticket.
        if (webkit_uri_scheme_request_get_web_view(request) == view &&
            from_page(webkit_web_view_get_uri(view)) && method != nullptr &&
            std::strcmp(method, "GET") == 0)
            bytes = byte_answers->take(path.substr(std::strlen(kBytesPath)));
        if (!bytes) {
            not_found(request, webkit_uri_scheme_request_get_uri(request));
            return true;
        }
        // The frame's bytes go to WebKit as they are: the stream reads the vector itself.
        auto* held = new Bytes(std::move(*bytes));
        GBytes* body = g_bytes_new_with_free_func(
            held->data(), held->size(), +[](gpointer p) { delete static_cast<Bytes*>(p); }, held);
        finish(request, body, "application/octet-stream", "Cache-Control", "no-store");
        return true;
    }

    void serve(WebKitURISchemeRequest* request) {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        if (!from_page(uri)) return not_found(request, uri);
        // The file is named by the path alone; a query or fragment picks a view of it.
        std::string_view path = std::string_view(uri).substr(std::strlen(kPageOrigin) - 1);
        path = path.substr(0, path.find_first_of("?#"));
        if (serve_bytes(request, path)) return;
        std::optional<PageAnswer> page;
        if (context.page) page = context.page(path);
        if (!page) return not_found(request, uri);
        start_mark("serve " + std::string(path));
        // g_bytes_new copies the body, because `page` ends with this function while WebKit reads
        // the stream later. The content security policy goes out with each page file.
        finish(request, g_bytes_new(page->body.data(), page->body.size()),
               page->content_type.c_str(), "Content-Security-Policy", context.policy);
    }

    // FALSE leaves the decision to WebKit's default and TRUE says it has been made here. The view
    // therefore stays on the studio's own pages, and no link opens another window.
    gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // Only navigation is left after the two tests above, so the cast holds.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        if (from_page(webkit_uri_request_get_uri(request))) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    void add_actions() {
        // The names have to be the ones item_action() writes after "app.", and the parameter type
        // has to fit: "app.menu::settings" needs a string parameter, "app.quit" none. An item
        // without a matching action stays insensitive.
        auto add = [this](const char* name, const GVariantType* parameter, GCallback callback,
                          bool enabled = true) {
            GSimpleAction* action = g_simple_action_new(name, parameter);
            g_simple_action_set_enabled(action, enabled);
            g_signal_connect(action, "activate", callback, this);
            g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
            g_object_unref(action);
        };
        add(kMenuAction, G_VARIANT_TYPE_STRING,
            G_CALLBACK(+[](GSimpleAction*, GVariant* id, Impl* self) {
                on_menu_event(self->core->events(), g_variant_get_string(id, nullptr));
            }));
        // The parameter is already the engine's command name, so "app.edit::Copy" runs "Copy" on
        // whatever has the focus in the page.
        add(kEditAction, G_VARIANT_TYPE_STRING,
            G_CALLBACK(+[](GSimpleAction*, GVariant* command, Impl* self) {
                webkit_web_view_execute_editing_command(self->view,
                                                        g_variant_get_string(command, nullptr));
            }));
        // Registered but disabled, so GTK greys out every item that names it.
        add(kUnavailableAction, nullptr, G_CALLBACK(+[](GSimpleAction*, GVariant*, Impl*) {}),
            false);
        add("quit", nullptr,
            G_CALLBACK(+[](GSimpleAction*, GVariant*, Impl* self) { self->quit(); }));
        add("fullscreen", nullptr, G_CALLBACK(+[](GSimpleAction*, GVariant*, Impl* self) {
                // Follows its own flag, not the window's state: the first use enters fullscreen
                // and the next one leaves it.
                self->fullscreen = !self->fullscreen;
                if (self->fullscreen)
                    gtk_window_fullscreen(GTK_WINDOW(self->window));
                else
                    gtk_window_unfullscreen(GTK_WINDOW(self->window));
            }));
        add("minimize", nullptr, G_CALLBACK(+[](GSimpleAction*, GVariant*, Impl* self) {
                gtk_window_iconify(GTK_WINDOW(self->window));
            }));
        add("zoom", nullptr, G_CALLBACK(+[](GSimpleAction*, GVariant*, Impl* self) {
                if (gtk_window_is_maximized(GTK_WINDOW(self->window)))
                    gtk_window_unmaximize(GTK_WINDOW(self->window));
                else
                    gtk_window_maximize(GTK_WINDOW(self->window));
            }));
        add("close-window", nullptr,
            G_CALLBACK(+[](GSimpleAction*, GVariant*, Impl* self) { self->quit(); }));
    }

    // The view shows the page's colour from its first frame, not white.
    void paint_view_background(const std::string& colour) {
        // A colour that cannot be parsed leaves the view's default background.
        GdkRGBA rgba{};
        if (gdk_rgba_parse(&rgba, colour.c_str()))
            webkit_web_view_set_background_color(view, &rgba);
    }

    // So does the window around it.
    void paint_window_background(const std::string& colour) {
        GdkRGBA rgba{};
        // The text goes into a style rule below, so only a colour that parses gets that far.
        if (!gdk_rgba_parse(&rgba, colour.c_str())) return;
        GtkCssProvider* css = gtk_css_provider_new();
        const std::string rule = "window { background-color: " + colour + "; }";
        // The provider is added to this window's own style context alone, so widgets inside it and
        // dialogs keep their theme.
        if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr))
            gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                           GTK_STYLE_PROVIDER(css),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }

    // Needs `app`, so it comes after the application is created. Another call, say for another
    // language, replaces the menu bar.
    std::optional<std::string> install_menu(const std::string& lang) {
        const MenuBar bar = without_mac_items(app_menu(lang));
        GMenu* menu = gmenu_from(bar);
        gtk_application_set_menubar(app, G_MENU_MODEL(menu));
        g_object_unref(menu);
        // Disabled items are passed over because they all share the unavailable action, and each
        // call sets the whole list of shortcuts for its action.
        for (const Submenu& submenu : bar)
            for (const MenuItem& item : submenu.items)
                if (!item.accelerator.empty() && item.enabled) {
                    const char* accels[] = {item.accelerator.c_str(), nullptr};
                    gtk_application_set_accels_for_action(app, item_action(item).c_str(), accels);
                }
        return std::nullopt;
    }

    // The web view with its page on the way: its web process starts while
    // the rest of the application is built.
    void start_page() {
        const WindowConfig& config = context.window;
        // An empty option means the user's data folder, with the cache in a folder inside it;
        // tests can name a directory of their own.
        std::filesystem::path data = options.web_data;
        if (data.empty()) data = folders::data_or_temp().path / "Orvane" / "WebData";
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", (data / "Cache").c_str(),
            nullptr);
        WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        std::filesystem::path extensions = options.web_extensions;
        if (extensions.empty()) {
            std::error_code error;
            // The extension is looked for beside the running executable, wherever the studio was
            // started from.
            extensions = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() /
                         "web-extension";
        }
        webkit_web_context_set_web_extensions_directory(web, extensions.c_str());
        // The scheme, its security settings and the extension directory are set on the context
        // before a view uses it, so the first load already finds them.
        webkit_web_context_register_uri_scheme(
            web, "orvane",
            +[](WebKitURISchemeRequest* request, gpointer self) {
                static_cast<Impl*>(self)->serve(request);
            },
            this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
        // A secure scheme gives the page the web features that need a secure context; CORS support
        // lets its scripts fetch from the scheme.
        webkit_security_manager_register_uri_scheme_as_secure(security, "orvane");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvane");

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        // Added before the load and run at document start, so the bridge is there before the
        // page's own scripts. It goes into the top frame only.
        WebKitUserScript* bridge =
            webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, bridge);
        webkit_user_script_unref(bridge);
        // Connected before the handler is registered, so no message can arrive without a listener.
        // The detail "ipc" has to equal the registered name.
        g_signal_connect(content, "script-message-with-reply-received::ipc",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply,
                                        Impl* self) { return self->on_message(value, reply); }),
                         this);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc",
                                                                               nullptr);

        start_mark("web context");
        // The view is created with a floating reference, which the window takes over when
        // build_window() adds it. It keeps the context and content manager itself, so both are
        // released next.
        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", content, nullptr));
        g_object_unref(content);
        g_object_unref(web);
        start_mark("view created");
        // The same test as in prepare_web_engine(), here on the real device directory: without a
        // GPU the page is painted without GL compositing.
        if (!has_render_node())
            webkit_settings_set_hardware_acceleration_policy(
                webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        g_signal_connect(view, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type,
                                        Impl* self) { return self->decide(decision, type); }),
                         this);
        // Null refuses a new view for window.open and the like, beside the policy decision that
        // ignores such requests.
        g_signal_connect(view, "create",
                         G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                        gpointer) -> GtkWidget* { return nullptr; }),
                         nullptr);

        // Files dragged from outside reach the page as paths once dropped: the
        // web view would otherwise take them as a navigation or hand the page
        // bare names. Such a drag is the window's from its first motion, so the
        // view never sees it; the data is asked for on the drop alone, and a
        // drag that only passes over the window drops nothing. Drags within
        // the page stay the view's.
        g_signal_connect(view, "drag-motion",
                         G_CALLBACK(+[](GtkWidget*, GdkDragContext* drag, gint, gint, guint time,
                                        Impl*) -> gboolean {
                             // FALSE passes the drag on to the view's own handler. TRUE ends the
                             // emission, which is how the view never learns of a file drag.
                             if (!is_file_drag(drag)) return FALSE;
                             gdk_drag_status(drag, GDK_ACTION_COPY, time);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(view, "drag-leave",
                         G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* drag, guint, Impl*) {
                             // This signal has no return value to stop it with, so the emission is
                             // stopped by name before the view's class handler runs.
                             if (is_file_drag(drag))
                                 g_signal_stop_emission_by_name(widget, "drag-leave");
                         }),
                         this);
        g_signal_connect(view, "drag-drop",
                         G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* drag, gint, gint,
                                        guint time, Impl*) -> gboolean {
                             if (!is_file_drag(drag)) return FALSE;
                             // Only asks for the data, which arrives later in
                             // "drag-data-received"; the drag stays open until gtk_drag_finish()
                             // there.
                             gtk_drag_get_data(widget, drag, uri_list_atom(), time);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(view, "drag-data-received",
                         G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* drag, gint, gint,
                                        GtkSelectionData* data, guint, guint time, Impl* self) {
                             if (!is_file_drag(drag)) return;
                             // Stops the view from handling the same data a second time, and from
                             // finishing the drag itself.
                             g_signal_stop_emission_by_name(widget, "drag-data-received");
                             gchar** uris = gtk_selection_data_get_uris(data);
                             const bool taken = uris != nullptr && self->drop(uris);
                             g_strfreev(uris);
                             // Reports whether a local file was taken. FALSE means the source is
                             // not asked to delete its files, as this is a copy.
                             gtk_drag_finish(drag, taken, FALSE, time);
                         }),
                         this);

        paint_view_background(config.background);
        // Attached before the load starts, so events sent while the page is loading are already
        // passed on.
        core->events().attach(
            [this](const std::string& event, const nlohmann::ordered_json& payload) {
                emit_to_page(event, payload);
            });
        g_signal_connect(view, "load-changed", G_CALLBACK(mark_load), nullptr);
        start_mark("navigate");
        // The origin ends with the slash that the page path begins with, so one is cut:
        // "/index.html" adds "index.html". The path must not be empty.
        webkit_web_view_load_uri(view, (std::string(kPageOrigin) + config.page.substr(1)).c_str());
        start_mark("navigated");
    }

    // The window around the view.
    void build_window() {
        const WindowConfig& config = context.window;
        window = gtk_application_window_new(app);
        // Dialogs need the window as their parent, so dialogs() has nothing to return before this
        // point.
        gtk_dialogs = std::make_unique<GtkDialogs>(GTK_WINDOW(window));
        gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
        set_icon();
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
        paint_window_background(config.background);
        // The view asks for the starting size until the window is mapped,
        // then only for the smallest one, which the window keeps as its minimum.
        gtk_widget_set_size_request(GTK_WIDGET(view), config.width, config.height);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        g_signal_connect(
            window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Impl* self) -> gboolean {
                // The size request is also the smallest size the user can shrink the window to.
                // Left at the starting size, it would not let the window get smaller.
                gtk_widget_set_size_request(GTK_WIDGET(self->view), self->context.window.min_width,
                                            self->context.window.min_height);
                return FALSE;
            }),
            this);
        g_signal_connect(window, "delete-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEvent*, Impl* self) -> gboolean {
                             self->quit();
                             // TRUE keeps GTK from destroying the window itself, since quit() has
                             // already done so once the page was ready or the wait ran out.
                             return TRUE;
                         }),
                         this);
        gtk_widget_show_all(window);
        start_mark("window shown");
    }

    // Asks the page to finish, gives it up to `close_wait` milliseconds, then closes. It returns
    // only after that, turning the main loop itself meanwhile so that the page's answer can
    // arrive.
    void quit() {
        // The loop below can deliver a second close request from the menu or the window frame,
        // which must not start this again.
        if (closing) return;
        closing = true;
        close_ready = false;
        core->emit(kCloseRequested, nullptr);
        bool waited = false;
        // The timer also wakes the blocking iteration below, so the wait ends even when nothing
        // else happens.
        const guint timer = g_timeout_add(
            static_cast<guint>(options.close_wait.count()),
            +[](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &waited);
        while (!close_ready && !waited) g_main_context_iteration(nullptr, TRUE);
        // The timer writes to `waited` on this stack frame, so it must not outlive the function.
        // Once it has fired it has removed itself, and its id is no longer valid.
        if (!waited) g_source_remove(timer);
        gtk_widget_destroy(window);
        g_application_quit(G_APPLICATION(app));
    }
};

WindowShell::WindowShell(WindowOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

// `app` is null when build() was never reached, as after a failed start().
WindowShell::~WindowShell() {
    if (impl_->app != nullptr) g_object_unref(impl_->app);
}

// Can be called ahead of build() to get the page loading early, and build() calls it again in any
// case; once there is a view, a repeated call does nothing and keeps the first context.
std::optional<std::string> WindowShell::start(const Context& context, Core& core) {
    Impl& self = *impl_;
    if (self.view != nullptr) return std::nullopt;
    start_mark("gtk init");
    // The checking form returns false without a display, where gtk_init would end the process.
    // With DISPLAY set to ":9" the caller gets "cannot open display: :9".
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return std::string("cannot open display: ") + (display ? display : "");
    }
    start_mark("gtk ready");
    // start_page() and the handlers it connects read the context and the core from Impl, so both
    // are stored first.
    self.context = context;
    self.core = &core;
    // Each wake of the executor queues one run of its ready work on the main loop, and the source
    // removes itself afterwards. Adding a source is allowed from any thread.
    core.executor().attach([&core] {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer c) -> gboolean {
                static_cast<Core*>(c)->executor().run_ready();
                return G_SOURCE_REMOVE;
            },
            &core, nullptr);
    });
    self.start_page();
    return std::nullopt;
}

std::optional<std::string> WindowShell::build(Context context, Core& core) {
    if (auto failure = start(context, core)) return failure;
    Impl& self = *impl_;
    const std::string id =
        self.context.identifier.empty() ? "audio.orvane.studio" : self.context.identifier;
    // An identifier GLib does not accept, such as one without a dot, is replaced by none instead
    // of failing. Non-unique means that a second studio runs by itself and does not hand over to
    // the first.
    self.app = gtk_application_new(g_application_id_is_valid(id.c_str()) ? id.c_str() : nullptr,
                                   G_APPLICATION_NON_UNIQUE);
    GError* error = nullptr;
    // Registered here and not left to run(), so that a failure can be returned as text and the
    // menu bar is set on an application that has started up.
    if (!g_application_register(G_APPLICATION(self.app), nullptr, &error)) {
        std::string text = error ? error->message : "the application could not be registered";
        if (error) g_error_free(error);
        return text;
    }
    // "activate" comes once run() starts the application. The window is built by then, so it only
    // has to be brought forward.
    g_signal_connect(self.app, "activate", G_CALLBACK(+[](GApplication*, Impl* impl) {
                         gtk_window_present(GTK_WINDOW(impl->window));
                     }),
                     &self);
    start_mark("registered");
    // The actions come before the menu that names them, and the menu before the window that shows
    // it.
    self.add_actions();
    if (auto failure = self.install_menu(system_language())) return failure;
    start_mark("menu installed");
    self.build_window();
    return std::nullopt;
}

void WindowShell::run(Core&) {
    start_mark("loop");
    // Blocks until quit() calls g_application_quit(). No arguments are passed on, so GTK sees none
    // of the program's options.
    g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
}

std::optional<std::string> WindowShell::install_menu(const std::string& lang) {
    return impl_->install_menu(lang);
}

void WindowShell::quit() { impl_->quit(); }

// Takes the same way as a real drop after its data has arrived, and answers whether any URI was a
// local file.
bool WindowShell::drop_uris(const std::vector<std::string>& uris) {
    std::vector<const gchar*> list;
    for (const std::string& uri : uris) list.push_back(uri.c_str());
    // dropped_paths() stops at a null, as GTK's own URI lists end with one. The pointers borrow
    // from `uris`, which outlives the call.
    list.push_back(nullptr);
    return impl_->drop(list.data());
}

// Null until build() has created the application; the window below follows later in build(), and
// the view is there from start() on.
GtkApplication* WindowShell::application() const { return impl_->app; }
GtkWindow* WindowShell::window() const { return GTK_WINDOW(impl_->window); }
WebKitWebView* WindowShell::web_view() const { return impl_->view; }

}  // namespace orvane_studio
