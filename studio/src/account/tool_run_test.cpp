/*
 * Runs real system tools through run_tool and run_tool_collecting_errors and checks what comes
 * back: bytes, exit codes and start errors. What the tests share is the process itself, with its
 * children and open descriptors, so a test that left one behind could disturb the checks of a
 * later one.
 */
#include "studio/src/account/tool_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace orvane_studio::account {
namespace {

TEST(ToolRunTest, PassesInputArgumentsAndCollectsOutputAndStatus) {
    const auto echo = run_tool("/bin/cat", {}, "line one\nline two");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->output, "line one\nline two");
    EXPECT_EQ(echo->status, 0);

    // The "sh" after the script becomes $0, so "a b" arrives as $1; its blank shows that an
    // argument reaches the tool whole.
    const auto status = run_tool("/bin/sh", {"-c", "printf '%s' \"$1\"; exit 3", "sh", "a b"}, "");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->output, "a b");
    EXPECT_EQ(status->status, 3);
}

TEST(ToolRunTest, LargeInputAndOutputDoNotDeadlock) {
    // cat writes while it reads, and 4 MiB is more than the pipes hold: sending all the input
    // before reading any output would leave both sides blocked.
    const std::string input(std::size_t{4} << 20, 'z');
    const auto run = run_tool("/bin/cat", {}, input);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output, input);
}

TEST(ToolRunTest, TheChildInheritsOnlyItsThreeStandardDescriptors) {
    const int stray = open("/dev/null", O_RDONLY);  // not close-on-exec
    ASSERT_GE(stray, 0);
    // The shell tests each number itself, opening nothing of its own.
    const auto run = run_tool(
        "/bin/sh",
        {"-c", "for f in $(seq 0 $1); do [ -e /proc/$$/fd/$f ] && printf '%s ' $f; done; true",
         "sh", std::to_string(stray + 8)},
        "");
    close(stray);
    ASSERT_TRUE(run);
    // The scan includes the number of `stray`: if that is 3, the shell tests 0 to 11, and a leak
    // would print 3 after the 2.
    EXPECT_EQ(run->output, "0 1 2 ");
}

struct FailureCase {
    const char* reason;
    std::string tool;
    std::vector<std::string> args;
    std::size_t input_size;
    std::size_t max_output;
};

TEST(ToolRunTest, FailuresGiveNoneAndLeaveNoChild) {
    const FailureCase cases[] = {
        {"missing_tool", "/nonexistent/curl", {}, 10, max_tool_output},
        {"tool_not_executable", "/etc/hostname", {}, 10, max_tool_output},
        {"exits_without_reading", "/bin/true", {}, std::size_t{1} << 20, max_tool_output},
        {"output_past_the_cap", "/bin/sh", {"-c", "yes"}, 0, 1000},
    };
    // SIGPIPE would end this process if it reached it.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(run_tool(c.tool, c.args, std::string(c.input_size, 'q'), c.max_output));
        // waitpid gives -1 when the process has no child at all; 0 would mean one still running, a
        // process id one that ended but was not reaped before.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(ToolRunTest, CollectsStandardErrorBesideOutputAndTellsWhyAToolDidNotStart) {
    // More than a pipe holds on each stream, so that neither may block the other.
    const auto both = run_tool_collecting_errors(
        "/bin/sh", {"-c",
                    "head -c 200000 /dev/zero; head -c 300000 /dev/zero >&2; echo x >&2; "
                    "exit 1"});
    ASSERT_TRUE(both.run);
    EXPECT_EQ(both.run->output.size(), 200000u);
    // 300000 zero bytes plus the "x" and the newline of echo.
    EXPECT_EQ(both.run->errors.size(), 300002u);
    EXPECT_EQ(both.run->status, 1);
    EXPECT_EQ(both.start_error, 0);

    const auto missing = run_tool_collecting_errors("/nonexistent/codesign", {"--force"});
    EXPECT_FALSE(missing.run);
    EXPECT_EQ(missing.start_error, ENOENT);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
}

}  // namespace
}  // namespace orvane_studio::account
