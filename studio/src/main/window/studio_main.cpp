// orvane-studio: the studio in its window.
#include "studio/src/main/startup/startup.h"
#include "studio/src/main/window/window_shell.h"

int main() {
    orvane_studio::WindowShell shell;
    orvane_studio::run_studio(shell);
}
