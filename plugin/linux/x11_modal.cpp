// Popup menus and dialogs as small override-redirect X11 windows with their
// own modal event loop on the view's display connection.
#include "plugin/linux/x11_modal.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace orvane::gui::x11 {

using MenuItem = PlatformView::MenuItem;

// Decodes one UTF-8 sequence per round and appends its Latin-1 form. A malformed or cut-off
// sequence costs one '?' for its first byte and decoding resumes at the next byte, so a bad byte
// never swallows the valid text behind it.
std::string toLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The high bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes.
        // Zero marks a byte that cannot start a character, such as a stray continuation byte.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        // Masks off the length bits of the lead byte, then each further byte adds six bits. For C3
        // A9 the start is 0xC3 & 0x1f = 3, and (3 << 6) | 0x29 gives 0xE9.
        unsigned code = length == 1 ? c : c & (0x7f >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = valid && (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        // Punctuation that menus use has a plain stand-in in the core font.
        switch (code) {
            case 0x2026:
                out += "...";
                break;
            case 0x2013:
            case 0x2014:
                out += '-';
                break;
            case 0x2018:
            case 0x2019:
                out += '\'';
                break;
            case 0x201c:
            case 0x201d:
                out += '"';
                break;
            default:
                out += code < 0x100 ? static_cast<char>(code) : '?';
        }
        i += length;
    }
    return out;
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up takes exactly two
// UTF-8 bytes: 0xE9 becomes 0xC3 0xA9. Typed keys pass through here before they join the UTF-8
// answer of a dialog.
std::string fromLatin1(const std::string& latin1) {
    std::string out;
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

namespace {

// Colours as 0xRRGGBB.
constexpr unsigned long kFace = 0xf2f2f2, kBorder = 0x707070, kText = 0x202020,
                        kDisabled = 0xa0a0a0, kHighlight = 0x3874d8, kWhite = 0xffffff;

// The drawing state of one modal session: font, graphics context and the
// pixels of the colours, all freed at the end.
class Painter {
public:
    // The font may be missing on the server. The session then runs with the context's default
    // font, and the metric methods fall back to fixed estimates (13 pixels high, 6 per character)
    // so that layouts still have sensible sizes.
    explicit Painter(Display* display) : display_(display) {
        font_ = XLoadQueryFont(display, "fixed");
        gc_ = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
        if (font_) XSetFont(display, gc_, font_->fid);
    }
    ~Painter() {
        if (font_) XFreeFont(display_, font_);
        XFreeGC(display_, gc_);
    }
    // A copy would free the same font and graphics context a second time.
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int ascent() const { return font_ ? font_->ascent : 11; }
    int lineHeight() const { return font_ ? font_->ascent + font_->descent : 13; }
    int width(const std::string& latin1) const {
        return font_ ? XTextWidth(font_, latin1.data(), static_cast<int>(latin1.size()))
                     : static_cast<int>(latin1.size()) * 6;
    }
    // Builds the pixel value from the channel masks of the default visual, without asking the
    // server for a colour. Each 8-bit channel is scaled with rounding to the width of its mask:
    // with mask 0xf800, top is 31 and 0xf2 becomes (242 * 31 + 127) / 255 = 29, shifted left by
    // 11.
    unsigned long pixel(unsigned long rgb) const {
        const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
        auto channel = [](unsigned long value, unsigned long mask) {
            // A visual without channel masks would keep the shift loop below from ever finding a
            // set bit.
            if (mask == 0) return 0ul;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            const unsigned long top = mask >> shift;
            return ((value * top + 127) / 255) << shift;
        };
        return channel((rgb >> 16) & 255, visual->red_mask) |
               channel((rgb >> 8) & 255, visual->green_mask) |
               channel(rgb & 255, visual->blue_mask);
    }
    // Sizes are raised to 1 before the cast, since a negative int would turn into a huge unsigned
    // width.
    void fill(Window w, int x, int y, int width, int height, unsigned long rgb) {
        XSetForeground(display_, gc_, pixel(rgb));
        XFillRectangle(display_, w, gc_, x, y, static_cast<unsigned>(std::max(width, 1)),
                       static_cast<unsigned>(std::max(height, 1)));
    }
    // XDrawRectangle covers one pixel more than the width and height it is given, so both are
    // reduced by one to keep the outline inside the same box that fill paints.
    void frame(Window w, int x, int y, int width, int height, unsigned long rgb) {
        XSetForeground(display_, gc_, pixel(rgb));
        XDrawRectangle(display_, w, gc_, x, y, static_cast<unsigned>(std::max(width - 1, 1)),
                       static_cast<unsigned>(std::max(height - 1, 1)));
    }
    // Draws UTF-8 text with its baseline at y.
    void text(Window w, int x, int y, const std::string& utf8, unsigned long rgb) {
        const std::string bytes = toLatin1(utf8);
        XSetForeground(display_, gc_, pixel(rgb));
        XDrawString(display_, w, gc_, x, y, bytes.data(), static_cast<int>(bytes.size()));
    }
    int textWidth(const std::string& utf8) const { return width(toLatin1(utf8)); }

private:
    Display* display_;
    XFontStruct* font_ = nullptr;
    GC gc_;
};

// Creates and maps a popup that is moved, if needed, to fit the screen. The 2 in the limits is the
// one-pixel border on both sides: on a 1920-pixel screen a 200-pixel popup starts at 1718 at most.
// A popup larger than the screen is placed at 0. Callers that need the real position must ask for
// it afterwards.
Window makePopup(Display* display, Painter& painter, int x, int y, int w, int h, const char* name) {
    const int screen = DefaultScreen(display);
    x = std::clamp(x, 0, std::max(0, DisplayWidth(display, screen) - w - 2));
    y = std::clamp(y, 0, std::max(0, DisplayHeight(display, screen) - h - 2));
    XSetWindowAttributes a{};
    // Override-redirect keeps the window manager from placing or framing the popup. It will not
    // give it the focus either, which is why the keyboard is grabbed separately.
    a.override_redirect = True;
    a.background_pixel = painter.pixel(kFace);
    a.border_pixel = painter.pixel(kBorder);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h), 1, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &a);
    XStoreName(display, window, name);
    XMapRaised(display, window);
    return window;
}

// Takes the pointer and keyboard for the modal window once it is viewable.
// A grab that another client holds is waited for a short while, then the
// session runs without it.
void grabInput(Display* display, Window window) {
    // Up to 50 tries with 2 ms between them, so about 100 ms in sleeps at worst. XSync makes sure
    // that the server has processed the map request, as a grab on a window that is not viewable
    // fails.
    for (int attempt = 0; attempt < 50; ++attempt) {
        XSync(display, False);
        // With owner_events True, events over this client's windows still name the window they
        // happened in, so submenus get their own. Events elsewhere are reported to the grab
        // window, which is how a click outside a menu becomes visible here.
        const int pointer = XGrabPointer(display, window, True,
                                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (pointer == GrabSuccess) {
            XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Ungrabbing does nothing when this client holds no grab, so this also suits a session whose grab
// failed.
void releaseInput(Display* display) {
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
}

// Runs the idle function of a modal session every kIdleMs, whether events
// arrive or not.
class IdleClock {
public:
    using Clock = std::chrono::steady_clock;
    // Only a reference to the function is kept, so the caller's object must outlive the clock.
    explicit IdleClock(const Idle& idle) : idle_(idle), last_(Clock::now()) {}
    // Runs the function when due; the milliseconds until it is due next.
    int serve() {
        const auto period = std::chrono::milliseconds(kIdleMs);
        auto now = Clock::now();
        if (idle_ && now - last_ >= period) {
            // The period counts from the start of the call, so the function's own running time
            // does not stretch the interval.
            last_ = now;
            idle_();
            now = Clock::now();
        }
        // Without a function the wait is only an upper limit for one poll; the caller simply loops
        // again.
        if (!idle_) return 250;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(last_ + period - now);
        // If the function took 12 of the 30 ms, 18 remain. If it took 45, the rest is negative and
        // becomes 1, because poll treats a negative timeout as endless and 0 would make the loop
        // spin.
        return static_cast<int>(std::clamp<long long>(left.count(), 1, kIdleMs));
    }

private:
    const Idle& idle_;
    Clock::time_point last_;
};

// The next event of the display, serving the idle function meanwhile; false
// when the connection failed.
bool nextEvent(Display* display, XEvent& event, IdleClock& idle) {
    for (;;) {
        const int wait = idle.serve();
        // XPending has to come before poll: Xlib may already have read events from the socket into
        // its queue, where poll cannot see them. It also flushes the output buffer, so drawing
        // requests go out before the wait.
        if (XPending(display) != 0) break;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        if (poll(&p, 1, wait) < 0) return false;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    XNextEvent(display, &event);
    return true;
}

// XLookupString writes Latin-1 bytes without a terminating zero, so the count decides how much is
// taken. Keys that type nothing, such as arrows, leave typed empty and are known by their symbol
// alone.
KeySym keyOf(XKeyEvent& key, std::string* typed = nullptr) {
    char buffer[16];
    KeySym sym = NoSymbol;
    const int n = XLookupString(&key, buffer, sizeof buffer, &sym, nullptr);
    if (typed) typed->assign(buffer, static_cast<size_t>(std::max(n, 0)));
    return sym;
}

// ---- menu ----

bool enabled(const MenuItem& item) {
    return !item.separator && (!item.children.empty() || item.id >= 0);
}

// One open menu window. The items belong to the caller and must outlive the level. The position is
// in root coordinates, while tops and heights are relative to the window and run parallel to
// items.
struct Level {
    const std::vector<MenuItem>* items = nullptr;
    Window window = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<int> tops, heights;
    int hover = -1;
    int openChild = -1;  // the row whose submenu is the next level

    // Returns -2 outside the window and -1 on its padding, which find must tell apart: padding
    // still belongs to the menu. With 21-pixel rows the tops are 4 and 25, so a point 30 pixels
    // down is in row 1.
    int rowAt(int rootX, int rootY) const {
        if (rootX < x || rootX >= x + w || rootY < y || rootY >= y + h) return -2;
        for (size_t i = 0; i < tops.size(); ++i)
            if (rootY - y >= tops[i] && rootY - y < tops[i] + heights[i])
                return static_cast<int>(i);
        return -1;
    }
};

// Holds the open levels as a stack, from the menu itself to the deepest submenu. Pointer and key
// events change the stack through setHover, pick and closeLast until handle yields an answer; the
// destructor gives back the grabs and windows on every way out.
class MenuSession {
public:
    MenuSession(Display* display, const OtherEvent& other, const Idle& idle)
        : display_(display), painter_(display), other_(other), idle_(idle) {}
    // The flush is needed because the session reads no further events, and the popups would
    // otherwise stay on screen until something else sends the requests.
    ~MenuSession() {
        releaseInput(display_);
        while (!levels_.empty()) closeLast();
        XFlush(display_);
    }

    int run(const std::vector<MenuItem>& items, int x, int y, int minWidth) {
        if (items.empty()) return -1;
        open(items, x, y, minWidth);
        // Only the first window is grabbed for, since it stays open as long as the session does
        // while submenus come and go.
        grabInput(display_, levels_.front().window);
        XEvent event;
        while (nextEvent(display_, event, idle_)) {
            if (const auto answer = handle(event)) return *answer;
        }
        return -1;
    }

private:
    // Measures all rows first, because the window is created at its final size. With 21-pixel
    // rows, an entry, a separator and an entry get the tops 4, 25 and 32 and a height of 57.
    void open(const std::vector<MenuItem>& items, int x, int y, int minWidth) {
        Level level;
        level.items = &items;
        const int row = painter_.lineHeight() + kMenuRowExtra;
        int width = 0, top = kMenuPadding;
        for (const MenuItem& item : items) {
            level.tops.push_back(top);
            level.heights.push_back(item.separator ? 7 : row);
            top += level.heights.back();
            if (!item.separator) width = std::max(width, painter_.textWidth(item.label));
        }
        // The extra 40 pixels hold the check mark column on the left and the submenu arrow on the
        // right: text starts at 24 and the arrow at w - 16, which leaves at least 8 pixels between
        // them.
        level.w = std::max(minWidth, width + 2 * kMenuPadding + 40);
        level.h = top + kMenuPadding;
        level.window = makePopup(display_, painter_, x, y, level.w, level.h, kMenuWindowName);
        XSync(display_, False);
        Window child = 0;
        // The position is read back because makePopup may have moved the window. rowAt and the
        // placement of submenus depend on the real one.
        XTranslateCoordinates(display_, level.window, DefaultRootWindow(display_), 0, 0, &level.x,
                              &level.y, &child);
        levels_.push_back(std::move(level));
    }

    void closeLast() {
        XDestroyWindow(display_, levels_.back().window);
        levels_.pop_back();
        // The new last level has no submenu any more; a stale openChild would stop setHover from
        // opening that row again.
        if (!levels_.empty()) levels_.back().openChild = -1;
    }

    void draw(const Level& level) {
        const Window w = level.window;
        painter_.fill(w, 0, 0, level.w, level.h, kFace);
        for (size_t i = 0; i < level.items->size(); ++i) {
            const MenuItem& item = (*level.items)[i];
            const int top = level.tops[i], height = level.heights[i];
            if (item.separator) {
                painter_.fill(w, kMenuPadding, top + 3, level.w - 2 * kMenuPadding, 1, kBorder);
                continue;
            }
            // Hover may rest on a disabled row or separator, so the highlight also asks enabled.
            const bool lit = static_cast<int>(i) == level.hover && enabled(item);
            if (lit) painter_.fill(w, 1, top, level.w - 2, height, kHighlight);
            const unsigned long ink = !enabled(item) ? kDisabled : lit ? kWhite : kText;
            const int baseline = top + (height - painter_.lineHeight()) / 2 + painter_.ascent();
            if (item.checked) painter_.fill(w, kMenuPadding + 4, top + height / 2 - 3, 7, 7, ink);
            painter_.text(w, kMenuPadding + 20, baseline, item.label, ink);
            if (!item.children.empty()) painter_.text(w, level.w - 16, baseline, ">", ink);
        }
    }

    // Closes levels below depth unless they hang from this very row, so moving back onto the row
    // that opened a submenu keeps it. The highlight and the submenu are tested separately: after
    // Left has closed a submenu the row is still hovered, yet it must be able to open again.
    void setHover(size_t depth, int row) {
        while (levels_.size() > depth + 1 && levels_[depth].openChild != row) closeLast();
        Level& level = levels_[depth];
        if (level.hover != row) {
            level.hover = row;
            draw(level);
        }
        if (row >= 0 && level.openChild != row) {
            const MenuItem& item = (*level.items)[static_cast<size_t>(row)];
            if (!item.children.empty()) {
                // Must be set before open, whose push_back can move the levels and leave the
                // reference dangling. The item itself lies in the caller's vector and stays valid.
                level.openChild = row;
                // Subtracting the padding puts the first row of the submenu beside the row that
                // opens it.
                const int x = level.x + level.w + 2, y = level.y + level.tops[row] - kMenuPadding;
                open(item.children, x, y, 0);
            }
        }
    }

    // The level and row under a root position; depth -1 when outside all.
    std::pair<int, int> find(int rootX, int rootY) const {
        // Searches from the deepest level up, because a submenu pushed back by the screen edge can
        // cover its parent and lies on top.
        for (int d = static_cast<int>(levels_.size()) - 1; d >= 0; --d) {
            const int row = levels_[static_cast<size_t>(d)].rowAt(rootX, rootY);
            if (row != -2) return {d, row};
        }
        return {-1, -1};
    }

    // Moves the highlight of the deepest level with wrap-around, skipping entries that cannot be
    // picked. Unlike setHover it opens no submenu. At most n steps are made, so a menu with
    // nothing enabled still ends the loop.
    void moveHover(int step) {
        Level& level = levels_.back();
        const int n = static_cast<int>(level.items->size());
        int row = level.hover;
        for (int k = 0; k < n; ++k) {
            // With no row hovered, Down starts at the first and Up at the last. Adding n keeps the
            // remainder from going negative: from row 0 of 5, Up gives (0 - 1 + 5) % 5 = 4.
            row = row < 0 ? (step > 0 ? 0 : n - 1) : (row + step + n) % n;
            if (enabled((*level.items)[static_cast<size_t>(row)])) break;
        }
        level.hover = row;
        draw(level);
    }

    // Gives an id only for an enabled entry without children. An entry with children opens its
    // submenu instead, and for anything else the empty result leaves the menu open.
    std::optional<int> pick(size_t depth, int row) {
        if (row < 0) return std::nullopt;
        const MenuItem& item = (*levels_[depth].items)[static_cast<size_t>(row)];
        if (!enabled(item)) return std::nullopt;
        if (!item.children.empty()) {
            setHover(depth, row);
            return std::nullopt;
        }
        return item.id;
    }

    // An empty result keeps the session running; any value ends it, with -1 for a dismissal.
    // Pointer events are located by root coordinates, so it does not matter which window they were
    // reported to.
    std::optional<int> handle(XEvent& event) {
        const bool ours = std::any_of(levels_.begin(), levels_.end(), [&](const Level& l) {
            return l.window == event.xany.window;
        });
        switch (event.type) {
            case Expose:
                for (const Level& level : levels_)
                    if (level.window == event.xexpose.window && event.xexpose.count == 0)
                        draw(level);
                if (!ours && other_) other_(event);
                return std::nullopt;
            case MotionNotify: {
                const auto [depth, row] = find(event.xmotion.x_root, event.xmotion.y_root);
                // Outside all levels the hover and the submenus stay as they are, so the pointer
                // may leave the menu and return.
                if (depth >= 0) setHover(static_cast<size_t>(depth), row);
                return std::nullopt;
            }
            case ButtonPress: {
                if (find(event.xbutton.x_root, event.xbutton.y_root).first < 0) return -1;
                return std::nullopt;
            }
            case ButtonRelease: {
                if (event.xbutton.button != Button1) return std::nullopt;
                const auto [depth, row] = find(event.xbutton.x_root, event.xbutton.y_root);
                // A release outside is ignored, unlike a press. The button that opened the menu
                // may come up beside it, and that must not dismiss it; dragging onto an entry and
                // releasing picks it.
                if (depth < 0) return std::nullopt;
                return pick(static_cast<size_t>(depth), row);
            }
            case KeyPress: {
                const KeySym sym = keyOf(event.xkey);
                if (sym == XK_Escape) return -1;
                if (sym == XK_Down) moveHover(1);
                if (sym == XK_Up) moveHover(-1);
                if (sym == XK_Left && levels_.size() > 1) closeLast();
                if (sym == XK_Right || sym == XK_Return || sym == XK_KP_Enter) {
                    // The depth is noted before pick, which may add a level. If one was added, the
                    // first usable row of the new submenu is highlighted for the keyboard.
                    const size_t depth = levels_.size() - 1;
                    const int row = levels_.back().hover;
                    const auto answer = pick(depth, row);
                    // Right only opens submenus: the id of a plain entry is dropped, so the key
                    // cannot trigger it by accident.
                    if (answer && sym != XK_Right) return answer;
                    if (levels_.size() > depth + 1) moveHover(1);
                }
                return std::nullopt;
            }
            default:
                if (!ours && other_) other_(event);
                return std::nullopt;
        }
    }

    Display* display_;
    Painter painter_;
    // Reference to the caller's function, which must outlive the session; runMenu's arguments do.
    const OtherEvent& other_;
    IdleClock idle_;
    std::vector<Level> levels_;
};

// ---- dialog ----

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    // The right and bottom edges are exclusive.
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Splits UTF-8 text into lines no wider than `width` pixels at blanks and at
// line breaks.
std::vector<std::string> wrap(const Painter& painter, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= gives empty text one empty line and keeps the empty line after a final line break.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line, word;
        const std::string paragraph = text.substr(start, end - start);
        size_t pos = 0;
        while (pos <= paragraph.size()) {
            const size_t blank = std::min(paragraph.find(' ', pos), paragraph.size());
            word = paragraph.substr(pos, blank - pos);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && painter.textWidth(candidate) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            pos = blank + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Removes bytes up to and including the first that is not a continuation byte, so "a" followed by
// C3 A9 shrinks to "a" in one call. Empty text stays empty.
void dropLastCharacter(std::string& utf8) {
    while (!utf8.empty()) {
        const auto c = static_cast<unsigned char>(utf8.back());
        utf8.pop_back();
        if ((c & 0xc0) != 0x80) break;
    }
}

}  // namespace

int runMenu(Display* display, const std::vector<MenuItem>& items, int rootX, int rootY,
            int minWidth, const OtherEvent& other, const Idle& idle) {
    if (!display) return -1;
    MenuSession session(display, other, idle);
    return session.run(items, rootX, rootY, minWidth);
}

// Lays the parts out from top to bottom, opens the window at the resulting height and runs its own
// event loop until a button or key decides. *text is written only on confirmation, so a cancelled
// dialog leaves the caller's string alone.
bool runDialog(Display* display, const std::string& title, const std::string& message,
               const std::string& okLabel, const std::string& cancelLabel, std::string* text,
               int centreX, int centreY, const OtherEvent& other, const Idle& idle) {
    if (!display) return false;
    IdleClock idleClock(idle);
    Painter painter(display);
    constexpr int kWidth = 380, kMargin = 14, kButtonHeight = 26, kFieldHeight = 24;
    const int line = painter.lineHeight() + 4;
    const auto titleLines = wrap(painter, title, kWidth - 2 * kMargin);
    // An empty message is caught here because wrap would return one empty line for it and leave a
    // gap.
    const auto messageLines =
        message.empty() ? std::vector<std::string>{} : wrap(painter, message, kWidth - 2 * kMargin);
    // y runs down the layout. With a 13-pixel font, line is 17, so one title line, one message
    // line and a field put the message at 37, the field at 58 and the buttons at 96, for a height
    // of 136.
    int y = kMargin;
    const int titleTop = y;
    y += static_cast<int>(titleLines.size()) * line + 6;
    const int messageTop = y;
    y += static_cast<int>(messageLines.size()) * line;
    Rect field;
    if (text) {
        field = {kMargin, y + 4, kWidth - 2 * kMargin, kFieldHeight};
        y = field.y + field.h + 4;
    }
    // Both buttons share the width of the longer label, with 80 as the minimum.
    const int buttonWidth =
        std::max({80, painter.textWidth(okLabel) + 24, painter.textWidth(cancelLabel) + 24});
    const Rect ok{kWidth - kMargin - buttonWidth, y + 10, buttonWidth, kButtonHeight};
    // Without a cancel label the cancel box is still computed but neither drawn nor clickable.
    // Escape declines all the same.
    const bool hasCancel = !cancelLabel.empty();
    const Rect cancel{ok.x - 10 - buttonWidth, ok.y, buttonWidth, kButtonHeight};
    const int height = ok.y + ok.h + kMargin;

    const Window window = makePopup(display, painter, centreX - kWidth / 2, centreY - height / 2,
                                    kWidth, height, kDialogWindowName);
    grabInput(display, window);
    std::string answer = text ? *text : std::string();

    auto draw = [&] {
        painter.fill(window, 0, 0, kWidth, height, kFace);
        for (size_t i = 0; i < titleLines.size(); ++i)
            painter.text(window, kMargin, titleTop + static_cast<int>(i) * line + painter.ascent(),
                         titleLines[i], kText);
        for (size_t i = 0; i < messageLines.size(); ++i)
            painter.text(window, kMargin,
                         messageTop + static_cast<int>(i) * line + painter.ascent(),
                         messageLines[i], kText);
        if (text) {
            painter.fill(window, field.x, field.y, field.w, field.h, kWhite);
            painter.frame(window, field.x, field.y, field.w, field.h, kBorder);
            // The end of a long answer stays in view, followed by the caret.
            std::string shown = answer;
            // Trims a copy from the front, so the answer keeps its full text. A two-byte character
            // is removed whole, because half of one would show as '?'. The limit is 340 pixels, or
            // 56 characters of 6 pixels.
            while (!shown.empty() && painter.textWidth(shown) > field.w - 12)
                shown.erase(0, 1 + (shown.size() > 1 && (shown[1] & 0xc0) == 0x80));
            const int baseline = field.y + (field.h - painter.lineHeight()) / 2 + painter.ascent();
            painter.text(window, field.x + 4, baseline, shown, kText);
            painter.fill(window, field.x + 5 + painter.textWidth(shown), field.y + 4, 1,
                         field.h - 8, kText);
        }
        auto button = [&](const Rect& r, const std::string& label, bool main) {
            painter.fill(window, r.x, r.y, r.w, r.h, main ? kHighlight : kWhite);
            painter.frame(window, r.x, r.y, r.w, r.h, kBorder);
            const int baseline = r.y + (r.h - painter.lineHeight()) / 2 + painter.ascent();
            painter.text(window, r.x + (r.w - painter.textWidth(label)) / 2, baseline, label,
                         main ? kWhite : kText);
        };
        button(ok, okLabel, true);
        if (hasCancel) button(cancel, cancelLabel, false);
    };

    std::optional<bool> result;
    XEvent event;
    while (!result && nextEvent(display, event, idleClock)) {
        // Events of the editor window go to the caller, so it can redraw while the dialog is open.
        if (event.xany.window != window) {
            if (other) other(event);
            continue;
        }
        switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) draw();
                break;
            case ButtonRelease:
                // Buttons act on release and compare window coordinates, as the boxes do. A
                // release elsewhere on the screen is reported relative to this window and falls
                // outside both boxes.
                if (event.xbutton.button != Button1) break;
                if (ok.contains(event.xbutton.x, event.xbutton.y)) result = true;
                if (hasCancel && cancel.contains(event.xbutton.x, event.xbutton.y)) result = false;
                break;
            case KeyPress: {
                std::string typed;
                const KeySym sym = keyOf(event.xkey, &typed);
                if (sym == XK_Return || sym == XK_KP_Enter) {
                    result = true;
                } else if (sym == XK_Escape) {
                    result = false;
                } else if (text && sym == XK_BackSpace) {
                    dropLastCharacter(answer);
                    // Key changes are drawn directly, as no Expose event follows them.
                    draw();
                } else if (text && !typed.empty() && !(event.xkey.state & ControlMask)) {
                    const auto c = static_cast<unsigned char>(typed[0]);
                    // Keeps out control characters that a key can produce, such as Tab or Delete
                    // (0x7f).
                    if (c >= 0x20 && c != 0x7f) {
                        answer += fromLatin1(typed);
                        draw();
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    releaseInput(display);
    XDestroyWindow(display, window);
    XFlush(display);
    // No result means that the connection failed, which counts as not confirmed.
    const bool confirmed = result.value_or(false);
    if (confirmed && text) *text = answer;
    return confirmed;
}

}  // namespace orvane::gui::x11
