// The system Trash on Linux: GIO's move-to-Trash, which writes the item under
// Trash/files and its .trashinfo under Trash/info. An item on another file
// system than the Trash goes to that file system's own Trash folder when GIO
// finds or can make one, else fails with GIO's text and stays where it is.
#include <gio/gio.h>

#include <memory>

#include "studio/src/library/projects/trash.h"

namespace orvane_studio::library {
namespace {

class GioTrash final : public Trash {
public:
    Failure move_to_trash(const std::filesystem::path& path) override {
        std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()),
                                                               &g_object_unref);
        GError* error = nullptr;
        if (g_file_trash(file.get(), nullptr, &error)) return std::nullopt;
        std::string text = error != nullptr && error->message != nullptr
                               ? error->message
                               : "cannot move to the Trash";
        g_clear_error(&error);
        return text;
    }
};

}  // namespace

Trash& system_trash() {
    static GioTrash trash;
    return trash;
}

}  // namespace orvane_studio::library
