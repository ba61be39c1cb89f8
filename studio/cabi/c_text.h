// Texts crossing the C interface: the copies handed to the caller and the
// boundary that turns any exception into a returned error text.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace orvane_studio::cabi {

// A NUL-terminated copy made with malloc, which the caller frees with
// ov_string_free; null when memory is exhausted.
char* copy_text(std::string_view text) noexcept;

// Runs `body`, which returns a std::string: null when that text is empty, else a
// copy of it. What the body throws becomes the returned text: the message of a
// standard exception, "unknown error" for anything else.
template <typename Body>
char* text_result_of(Body&& body) noexcept {
    try {
        const std::string text = body();
        return text.empty() ? nullptr : copy_text(text);
    } catch (const std::exception& e) {
        return copy_text(e.what());
    } catch (...) {
        return copy_text("unknown error");
    }
}

// Runs `body`; null when it returns normally, else the text of what it threw.
template <typename Body>
char* error_text_of(Body&& body) noexcept {
    return text_result_of([&] {
        body();
        return std::string();
    });
}

}  // namespace orvane_studio::cabi
