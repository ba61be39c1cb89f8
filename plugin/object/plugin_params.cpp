// The params extension and the saved state of the plug-in.
#include <algorithm>
#include <cstring>

#include "plugin/clap/utf8_text.h"
#include "plugin/object/plugin.h"
#include "plugin/product/log.h"

namespace orvane::plugin {

// Answers the host's questions about parameters and turns the plug-in's values into saved text and
// back. The engine keeps specs and values by index, while the host names a parameter by id, so a
// call with an id first looks up the index and returns false if there is none. Flush takes in the
// host's events and then sends out the waiting edits. The saved text is a JSON object that names
// values by the parameter's own id, so they find their place again after the list's order has
// changed.
std::uint32_t Plugin::paramCount() const {
    return static_cast<std::uint32_t>(engine_.parameters().size());
}

bool Plugin::paramInfo(std::uint32_t index, ClapParamInfo& info) const {
    const auto& parameters = engine_.parameters();
    // The ids come from a table of their own, which projectLoaded rebuilds after the engine has
    // its new list, so the index is checked against both.
    if (index >= parameters.size() || index >= params_.clapIds().size()) return false;
    const ParameterSpec& p = parameters[index];
    // The flags are built up with |= below and need this zero to start from.
    std::memset(&info, 0, sizeof info);
    info.id = params_.clapIds()[index];
    if (!p.labels.empty()) info.flags |= kClapParamIsStepped | kClapParamIsEnum;
    if (p.automatable) info.flags |= kClapParamIsAutomatable;
    info.cookie = nullptr;
    copyText(p.name, info.name, sizeof info.name);
    info.module[0] = '\0';
    info.minValue = p.min;
    info.maxValue = p.max;
    info.defaultValue = p.defaultValue;
    return true;
}

bool Plugin::paramValueOf(std::uint32_t clapId, double& out) const {
    const int index = params_.indexOf(clapId);
    if (index < 0) return false;
    out = engine_.parameter(index);
    return true;
}

bool Plugin::valueToText(std::uint32_t clapId, double value, char* out,
                         std::uint32_t capacity) const {
    const int index = params_.indexOf(clapId);
    if (index < 0 || static_cast<size_t>(index) >= engine_.parameters().size()) return false;
    return copyText(formatParameter(engine_.parameters()[static_cast<size_t>(index)], value), out,
                    capacity);
}

bool Plugin::textToValue(std::uint32_t clapId, const char* text, double& out) const {
    const int index = params_.indexOf(clapId);
    if (index < 0 || !text || static_cast<size_t>(index) >= engine_.parameters().size())
        return false;
    return parseParameter(engine_.parameters()[static_cast<size_t>(index)], text, out);
}

void Plugin::flush(const ClapInputEvents* in, const ClapOutputEvents* out) {
    if (in && in->size && in->get) {
        const std::uint32_t count = in->size(in);
        for (std::uint32_t e = 0; e < count; ++e)
            if (const ClapEventHeader* event = in->get(in, e)) handleEvent(*event);
    }
    // Without an output list the edits stay queued for a later call.
    if (out) drainEdits(*out);
}

// ---- saved state ----

std::string Plugin::stateText() const {
    Json state = Json::object();
    state["orvane"] = 1;
    state["product"] = product_.id;
    Json params = Json::object();
    const auto& parameters = engine_.parameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        params[parameters[i].id] = engine_.parameter(static_cast<int>(i));
    state["params"] = std::move(params);
    if (const auto preset = presets_.currentKey())
        state["preset"] = {{"name", preset->first}, {"user", preset->second}};
    // Invalid UTF-8 in a name must not stop the save: replace it.
    return state.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool Plugin::saveState(const ClapOStream& stream) {
    if (!stream.write) return false;
    const std::string text = stateText();
    size_t done = 0;
    while (done < text.size()) {
        const std::int64_t n = stream.write(&stream, text.data() + done, text.size() - done);
        // The host may take only part of the text: if it takes 4096 of 10000 bytes, the next call
        // starts at 4096. Zero counts as failure, since the loop would otherwise never end.
        if (n < 1) return false;
        // A host that reports more than it was offered cannot push the position past the end.
        done += std::min(static_cast<size_t>(n), text.size() - done);
    }
    return true;
}

bool Plugin::loadState(const ClapIStream& stream) {
    if (!stream.read) return false;
    std::string text;
    char buffer[4096];
    for (;;) {
        const std::int64_t n = stream.read(&stream, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        // 0 ended the loop above and a negative count was an error; a count beyond the buffer is
        // cut to its size.
        const size_t got = std::min(static_cast<size_t>(n), sizeof buffer);
        // Tested before the append, so the text never grows past the limit; a state of exactly
        // that size is still read.
        if (text.size() + got > kMaxStateBytes) {
            logLine("cannot read saved state: the state is larger than 16 MiB");
            return false;
        }
        text.append(buffer, got);
    }
    return loadStateText(text);
}

bool Plugin::loadStateText(const std::string& text) {
    const auto& parameters = engine_.parameters();
    try {
        const Json doc = Json::parse(text, nullptr, true, false);
        // Throws if the key is missing or the document is no object, and the handler below turns
        // that into false.
        const Json& params = doc.at("params");
        if (params.is_object()) {
            for (size_t i = 0; i < parameters.size(); ++i) {
                auto it = params.find(parameters[i].id);
                // A parameter that the state lacks, or holds as something other than a number,
                // keeps its present value.
                if (it == params.end() || !it->is_number()) continue;
                params_.set(static_cast<int>(i), it->get<double>());
            }
        }
        // A state saved without a chosen preset comes back without one, also
        // when its values equal a preset's: the state is restored as it was saved.
        std::optional<PresetController::Key> chosen;
        auto preset = doc.find("preset");
        if (preset != doc.end() && preset->is_object())
            chosen.emplace(preset->value("name", std::string()), preset->value("user", false));
        presets_.restore(chosen);
    } catch (const Json::exception& e) {
        logLine(std::string("cannot read saved state: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace orvane::plugin
