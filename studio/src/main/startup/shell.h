// The seam between start-up and what shows the studio: the window on the
// desktop, or the loopback adapter in tests.
#pragma once

#include <optional>
#include <string>

#include "studio/src/main/context/context.h"
#include "studio/src/main/core/dispatcher.h"

namespace orvane_studio {

class Shell {
public:
    virtual ~Shell() = default;
    // Starts, before start-up's audio and plug-in link are up, what can be
    // under way meanwhile (the window's page); answers no command. None, or
    // the error that stops the studio. Nothing by default.
    virtual std::optional<std::string> start(const Context& context, Core& core) {
        (void)context;
        (void)core;
        return std::nullopt;
    }
    // Builds the application from `context` (the window and its page)
    // attached to `core`, once the state is up: none, or the error that stops
    // the studio.
    virtual std::optional<std::string> build(Context context, Core& core) = 0;
    // Runs the event loop on the calling thread until the user quits.
    virtual void run(Core& core) = 0;
    // Builds the menu for the language code `lang` and installs it as the
    // application menu: none, or the error's text. A shell without a menu
    // installs nothing.
    virtual std::optional<std::string> install_menu(const std::string& lang) {
        (void)lang;
        return std::nullopt;
    }
};

}  // namespace orvane_studio
