/*
 * Plays the source side of an XDND drag over its own X connection. xdnd_drop offers a URI list to
 * the target window, waits for its verdict, then drops or leaves, and records in XdndOutcome how
 * far the exchange got. While it waits, serve_until feeds incoming events to a handler that notes
 * the target's answers and serves its requests for the data. The call blocks meanwhile, so the
 * target's event loop has to run in another thread or process.
 */
#include "studio/src/main/tests/xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <functional>

namespace orvane_studio::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Atoms {
    Atom aware, selection, enter, position, status, drop, leave, finished, copy, uri_list;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)),
          uri_list(XInternAtom(d, "text/uri-list", False)) {}
};

// The XDND version `window` announces, 0 when it takes no drops.
long aware_version(Display* d, Window window, Atom aware) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    // A missing property still returns Success, but with type None and no items, so the version
    // stays 0.
    if (XGetWindowProperty(d, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_ATOM && format == 32 && count == 1)
        version = static_cast<long>(*reinterpret_cast<Atom*>(data));
    if (data) XFree(data);
    return version;
}

// The server's time now, read from a property change on `window`.
Time server_time(Display* d, Window window) {
    // The mask must be selected before the property changes, or no event would come and
    // XWindowEvent would wait forever.
    XSelectInput(d, window, PropertyChangeMask);
    const Atom stamp = XInternAtom(d, "ORVANE_TIMESTAMP", False);
    // Writing zero bytes is enough: the server still reports the change, stamped with its time.
    XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(d, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

void send(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    // With an empty mask the event goes to the client that created `to`, whatever events it has
    // selected.
    XSendEvent(d, to, False, NoEventMask, &event);
    XFlush(d);
}

// Handles the source's events until `done` holds or `end` passes.
bool serve_until(Display* d, Clock::time_point end, const std::function<void(XEvent&)>& handle,
                 const std::function<bool()>& done) {
    while (!done()) {
        // The queue is emptied before polling, because events Xlib has already read no longer make
        // the socket readable. Answers already queued therefore count even when `end` has passed,
        // and events after the one that satisfies `done` stay queued.
        while (XPending(d) > 0 && !done()) {
            XEvent event;
            XNextEvent(d, &event);
            handle(event);
        }
        if (done()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        // The result of poll can be ignored, as the loop checks the queue and the deadline again
        // after at most 50 ms.
        poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 50)));
    }
    return true;
}

}  // namespace

XdndOutcome xdnd_drop(unsigned long target, int x, int y, const std::string& uri_list,
                      std::chrono::milliseconds limit, bool drop) {
    XdndOutcome out;
    const auto end = Clock::now() + limit;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        out.error = "cannot open the display";
        return out;
    }
    const Atoms atoms(d);
    // Both sides speak the lower version: a target announcing 4 gets 4, one announcing 6 gets 5.
    // An unaware window yields 0 and is turned away below.
    const long version = std::min(aware_version(d, target, atoms.aware), 5L);
    if (version < 3) {
        out.error = "the target window takes no XDND drops";
        XCloseDisplay(d);
        return out;
    }
    const Window root = DefaultRootWindow(d);
    // Never mapped; it exists to own the selection and to receive the target's messages.
    const Window source = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Time time = server_time(d, source);
    // Ownership comes before the enter message, since the target may request the data while still
    // deciding.
    XSetSelectionOwner(d, atoms.selection, source, time);
    int root_x = 0, root_y = 0;
    Window child = None;
    XTranslateCoordinates(d, static_cast<Window>(target), root, x, y, &root_x, &root_y, &child);
    // The x goes in the high 16 bits and y in the low: (300, 200) gives 300 * 65536 + 200 =
    // 19661000. The mask keeps a negative y from spilling into x.
    const long where = (static_cast<long>(root_x) << 16) | (root_y & 0xffff);

    // The target's answers and its request for the data.
    const auto handle = [&](XEvent& event) {
        if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
            out.status_seen = true;
            out.accepted = (event.xclient.data.l[1] & 1) != 0;
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            out.finished = true;
            // Before version 5 the finished message has no success bit, so its arrival alone
            // counts as success.
            out.finished_ok = version < 5 || (event.xclient.data.l[1] & 1) != 0;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = d;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None means refusal; it stays for any other selection or type, so that the requestor
            // gets an answer in each case.
            reply.xselection.property = None;
            if (request.selection == atoms.selection && request.target == atoms.uri_list) {
                // Old requestors may leave the property out; the convention is then to use the
                // target atom as its name.
                const Atom property = request.property != None ? request.property : request.target;
                // The data must be in place before the notify below, which tells the requestor to
                // read it. The list goes in one piece, so it has to fit in a single X request.
                XChangeProperty(d, request.requestor, property, atoms.uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri_list.data()),
                                static_cast<int>(uri_list.size()));
                reply.xselection.property = property;
                out.data_sent = true;
            }
            XSendEvent(d, request.requestor, False, NoEventMask, &reply);
            XFlush(d);
        }
    };

    // Enter, then move over the point until the target answers whether it
    // takes the drag (it may first ask for the data to decide).
    send(d, target, atoms.enter, static_cast<long>(source), version << 24,
         static_cast<long>(atoms.uri_list), 0, 0);
    // The position is repeated while no status comes, at most 20 times for up to 250 ms each, so
    // this phase lasts about 5 seconds even under a longer `limit`.
    for (int tries = 0; tries < 20 && !out.status_seen && Clock::now() < end; ++tries) {
        send(d, target, atoms.position, static_cast<long>(source), 0, where,
             static_cast<long>(time), static_cast<long>(atoms.copy));
        serve_until(d, std::min(end, Clock::now() + std::chrono::milliseconds(250)), handle,
                    [&] { return out.status_seen; });
    }
    // Also taken when no status came, as `accepted` is then not set by the handler. A plain
    // refusal sets no error; `accepted` alone shows it.
    if (!out.accepted || !drop) {
        send(d, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
        if (!out.status_seen) out.error = "the target never answered the drag";
    } else {
        send(d, target, atoms.drop, static_cast<long>(source), 0, static_cast<long>(time), 0, 0);
        // The target fetches the data during this wait, through the handler's SelectionRequest
        // branch, and then reports that it has finished.
        if (!serve_until(d, end, handle, [&] { return out.finished; }))
            out.error = "the target never finished the drop";
    }
    // The source window has to last until here, because the target addresses its status and
    // finished messages to it.
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    return out;
}

}  // namespace orvane_studio::testing
