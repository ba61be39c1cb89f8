#include "gui/text_fit.h"

#include <algorithm>

namespace orvane::gui {

namespace {

// Width of the text's ink as laid out now; the vector layer's bounds hold a pixel of
// antialiased edge on each side.
float inkWidth(const tvg::Text* text) {
    float w = 0;
    if (text->bounds(nullptr, nullptr, &w, nullptr) != tvg::Result::Success) return 0;
    return std::max(w - 2, 0.0f);
}

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

void showFitted(tvg::Text* text, const std::string& s, const TextFit& fit) {
    text->size(fit.size);
    text->text(s.c_str());
    if (fit.minSize <= 0 || fit.width <= 0) return;
    float width = inkWidth(text);
    // Ink width follows the size nearly in proportion; a few steps settle the rounding.
    float size = fit.size;
    for (int step = 0; step < 4 && width > fit.width && size > fit.minSize; ++step) {
        size = std::max(fit.minSize, std::min(size * 0.97f, size * fit.width / width));
        text->size(size);
        width = inkWidth(text);
    }
    if (width <= fit.width) return;
    // At the least size: the longest beginning, cut at a character, that fits with "…".
    auto shown = [&](size_t n) {
        std::string cut = s.substr(0, n);
        while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t')) cut.pop_back();
        return cut + "\u2026";
    };
    auto fits = [&](size_t n) {
        text->text(shown(n).c_str());
        return inkWidth(text) <= fit.width;
    };
    size_t lo = 0, hi = s.size();  // fits(lo) is taken as true: an ellipsis alone
    while (lo < hi) {
        size_t mid = lo + (hi - lo + 1) / 2;
        while (mid > lo && mid < s.size() && continuationByte(s[mid])) --mid;
        if (mid == lo) {
            // No character boundary between lo and hi other than lo itself.
            size_t next = lo + 1;
            while (next < s.size() && continuationByte(s[next])) ++next;
            if (next <= hi && fits(next))
                lo = next;
            else
                hi = lo;
            continue;
        }
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    text->text(shown(lo).c_str());
}

}  // namespace orvane::gui
