/*
 * Checks PlatformView::language() against combinations of the three locale variables, including an
 * empty value that is passed over and a one-letter value that is shorter than the two-letter cut.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "plugin/testing/scoped_env.h"
#include "plugin/view/platform_view.h"

namespace orvane::gui {
namespace {

TEST(LinuxLanguage, TheFirstSetLocaleVariableDecides) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    orvane::plugin::testing::ScopedEnv env;
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* want;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", "fr"},
        {"it_IT", "fr_CA.UTF-8", "de_DE.UTF-8", "it"},
        {"", nullptr, "es_ES", "es"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "x", "x"},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        // All three are set for every case, null ones included, so that nothing from the previous
        // case or the surrounding environment decides the result.
        for (int i = 0; i < 3; ++i) env.set(names[i], values[i]);
        EXPECT_EQ(PlatformView::language(), c.want) << (c.lang ? c.lang : "(none)");
    }
}

}  // namespace
}  // namespace orvane::gui
