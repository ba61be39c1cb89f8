// template_table ROOT OUT.cpp: writes the folder ROOT, with every folder and
// file below it, as the C++ table of the template tree (template_tree.h). The
// build runs it on studio/resources; g++ has no #embed, so the bytes become
// string literals. Entries are sorted by name in byte order at every level, so
// the same folder always gives the same table.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Writer {
    std::ostringstream out;
    int next = 0;

    // Writes the arrays that `folder`'s entries need and the array of its
    // entries; answers that array's name and length.
    std::pair<std::string, size_t> folder(const fs::path& dir, const std::string& path) {
        std::vector<fs::directory_entry> entries(fs::directory_iterator(dir), {});
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename().native() < b.path().filename().native();
        });
        std::vector<std::string> items;
        for (const fs::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().native();
            const std::string child = path.empty() ? name : path + "/" + name;
            if (entry.is_directory()) {
                auto [array, count] = folder(entry.path(), child);
                items.push_back("{" + literal(child) + ", true, " +
                                (count ? "std::span<const TreeEntry>(" + array + ")" : "{}") +
                                ", {}}");
            } else {
                std::ifstream file(entry.path(), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(file)), {});
                if (!file && !file.eof())
                    throw std::runtime_error("cannot read " + entry.path().string());
                const std::string name = "file" + std::to_string(next++);
                out << "constexpr char " << name << "[] =\n" << literal(bytes) << ";\n";
                items.push_back("{" + literal(child) + ", false, {}, std::string_view(" + name +
                                ", " + std::to_string(bytes.size()) + ")}");
            }
        }
        if (items.empty()) return {"", 0};
        const std::string array = "folder" + std::to_string(next++);
        out << "constexpr TreeEntry " << array << "[] = {\n";
        for (const std::string& item : items) out << "    " << item << ",\n";
        out << "};\n";
        return {array, items.size()};
    }

    // A string literal of the bytes, in lines of about 100 characters; every byte
    // outside printable ASCII (and the quote, the backslash and '?') is a
    // three-digit octal escape, which no following digit can extend.
    static std::string literal(const std::string& bytes) {
        std::string text = "\"";
        size_t line = 0;
        for (unsigned char c : bytes) {
            if (c >= 32 && c < 127 && c != '"' && c != '\\' && c != '?') {
                text += static_cast<char>(c);
                ++line;
            } else {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\%03o", c);
                text += escape;
                line += 4;
            }
            if (line >= 100) {
                text += "\"\n\"";
                line = 0;
            }
        }
        return text + "\"";
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: template_table ROOT OUT.cpp\n");
        return 2;
    }
    try {
        Writer writer;
        writer.out << "// Made by template_table_tool from the template folder; do not edit.\n"
                      "#include \"studio/src/library/templates/template_tree.h\"\n\n"
                      "namespace orvane_studio::library {\nnamespace {\n\n";
        auto [array, count] = writer.folder(argv[1], "");
        writer.out << "\n}  // namespace\n\nconstexpr TreeEntry TEMPLATES{\"\", true, "
                   << (count ? "std::span<const TreeEntry>(" + array + ")" : "{}") << ", {}};\n\n"
                   << "}  // namespace orvane_studio::library\n";
        const std::string temporary = std::string(argv[2]) + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file << writer.out.str();
            if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + temporary);
        }
        fs::rename(temporary, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "template_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
