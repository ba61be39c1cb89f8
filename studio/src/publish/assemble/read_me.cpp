#include "studio/src/publish/assemble/read_me.h"

namespace orvane_studio::publish {

std::string read_me_text(std::string_view stem) {
    static constexpr std::string_view lines =
        "{name} for Mac (Apple silicon and Intel, macOS 11 or later)\n"
        "\n"
        "To install, copy:\n"
        "  {name}.component  into  /Library/Audio/Plug-Ins/Components   (Logic Pro, GarageBand, "
        "MainStage)\n"
        "  {name}.vst3       into  /Library/Audio/Plug-Ins/VST3\n"
        "  {name}.clap       into  /Library/Audio/Plug-Ins/CLAP\n"
        "then rescan plugins in your DAW.\n"
        "\n"
        "Signed and notarized by Apple: macOS opens it without warnings.\n"
        "Made with Orvane Studio by Kelvara Audio.\n";
    static constexpr std::string_view placeholder = "{name}";
    std::string text;
    std::size_t start = 0;
    for (std::size_t found; (found = lines.find(placeholder, start)) != std::string_view::npos;
         start = found + placeholder.size()) {
        text.append(lines.substr(start, found - start));
        text.append(stem);
    }
    text.append(lines.substr(start));
    return text;
}

}  // namespace orvane_studio::publish
