/*
 * Turns the command line of orvane-render into an Options value, or throws std::invalid_argument
 * with a message that names what was wrong. parseOptions walks the words once from left to right,
 * sending numeric values through number and --note values through parseNote, which checks the
 * fields of one note. Rules that span several options wait until the walk is over, so -o may stand
 * after the options that need it.
 */
#include "engine/tools/render_options.h"

#include <cmath>
#include <stdexcept>

#include "engine/project/number_text.h"

namespace orvane::render {
namespace {

// The parsed prefix must reach the end of the text, so "10x" is refused, as are an empty text and
// infinity. `option` serves just to begin the error message.
double number(const std::string& option, const std::string& text) {
    double v = 0;
    if (text.empty() || parseNumberPrefix(text, v) != text.size() || !std::isfinite(v))
        throw std::invalid_argument(option + ": '" + text + "' is not a number");
    return v;
}

NoteSpec parseNote(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        // For the last field colon is npos, and substr cuts the huge count down to the rest of the
        // text. Empty fields are kept: "60::1" still makes three parts and is then refused by
        // number.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 3 || parts.size() > 4)
        throw std::invalid_argument("--note: '" + text +
                                    "' must look like KEY:START_S:LENGTH_S[:VELOCITY]");
    NoteSpec note;
    double key = number("--note key", parts[0]);
    // Checked before the cast below, which would otherwise turn 60.5 into key 60 without a word.
    if (key < 0 || key > 127 || key != std::floor(key))
        throw std::invalid_argument("--note: key '" + parts[0] +
                                    "' must be a whole number 0 to 127");
    note.key = static_cast<int>(key);
    note.start = number("--note start", parts[1]);
    note.length = number("--note length", parts[2]);
    if (note.start < 0) throw std::invalid_argument("--note: start must not be negative");
    if (note.length <= 0) throw std::invalid_argument("--note: length must be above 0");
    if (parts.size() == 4) {
        double v = number("--note velocity", parts[3]);
        if (v < 0 || v > 1)
            throw std::invalid_argument("--note: velocity must lie between 0 and 1");
        note.velocity = static_cast<float>(v);
    }
    return note;
}

}  // namespace

const char* usage() {
    return "usage: orvane-render PROJECT [-o OUT.wav] [-i IN.wav] [--rate HZ] [--block FRAMES]\n"
           "                     [--seconds S] [--tempo BPM] [--note "
           "KEY:START_S:LENGTH_S[:VELOCITY]]...\n";
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    // Moves the caller's index onto the value, so the loop's own ++i then steps past it. The next
    // word is taken whatever it looks like: after -o, "--rate" becomes the output path.
    auto value = [&](size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + ": missing value");
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o") {
            o.output = value(i);
        } else if (a == "-i") {
            o.input = value(i);
        } else if (a == "--rate") {
            double r = number(a, value(i));
            if (r < 8000 || r > 768000)
                throw std::invalid_argument("--rate: must lie between 8000 and 768000");
            o.rate = r;
        } else if (a == "--block") {
            double b = number(a, value(i));
            if (b < 1 || b > 65536 || b != std::floor(b))
                throw std::invalid_argument("--block: must be a whole number from 1 to 65536");
            o.block = static_cast<int>(b);
        } else if (a == "--seconds") {
            double s = number(a, value(i));
            if (s <= 0 || s > 3600)
                throw std::invalid_argument("--seconds: must be above 0 and at most 3600");
            o.seconds = s;
        } else if (a == "--tempo") {
            double t = number(a, value(i));
            if (!(t > 1 && t < 1000))
                throw std::invalid_argument("--tempo: must lie strictly between 1 and 1000");
            o.tempo = t;
        } else if (a == "--note") {
            o.notes.push_back(parseNote(value(i)));
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            throw std::invalid_argument("unknown option '" + a + "'");
        } else if (o.project.empty()) {
            // A lone "-" also lands here, because a word needs more than the dash to count as an
            // option.
            o.project = a;
        } else {
            throw std::invalid_argument("unexpected argument '" + a + "'");
        }
    }
    if (o.project.empty()) throw std::invalid_argument("missing PROJECT");
    // o.seconds is tested for being set, not for its value. --rate, --block and --tempo are
    // accepted without -o.
    if (o.output.empty() && (!o.input.empty() || !o.notes.empty() || o.seconds))
        throw std::invalid_argument("-i, --note and --seconds need -o OUT.wav");
    return o;
}

}  // namespace orvane::render
