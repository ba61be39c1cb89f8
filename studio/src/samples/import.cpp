/*
 * Brings a source file into a project in stages: checks on the paths, creation of the sample
 * folder, then one of two branches chosen by the lower-cased extension. One branch writes the
 * source's bytes unchanged, the other decodes them and writes what float_wav builds. Both guess
 * the root key from the original stem but name the stored file from the cleaned one, so the two
 * stems must be kept apart. A failing step returns its error at once, and nothing made before it
 * is removed.
 */
#include "studio/src/samples/import.h"

#include <clocale>
#include <cwctype>

#include "studio/src/decode/decode.h"
#include "studio/src/engine/engine.h"
#include "studio/src/folders/path_text.h"
#include "studio/src/folders/system_error.h"
#include "studio/src/library/assets/file_names.h"
#include "studio/src/library/assets/project_folder.h"
#include "studio/src/library/code_points.h"
#include "studio/src/library/projects/project_files.h"
#include "studio/src/records/record_json.h"
#include "studio/src/samples/float_wav.h"
#include "studio/src/samples/root_key.h"

namespace orvane_studio::samples {
namespace {

using library::Failure;
using Answer = library::Result<ImportedFile>;

// Unicode letters and numbers, as the C.UTF-8 locale classifies them; ASCII
// ones alone when that locale is missing.
bool letter_or_number(char32_t c) {
    // Created on the first call and kept for the life of the process; a null handle sends each
    // character to the ASCII test.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (c < 0x80 || utf8 == static_cast<locale_t>(0))
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string ImportedFile::to_json() const {
    RecordJson record = RecordJson::object();
    record["file"] = file;
    record["root"] = root ? RecordJson(*root) : RecordJson(nullptr);
    record["name"] = name;
    return write_record(record);
}

std::filesystem::path unique(const std::filesystem::path& folder, const std::string& stem,
                             const std::string& extension) {
    return library::free_name(folder, stem, "." + extension);
}

std::string clean_stem(const std::string& stem) {
    std::string cleaned;
    for (size_t at = 0; at < stem.size();) {
        const library::CodePoint point = library::code_point_at(stem, at);
        const char32_t c = point.value;
        const bool kept = c == '-' || c == '_' || c == ' ' || c == '#' || letter_or_number(c);
        // Works on whole code points, so a three-byte sharp sign becomes one underscore, not
        // three.
        cleaned += kept ? stem.substr(at, point.size) : "_";
        at += point.size;
    }
    return cleaned;
}

Answer import(const std::filesystem::path& dir, const std::filesystem::path& source) {
    library::Result<std::string> name = library::source_file_name(source);
    if (!name.ok()) return Answer::failed(name.error());
    // System calls end a path at its first NUL and would act on a shorter path than the one given.
    for (const std::filesystem::path* path : {&dir, &source})
        if (auto nul = nul_path_error(*path)) return Answer::failed(*nul);
    const library::SplitName split = library::split_name(name.value());
    const std::string stem = split.stem;
    // The split extension carries its dot, which is dropped here; "Kick.WAV" therefore takes the
    // "wav" branch and is stored as "Kick.wav".
    const std::string extension =
        lower_ascii(split.extension.empty() ? "" : split.extension.substr(1));

    library::Result<std::filesystem::path> made =
        library::project_folder(dir, {"assets", "samples"});
    if (!made.ok()) return Answer::failed(made.error());
    const std::filesystem::path& folder = made.value();
    const std::string stored_stem = clean_stem(stem);

    std::filesystem::path target;
    std::optional<int> root;
    if (extension == "wav" || extension == "aif" || extension == "aiff") {
        library::Result<std::string> bytes = library::read_source_file(source);
        if (!bytes.ok()) return Answer::failed(bytes.error());
        // Stored as it is, so it must be a file the engine plays: one it
        // cannot read would make it refuse the whole project.
        if (auto refused = engine::check_audio_file(source)) return Answer::failed(*refused);
        // The original stem is passed because cleaning can destroy a note name: "C♯4" gives 61,
        // while its cleaned form "C_4" gives nothing.
        root = root_key(stem, bytes.value());
        target = unique(folder, stored_stem, extension);
        if (auto failed = library::write_file(target, bytes.value()))
            return Answer::failed(*failed);
    } else {
        decode::DecodeResult decoded = decode::decode_file(source.native(), 48000.0f);
        if (!decoded.ok()) return Answer::failed(decoded.error);
        // No bytes are passed, so for converted files the name alone decides the root.
        root = root_key(stem, std::nullopt);
        target = unique(folder, stored_stem, "wav");
        const std::string wav = float_wav(decoded.audio.left, decoded.audio.right);
        if (auto failed = library::write_file(target, wav)) return Answer::failed(*failed);
    }
    return ImportedFile{"assets/samples/" + display_path(target.filename()), root, stem};
}

}  // namespace orvane_studio::samples
