// Runs a command-line tool as a child process: the given arguments, a text on
// its standard input, everything it prints on its standard output collected.
// The child inherits nothing but those pipes (standard error goes to
// /dev/null unless it is collected too), so no descriptor of the studio leaks
// into it. A tool that stops
// reading early never raises SIGPIPE in the studio.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_studio::account {

// The most output collected from one run.
inline constexpr std::size_t max_tool_output = std::size_t{256} << 20;

struct ToolRun {
    std::string output;  // the raw bytes of standard output
    int status = 0;      // the exit code, or 128 + the signal that ended it
    std::string errors;  // the raw bytes of standard error, when collected
};

// Starts `tool` (a path, never looked up on PATH) with `args` after its name,
// writes `input` to it and closes its standard input, and waits for it. None
// when the tool cannot be started, when writing the input fails, when the
// output grows past `max_output` (the child is killed in both cases), or when
// waiting fails. The child is always reaped.
std::optional<ToolRun> run_tool(const std::filesystem::path& tool,
                                const std::vector<std::string>& args, std::string_view input,
                                std::size_t max_output = max_tool_output);

// A run with its standard error collected too, or the reason it failed.
struct ToolOutcome {
    std::optional<ToolRun> run;
    int start_error = 0;  // the error number when the tool could not be started
};

// Takes each piece of the child's standard output as it arrives; false stops
// the run (the child is killed).
using OutputSink = std::function<bool(std::string_view piece)>;

// Starts `tool` with `args`, writes `input` to it, hands its standard output
// to `sink` piece by piece and collects its standard error (at most
// `max_errors` bytes; 0: standard error is discarded). `stopped` tells that the sink ended the run;
// the run is none then, as for any other failure.
struct StreamOutcome {
    std::optional<ToolRun> run;  // `output` stays empty
    bool stopped = false;
};
StreamOutcome run_tool_streaming(const std::filesystem::path& tool,
                                 const std::vector<std::string>& args, std::string_view input,
                                 const OutputSink& sink, std::size_t max_errors);

// Starts `tool` with `args` and no input, collects its standard output and
// standard error (each at most `max_output` bytes) and waits for it.
ToolOutcome run_tool_collecting_errors(const std::filesystem::path& tool,
                                       const std::vector<std::string>& args,
                                       std::size_t max_output = max_tool_output);

}  // namespace orvane_studio::account
