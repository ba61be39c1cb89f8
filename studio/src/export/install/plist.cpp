/*
 * Builds the Info.plist text of a plug-in by joining fixed lines with the product's values, and
 * reads single values back by plain text search, without an XML parser. Product texts pass through
 * xml on the way out, and plist_value undoes that escaping on the way in, so a name with "&" or
 * "<" comes back unchanged. plist_string first picks the source, a file's payload or a bundle's
 * folder, and then hands the text to plist_value. The functions share no state, so they can be
 * called in any order.
 */
#include "studio/src/export/install/plist.h"

#include <cerrno>
#include <cstdlib>

#include "engine/project/utf8_text.h"
#include "plugin/payload/payload_format.h"
#include "studio/src/export/file_bytes.h"
#include "studio/src/text/white_space.h"

namespace orvane_studio::export_ {
namespace {

namespace fs = std::filesystem;

// One part of a version as an unsigned 32-bit decimal, else 0.
std::uint64_t version_part(std::string_view part) {
    // White space goes first and then a single "+", so " +2 " gives 2, while "+ 2" and "++2" give
    // 0 because what is left does not start with a digit.
    part = text::trim_white_space(part);
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits. A larger number counts as 0 and is not capped:
        // "4294967296.1" packs to 256.
        if (value > 0xFFFFFFFFull) return 0;
    }
    return value;
}

// The search goes on behind the inserted text, so a replacement is not replaced again. An empty
// from would match everywhere and never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Only the value is escaped; the key is written as it stands and must need no escaping.
std::string string_line(std::string_view key, std::string_view value) {
    return "    <key>" + std::string(key) + "</key><string>" + xml(value) + "</string>\n";
}

std::string audio_components(const Product& product) {
    const std::string& description =
        product.description.empty() ? product.name : product.description;
    std::string block;
    block += "    <key>AudioComponents</key>\n";
    block += "    <array>\n";
    block += "      <dict>\n";
    block += "        <key>name</key><string>" + xml(product.vendor) + ": " + xml(product.name) +
             "</string>\n";
    block += "        <key>description</key><string>" + xml(description) + "</string>\n";
    // The system looks this function up in the bundle's executable, so the text must match a name
    // that the AU shell exports.
    block += "        <key>factoryFunction</key><string>wrapAsAUV2_inst0Factory</string>\n";
    block += "        <key>manufacturer</key><string>" + xml(product.manufacturer) + "</string>\n";
    block += "        <key>subtype</key><string>" + xml(product.subtype) + "</string>\n";
    // Apple's type codes: aumu for an instrument, aufx for an effect.
    block += std::string("        <key>type</key><string>") +
             (product.instrument ? "aumu" : "aufx") + "</string>\n";
    block += "        <key>version</key><integer>" +
             std::to_string(packed_au_version(product.version)) + "</integer>\n";
    block += "        <key>sandboxSafe</key><true/>\n";
    block += "        <key>resourceUsage</key>\n";
    block += "        <dict>\n";
    block += "          <key>temporary-exception.files.all.read-write</key><true/>\n";
    block += "        </dict>\n";
    block += "      </dict>\n";
    block += "    </array>\n";
    return block;
}

}  // namespace

std::string xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input byte is seen once, so the "&" of an entity just written is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The cast matters where char is signed: the bytes of non-ASCII UTF-8 letters
                // would be negative there, count as below 0x20 and be dropped.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    break;
                out += c;
        }
    }
    return out;
}

std::uint32_t packed_au_version(std::string_view version) {
    std::uint64_t parts[3] = {0, 0, 0};
    std::size_t at = 0;
    // Reaching the end exactly is allowed, so "1." has an empty second part, which gives 0. After
    // the last part at is one past the end, and stopping there keeps substr from throwing. A
    // fourth part is ignored.
    for (int i = 0; i < 3 && at <= version.size(); ++i) {
        const std::size_t dot = version.find('.', at);
        const std::size_t end = dot == std::string_view::npos ? version.size() : dot;
        parts[i] = version_part(version.substr(at, end - at));
        at = end + 1;
    }
    // The caps keep a large part from spilling into its neighbour's bits. "1.2.3" gives 65536 +
    // 512 + 3 = 66051, and "70000.300.1" packs as 65535, 255 and 1.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(parts[0], 65535) << 16 |
                                      std::min<std::uint64_t>(parts[1], 255) << 8 |
                                      std::min<std::uint64_t>(parts[2], 255));
}

std::string info_plist(const Product& product, Format format, std::string_view executable,
                       std::string_view engine_build) {
    std::string plist;
    plist += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    plist +=
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    plist += "<plist version=\"1.0\">\n";
    plist += "  <dict>\n";
    plist += string_line("CFBundleDevelopmentRegion", "English");
    plist += string_line("CFBundleExecutable", executable);
    // The extension keeps the identifiers of one product's formats distinct.
    plist += string_line("CFBundleIdentifier", product.id + "." + std::string(format.extension()));
    plist += string_line("CFBundleInfoDictionaryVersion", "6.0");
    plist += string_line("CFBundleName", product.name);
    plist += string_line("CFBundlePackageType", "BNDL");
    plist += string_line("CFBundleShortVersionString", product.version);
    plist += string_line("CFBundleVersion", product.version);
    plist += string_line("CFBundleSignature", "????");
    plist += "    <key>NSHighResolutionCapable</key><true/>\n";
    plist += string_line("NSHumanReadableCopyright", product.vendor);
    plist += string_line("OrvaneEngine", engine_build);
    if (format == Format::au) plist += audio_components(product);
    plist += "  </dict>\n";
    plist += "</plist>\n";
    return plist;
}

std::optional<std::string> plist_value(std::string_view plist, std::string_view key) {
    const std::size_t key_at = plist.find("<key>" + std::string(key) + "</key>");
    if (key_at == std::string_view::npos) return std::nullopt;
    constexpr std::string_view open = "<string>";
    // Takes the next string wherever it stands. For a key whose value is not a string, such as
    // NSHighResolutionCapable, that is the string of a later key.
    const std::size_t open_at = plist.find(open, key_at);
    if (open_at == std::string_view::npos) return std::nullopt;
    const std::size_t start = open_at + open.size();
    const std::size_t end = plist.find("</string>", start);
    if (end == std::string_view::npos) return std::nullopt;
    std::string value(plist.substr(start, end - start));
    replace_all(value, "&lt;", "<");
    replace_all(value, "&gt;", ">");
    replace_all(value, "&quot;", "\"");
    // Last on purpose: "&amp;lt;" must become "&lt;", and unescaping "&amp;" first would turn it
    // into "<".
    replace_all(value, "&amp;", "&");
    return value;
}

std::optional<std::string> plist_string(const fs::path& bundle, std::string_view key) {
    std::error_code error;
    std::optional<std::string> text;
    // With the error code, a missing path gives false instead of throwing; the read in the other
    // branch then fails and the result is none.
    if (fs::is_regular_file(bundle, error)) {
        text = orvane::plugin::readPayloadEntry(bundle, kPayloadInfoPlist);
    } else {
        FileBytes file = read_file_bytes(bundle / "Contents" / "Info.plist");
        if (file.ok()) text = std::move(file.bytes);
    }
    if (!text || !orvane::isValidUtf8(*text)) return std::nullopt;
    return plist_value(*text, key);
}

}  // namespace orvane_studio::export_
