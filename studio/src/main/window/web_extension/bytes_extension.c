// Loaded into the window's web process: hands the page a command's bytes
// that the window sends as a message, as an ArrayBuffer, without a trip
// through the page's scheme (which carries a large body in many small
// pieces). It says it is there by setting window.__ovBytesPush, and delivers
// each answer to window.__ovBytesArrived(ticket, buffer). Written in C: the
// web process knows nothing of the studio's C++ runtime.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

// The message the window sends is named by this and the ticket, and holds
// the bytes.
#define OV_BYTES_MESSAGE "ov-bytes:"

// A start-up mark in the window's trace file (ORVANE_START_TRACE), when it names one.
static void mark(const char* what) {
    const char* path = getenv("ORVANE_START_TRACE");
    if (path == NULL || *path == '\0') return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    const int n = snprintf(line, sizeof line, "%lld %s\n",
                           (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000, what);
    if (n > 0 && write(fd, line, (size_t)n) < 0) {
    }
    close(fd);
}

static void announce(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                     gpointer data) {
    (void)page;
    (void)data;
    if (!webkit_frame_is_main_frame(frame)) return;
    mark("web window object");
    JSCContext* js = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* global = jsc_context_get_global_object(js);
    JSCValue* yes = jsc_value_new_boolean(js, TRUE);
    jsc_value_object_set_property(global, "__ovBytesPush", yes);
    g_object_unref(yes);
    g_object_unref(global);
    g_object_unref(js);
}

static gboolean deliver(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
    (void)data;
    const char* name = webkit_user_message_get_name(message);
    if (strncmp(name, OV_BYTES_MESSAGE, strlen(OV_BYTES_MESSAGE)) != 0) return FALSE;
    const char* ticket = name + strlen(OV_BYTES_MESSAGE);
    GVariant* bytes = webkit_user_message_get_parameters(message);
    if (bytes == NULL || !g_variant_is_of_type(bytes, G_VARIANT_TYPE_BYTESTRING)) return TRUE;
    gsize size = 0;
    const void* body = g_variant_get_fixed_array(bytes, &size, 1);
    // The page's main frame is this process's own: the window shows one page.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSCContext* js = webkit_frame_get_js_context(frame);
    // The page's own ArrayBuffer, made by its script engine (which keeps
    // buffers in memory of its own), filled with the bytes.
    JSCValue* constructor = jsc_context_get_value(js, "ArrayBuffer");
    JSCValue* buffer =
        jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, (double)size, G_TYPE_NONE);
    g_object_unref(constructor);
    gsize room = 0;
    void* into =
        jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &room) : NULL;
    if (into != NULL && room == size) {
        if (size > 0) memcpy(into, body, size);
    } else {
        // No buffer for them: the page is told the bytes are lost.
        g_object_unref(buffer);
        buffer = jsc_value_new_null(js);
    }
    JSCValue* global = jsc_context_get_global_object(js);
    JSCValue* arrived = jsc_value_object_get_property(global, "__ovBytesArrived");
    if (jsc_value_is_function(arrived)) {
        JSCValue* result = jsc_value_function_call(arrived, G_TYPE_STRING, ticket, JSC_TYPE_VALUE,
                                                   buffer, G_TYPE_NONE);
        if (result != NULL) g_object_unref(result);
    }
    g_object_unref(arrived);
    g_object_unref(global);
    g_object_unref(buffer);
    g_object_unref(js);
    return TRUE;
}

static void document_loaded(WebKitWebPage* page, gpointer data) {
    (void)page;
    (void)data;
    mark("web document loaded");
}

static void page_created(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
    (void)extension;
    (void)data;
    g_signal_connect(page, "user-message-received", G_CALLBACK(deliver), NULL);
    g_signal_connect(page, "document-loaded", G_CALLBACK(document_loaded), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    mark("web extension");
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(announce), NULL);
    g_signal_connect(extension, "page-created", G_CALLBACK(page_created), NULL);
}
