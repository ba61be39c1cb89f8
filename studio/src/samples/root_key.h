// The root key of an imported sample: the MIDI note at which it sounds at its
// recorded pitch, from the file's "smpl" chunk or guessed from its name.
#pragma once

#include <optional>
#include <string_view>

namespace orvane_studio::samples {

// The unity note of the first "smpl" chunk of a RIFF WAVE file, when it lies
// between 1 and 127. The chunk walk starts at offset 12 and steps 8 + size
// (+ 1 when odd) in 64-bit arithmetic, so no size can make it wrap and loop;
// it ends when a chunk header no longer fits. The unity note is the 32-bit
// field at offset 20 of the "smpl" chunk (its header counted); a "smpl" chunk
// cut off before the field's end is passed over.
std::optional<int> root_from_wav(std::string_view bytes);

// The last note name in the stem ("Electric Piano C4" 60, "Bb3" 58, "C#-1" 1,
// "C♯4" 61, "D♭3" 49): a letter A to G not after an ASCII letter or digit, an
// optional sharp or flat, an optional "-" and one digit that ends the stem or
// is followed by neither an ASCII letter nor a digit; notes outside 0..127
// count as none.
std::optional<int> root_from_note_name(std::string_view stem);

// The last number from 21 to 108 among the stem's pieces between characters
// that are not ASCII letters or digits ("Lead-72" 72).
std::optional<int> root_from_number(std::string_view stem);

// The first of the three rules that answers; the file rule only for `bytes`
// given.
std::optional<int> root_key(std::string_view stem, std::optional<std::string_view> bytes);

}  // namespace orvane_studio::samples
