/*
 * Prints bytes as decimal array elements, and replaces a file by way of a temporary written beside
 * it.
 */
#include "studio/src/main/context/generated_source.h"

#include <fstream>
#include <stdexcept>

namespace orvane_studio {

void write_byte_rows(std::ostream& out, const unsigned char* bytes, std::size_t size) {
    for (std::size_t b = 0; b < size; ++b)
        out << (b % 24 == 0 ? "\n    " : "") << static_cast<int>(bytes[b]) << ",";
}

void write_generated(const std::filesystem::path& target, const std::string& text) {
    const std::filesystem::path temporary = target.string() + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // Buffered output may fail only at this flush; throwing skips the rename, so an existing
        // target stays as it was.
        if (!file.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, target);
}

}  // namespace orvane_studio
