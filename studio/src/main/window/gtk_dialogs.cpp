/*
 * Shows GTK choosers and message boxes without blocking: each call builds a dialog, shows it and
 * returns, and the Done callback gets its JSON answer later from the dialog's response signal.
 * Open and save share run(), which keeps the callback on the heap until then, and paths_of(),
 * which turns the selection into JSON. A chooser that is cancelled answers null, while a question
 * answers true or false. The response handlers free both the dialog and the held callback, so each
 * dialog answers once.
 */
#include "studio/src/main/window/gtk_dialogs.h"

#include <gtk/gtk.h>

namespace orvane_studio {
namespace {

using Json = nlohmann::json;

// An extension is given without its dot: "wav" becomes the pattern "*.wav". The chooser takes over
// the new filter's floating reference, so nothing is released here.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& extension : f.extensions)
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// The list and its strings belong to the caller, and the JSON copies each string before it is
// freed. With `multiple` a single file still comes as an array of one; without it the answer is a
// plain string.
Json paths_of(GtkFileChooser* chooser, bool multiple) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    Json paths = Json::array();
    for (GSList* it = files; it != nullptr; it = it->next) {
        paths.push_back(static_cast<const char*>(it->data));
        g_free(it->data);
    }
    g_slist_free(files);
    // An accepted chooser can still name no local file; that answers null, just as a cancel does.
    if (paths.empty()) return nullptr;
    return multiple ? paths : paths[0];
}

// Runs a native chooser and answers once it closes.
struct Chooser {
    // The only reference to the native chooser, which no parent container owns; the response
    // handler releases it.
    GtkFileChooserNative* native;
    bool multiple;
    Dialogs::Done done;
};

void run(GtkFileChooserNative* native, bool multiple, Dialogs::Done done) {
    auto* held = new Chooser{native, multiple, std::move(done)};
    g_signal_connect(native, "response",
                     G_CALLBACK(+[](GtkNativeDialog*, gint response, Chooser* c) {
                         Json answer = nullptr;
                         if (response == GTK_RESPONSE_ACCEPT)
                             answer = paths_of(GTK_FILE_CHOOSER(c->native), c->multiple);
                         // The callback runs before the release, since paths_of() still needs the
                         // chooser for the answer.
                         c->done(std::move(answer));
                         g_object_unref(c->native);
                         delete c;
                     }),
                     held);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

void GtkDialogs::open(const OpenDialog& d, Done done) {
    const GtkFileChooserAction action =
        d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        d.title.empty() ? "Open" : d.title.c_str(), parent_, action, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(native), d.multiple);
    add_filters(GTK_FILE_CHOOSER(native), d.filters);
    run(native, d.multiple, std::move(done));
}

void GtkDialogs::save(const SaveDialog& d, Done done) {
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(d.title.empty() ? "Save" : d.title.c_str(), parent_,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(native), TRUE);
    // "/music/a.wav" opens in /music with the name "a.wav" filled in; the relative "takes/a.wav"
    // fills in only "a.wav" and leaves the folder to GTK.
    if (!d.default_path.empty()) {
        gchar* base = g_path_get_basename(d.default_path.c_str());
        if (g_path_is_absolute(d.default_path.c_str())) {
            gchar* folder = g_path_get_dirname(d.default_path.c_str());
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(native), folder);
            g_free(folder);
        }
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native), base);
        g_free(base);
    }
    add_filters(GTK_FILE_CHOOSER(native), d.filters);
    run(native, false, std::move(done));
}

void GtkDialogs::ask(const QuestionDialog& d, Done done) {
    // An unknown or empty kind falls through to a plain question.
    const GtkMessageType type = d.kind == "warning" ? GTK_MESSAGE_WARNING
                                : d.kind == "error" ? GTK_MESSAGE_ERROR
                                : d.kind == "info"  ? GTK_MESSAGE_INFO
                                                    : GTK_MESSAGE_QUESTION;
    // The message goes in as an argument to "%s", so a percent sign in it is shown and not read as
    // a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", d.message.c_str());
    if (!d.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog),
                          d.cancel_label.empty() ? "No" : d.cancel_label.c_str(), GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), d.ok_label.empty() ? "Yes" : d.ok_label.c_str(),
                          GTK_RESPONSE_YES);
    auto* held = new Done(std::move(done));
    // Only the ok button answers true; closing the dialog by its frame or with Escape arrives as
    // another response and answers false.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, Done* d) {
                         (*d)(Json(response == GTK_RESPONSE_YES));
                         delete d;
                         gtk_widget_destroy(GTK_WIDGET(self));
                     }),
                     held);
    gtk_widget_show(dialog);
}

}  // namespace orvane_studio
