// orvane-render PROJECT: loads a project and prints a short summary.
#include <cstdio>
#include <exception>

#include "engine/project.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-render PROJECT\n");
        return 1;
    }
    try {
        orvane::Project p = orvane::Project::load(argv[1]);
        std::printf("product: %s\n", p.product.name.c_str());
        std::printf("nodes: %zu\nconnections: %zu\ncontrols: %zu\npresets: %zu\n", p.nodes.size(),
                    p.connections.size(), p.parameters.size(), p.presets.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
