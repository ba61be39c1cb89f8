// What the window tests ask of X directly, kept apart from the X headers'
// macros: the minimum size a window tells the window manager, and keys typed
// through XTest.
#pragma once

#include <optional>
#include <utility>

typedef struct _GtkWidget GtkWidget;

namespace orvane_studio::testing {

// The minimum size in the WM_NORMAL_HINTS of the realized top-level `window`.
std::optional<std::pair<int, int>> min_size_hint(GtkWidget* window);

// Focuses `window`, puts the pointer in it and types Ctrl+comma.
void type_control_comma(GtkWidget* window);

// On the display of the default GDK display: whether a mapped top-level
// window titled `title` made by process `pid` exists (the test program's own
// window has the same title); and typing Ctrl+`key` (a Latin letter or
// punctuation keysym name such as "q") into it, false when there is none.
bool has_window_named(const char* title, long pid);
bool type_control_key_to(const char* title, long pid, const char* key);
// Saves the picture of that window as a PNG file; false when there is none.
bool save_window_picture(const char* title, long pid, const char* png);

}  // namespace orvane_studio::testing
