/*
 * Turns a UTF-8 string, a font face and a style into positioned glyph outlines with their ink
 * bounds. The string is decoded to code points, each becomes an item with its scaled advance and
 * kerning, and the items are cut into lines at newlines and, if wrapping is on, at blanks. Lines
 * refer to items by index, so the item list must stay unchanged once cutting begins. The line
 * count fixes the total height, which is needed before the first baseline can be placed, so glyphs
 * are positioned last.
 */
#include "gui/vg/text_layout.h"

#include <algorithm>

namespace tvg::detail {

namespace {

constexpr char32_t kReplacement = 0xfffd;

// Decodes UTF-8; malformed bytes become U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    // No byte yields more than one code point, so the byte count is enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (lead < 0x80) {
            extra = 0;
            cp = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            cp = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            cp = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (i + extra >= s.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xc0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3f);
        }
        const bool overlong =
            (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        // Overlong forms, surrogates and values above U+10FFFF are malformed too. Only the lead
        // byte is skipped, so decoding resumes at the very next byte: E2 82 41 gives two
        // replacements and then "A".
        if (!valid || overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

struct Item {
    char32_t codepoint = 0;
    // Borrowed from the face; null for a newline, which is never drawn.
    const GlyphOutline* outline = nullptr;
    float advance = 0;     // with letter spacing, text units
    float kernBefore = 0;  // kerning against the previous item, text units
};

struct Line {
    size_t begin = 0;
    size_t end = 0;  // trailing blanks left out
    float width = 0;
};

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Kerning of the first item is ignored, because its partner lies outside the range. The drawing
// loop in layoutText does the same, and the two must agree or aligned lines would shift.
float widthOf(const std::vector<Item>& items, size_t begin, size_t end) {
    float w = 0;
    for (size_t i = begin; i < end; ++i)
        w += (i > begin ? items[i].kernBefore : 0) + items[i].advance;
    return w;
}

Line makeLine(const std::vector<Item>& items, size_t begin, size_t end) {
    while (end > begin && isBlank(items[end - 1].codepoint)) --end;
    return {begin, end, widthOf(items, begin, end)};
}

// Splits one paragraph [begin, end) into lines no wider than maxWidth where blanks allow it;
// a word longer than the box keeps its own line.
void wrapParagraph(const std::vector<Item>& items, size_t begin, size_t end, float maxWidth,
                   std::vector<Line>& lines) {
    size_t lineStart = begin;
    while (true) {
        float x = 0;
        // Blanks that open the line are never recorded as a break, since cutting there would leave
        // an empty line.
        size_t breakAt = 0, nextStart = 0;  // blank run before a word, and that word
        bool broke = false;
        for (size_t i = lineStart; i < end; ++i) {
            const Item& item = items[i];
            const float kern = i > lineStart ? item.kernBefore : 0;
            if (!isBlank(item.codepoint)) {
                if (i > lineStart && isBlank(items[i - 1].codepoint)) {
                    size_t runStart = i;
                    while (runStart > lineStart && isBlank(items[runStart - 1].codepoint))
                        --runStart;
                    if (runStart > lineStart) {
                        breakAt = runStart;
                        nextStart = i;
                    }
                }
                // Blanks never cause a break, so they may hang past the edge. With advances of 10,
                // no kerning and a maxWidth of 55, "aa bb cc" reaches x = 60 at the first "c"; the
                // line ends at item 5, is 50 wide, and the next starts at item 6. Requiring
                // nextStart > lineStart makes every pass move forward, and lets an overlong word
                // run on.
                if (x + kern + item.advance > maxWidth && nextStart > lineStart) {
                    lines.push_back(makeLine(items, lineStart, breakAt));
                    lineStart = nextStart;
                    broke = true;
                    break;
                }
            }
            x += kern + item.advance;
        }
        if (!broke) {
            lines.push_back(makeLine(items, lineStart, end));
            return;
        }
    }
}

}  // namespace

TextLayout layoutText(const FontFace& face, const TextStyle& style) {
    TextLayout layout;
    if (style.points <= 0 || style.utf8.empty()) return layout;
    const float scale = style.points * kPixelsPerPoint / face.unitsPerEm();
    layout.scale = scale;

    std::vector<Item> items;
    uint32_t previous = 0;
    for (char32_t c : decodeUtf8(style.utf8)) {
        if (c == U'\r') continue;
        Item item;
        item.codepoint = c;
        if (c != U'\n') {
            const uint32_t index = face.glyphIndex(c == U'\t' ? U' ' : c);
            // The address is kept while more glyphs are fetched, and then in the layout, so the
            // face must keep its outlines in place.
            item.outline = &face.glyph(index);
            item.advance = item.outline->advance * scale * style.letterSpacing;
            // Index 0 doubles as "no previous glyph", so nothing is kerned against glyph 0 or
            // across a newline.
            item.kernBefore = previous ? face.kerning(previous, index) * scale : 0;
            previous = index;
        } else {
            previous = 0;
        }
        items.push_back(item);
    }

    std::vector<Line> lines;
    const bool wrap = style.wordWrap && style.boxWidth > 0;
    size_t paragraph = 0;
    // Runs one step past the last item to close the final paragraph. "a\n" therefore gives two
    // lines, the second empty, and there is always at least one line, which keeps lines.size() - 1
    // below from wrapping around.
    for (size_t i = 0; i <= items.size(); ++i) {
        if (i < items.size() && items[i].codepoint != U'\n') continue;
        if (wrap) {
            wrapParagraph(items, paragraph, i, style.boxWidth, lines);
        } else {
            lines.push_back(makeLine(items, paragraph, i));
        }
        paragraph = i + 1;
    }
    layout.lines = static_cast<int>(lines.size());

    const float ascent = face.ascent() * scale;
    const float descent = face.descent() * scale;
    // Descent is negative below the baseline, hence the subtraction. With ascent 8, descent -2,
    // gap 1 and spacing 1, lines are 11 apart and three of them are 32 high; in a box 52 high with
    // alignY 0.5, top is 10 and the first baseline 18.
    const float lineAdvance = (ascent - descent + face.lineGap() * scale) * style.lineSpacing;
    const float height = (ascent - descent) + (lines.size() - 1) * lineAdvance;
    const float top =
        style.boxHeight > 0 ? (style.boxHeight - height) * style.alignY : -height * style.alignY;

    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        // In a box the line sits at its place within the box; without one, its own point at
        // alignX sits on the origin.
        float x = style.boxWidth > 0 ? (style.boxWidth - line.width) * style.alignX
                                     : -line.width * style.alignX;
        const float baseline = top + ascent + n * lineAdvance;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items[i];
            if (i > line.begin) x += item.kernBefore;
            // Glyphs without an outline, such as spaces, only move x along.
            if (item.outline && !item.outline->path.empty()) {
                layout.glyphs.push_back({item.outline, x, baseline});
                const Box& b = item.outline->box;
                // Outline y grows upwards and layout y downwards, so b.y1 gives the upper edge.
                layout.ink.add(x + b.x0 * scale, baseline - b.y1 * scale);
                layout.ink.add(x + b.x1 * scale, baseline - b.y0 * scale);
            }
            x += item.advance;
        }
    }
    return layout;
}

}  // namespace tvg::detail
