/*
 * Finds a root key by trying three sources in turn: the unity note in the file's bytes, a note
 * name in the stem, then a plain number in the stem. The file rule walks RIFF chunks, the note
 * rule tests each position of the decoded stem with note_at, and the number rule splits the raw
 * bytes into pieces. An empty result from one rule lets root_key go on to the next.
 */
#include "studio/src/samples/root_key.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "studio/src/library/code_points.h"

namespace orvane_studio::samples {
namespace {

constexpr char32_t kSharp = U'\u266F';
constexpr char32_t kFlat = U'\u266D';

// Little-endian read without a bounds check: the caller must make sure that at + 4 does not pass
// the end.
std::uint32_t u32_at(std::string_view bytes, std::uint64_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_alnum(char32_t c) { return ascii_digit(c) || ascii_letter(c); }

// The note named at position i, when one is.
std::optional<int> note_at(const std::vector<char32_t>& s, size_t i) {
    // Semitones above C, since octave numbers change at C; that is why A and B hold the largest
    // values.
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    const char32_t letter = s[i] >= 'a' && s[i] <= 'g' ? s[i] - 'a' + 'A' : s[i];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    if (i > 0 && ascii_alnum(s[i - 1])) return std::nullopt;
    int note = kSemitones[letter - 'A'];
    size_t at = i + 1;
    const auto exists = [&](size_t k) { return k < s.size(); };
    if (exists(at) && (s[at] == '#' || s[at] == kSharp)) {
        note += 1;
        ++at;
    } else if (exists(at) && (s[at] == 'b' || s[at] == kFlat) && exists(at + 1) &&
               (s[at + 1] == '-' || ascii_digit(s[at + 1]))) {
        note -= 1;
        ++at;
    }
    const bool negative = exists(at) && s[at] == '-';
    if (negative) ++at;
    if (!exists(at) || !ascii_digit(s[at])) return std::nullopt;
    // A second digit rules the note out, so "C10" is not read as C1.
    if (exists(at + 1) && ascii_alnum(s[at + 1])) return std::nullopt;
    const int octave = static_cast<int>(s[at] - '0') * (negative ? -1 : 1);
    // C4 gives 0 + 48 + 12 = 60 and Bb3 gives 10 + 36 + 12 = 58; G#9 reaches 128 and is dropped
    // below.
    note += 12 * octave + 12;
    if (note < 0 || note > 127) return std::nullopt;
    return note;
}

}  // namespace

std::optional<int> root_from_wav(std::string_view bytes) {
    if (bytes.size() < 20 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return std::nullopt;
    const std::uint64_t size = bytes.size();
    for (std::uint64_t at = 12; at + 8 <= size;) {
        const std::uint64_t chunk = u32_at(bytes, at + 4);
        // The unity note follows the manufacturer, product and sample period.
        if (bytes.substr(at, 4) == "smpl" && at + 24 <= size) {
            const std::uint32_t unity = u32_at(bytes, at + 20);
            // The first complete "smpl" chunk settles the search, even when its note is out of
            // range.
            if (unity >= 1 && unity <= 127) return static_cast<int>(unity);
            return std::nullopt;
        }
        at += 8 + chunk + (chunk & 1);
    }
    return std::nullopt;
}

std::optional<int> root_from_note_name(std::string_view stem) {
    const std::vector<char32_t> s = library::code_points(stem);
    std::optional<int> found;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::optional<int> note = note_at(s, i)) found = note;
    return found;
}

std::optional<int> root_from_number(std::string_view stem) {
    std::optional<int> found;
    size_t start = 0;
    // Runs one step past the last byte so that the final piece is closed too.
    for (size_t i = 0; i <= stem.size(); ++i) {
        if (i < stem.size() && ascii_alnum(static_cast<unsigned char>(stem[i]))) continue;
        const std::string_view piece = stem.substr(start, i - start);
        start = i + 1;
        std::int32_t value = 0;
        if (piece.empty()) continue;
        // The number must fill the piece: "60bpm" stops at the "b", and a value too large for 32
        // bits reports an error instead of wrapping.
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error == std::errc() && end == piece.data() + piece.size() && value >= 21 &&
            value <= 108)
            found = value;
    }
    return found;
}

std::optional<int> root_key(std::string_view stem, std::optional<std::string_view> bytes) {
    if (bytes)
        if (std::optional<int> root = root_from_wav(*bytes)) return root;
    if (std::optional<int> root = root_from_note_name(stem)) return root;
    return root_from_number(stem);
}

}  // namespace orvane_studio::samples
