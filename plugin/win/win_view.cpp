/*
 * Puts a Gui into a Win32 child window and feeds it time and mouse input. Window messages enter
 * through a free window procedure, which finds the view in the window's user data and hands them
 * to its message switch. That switch converts mouse positions to design units, calls the Gui, and
 * then mostly runs a frame step that ticks the Gui, renders if needed and invalidates the window.
 * Painting is separate: WM_PAINT only copies the last rendered pixels, so the pixel pointer and
 * the size it was rendered at must change together. An open left-button gesture is tracked beside
 * the mouse capture, so that each press gets one release.
 */
#include "plugin/win/win_view.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "plugin/win/wide_text.h"
#include "plugin/win/win_dialogs.h"

namespace orvane::gui {
namespace {

constexpr UINT_PTR kFrameTimer = 1;

// Looks up the module that contains this function's own address, which inside a plugin is the DLL
// and not the host's executable. The reference count is left unchanged, so the handle must not be
// freed.
HINSTANCE moduleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&moduleHandle)), &module);
    return module;
}

// GetKeyState sets the high bit while a key is down, hence the 0x8000 mask; the low bit is only
// the toggle state. Control is what the Gui receives as `command`.
Modifiers modifiers() {
    Modifiers mods;
    mods.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    mods.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    mods.command = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    return mods;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// One class per process and loaded copy of the shell: the name carries an
// address of this copy's code, so two shells in one host keep their own
// window procedures.
const wchar_t* viewClass() {
    // The static initialiser registers the class on the first call only. The string lives as long
    // as the module, so the returned pointer stays valid for later windows.
    static const std::wstring name = [] {
        wchar_t text[64];
        std::swprintf(text, 64, L"OrvaneView_%p", reinterpret_cast<const void*>(&viewClass));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &windowProc;
        wc.hInstance = moduleHandle();
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = text;
        RegisterClassExW(&wc);
        return std::wstring(text);
    }();
    return name.c_str();
}

class WinView final : public PlatformView {
public:
    explicit WinView(Gui& gui) : gui_(gui), lastFrame_(std::chrono::steady_clock::now()) {}
    ~WinView() override { detach(); }

    bool attach(void* parent) override {
        // A null parent gives false. A second attach keeps the existing window, even under a
        // different parent, and gives true.
        if (!parent || hwnd_) return parent && hwnd_;
        hwnd_ = CreateWindowExW(0, viewClass(), L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                std::max(requestedWidth_, 1), std::max(requestedHeight_, 1),
                                static_cast<HWND>(parent), nullptr, moduleHandle(), nullptr);
        if (!hwnd_) return false;
        // Messages sent while CreateWindowExW runs find no view in the user data and get default
        // handling. From here on they reach handleMessage, so hwnd_ must already be set.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(hwnd_, kFrameTimer, 16, nullptr);
        frame(true);
        return true;
    }

    void detach() override {
        if (!hwnd_) return;
        KillTimer(hwnd_, kFrameTimer);
        // Unhooks the view before the window is destroyed: the messages DestroyWindow sends then
        // go to DefWindowProcW and cannot re-enter a view that is being torn down.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        HWND window = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(window);
        // The loss of capture during destruction no longer reaches the view, so an open press has
        // to be closed by hand.
        endGesture();
    }

    void setSize(int width, int height) override {
        // Kept even without a window, because attach creates the window at this size.
        requestedWidth_ = width;
        requestedHeight_ = height;
        if (hwnd_) {
            SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
                         SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
        }
        frame(true);
    }

    void setVisible(bool visible) override {
        if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
    }

    // Renders at once instead of only marking the window dirty; the copy to the screen still waits
    // for WM_PAINT.
    void invalidate() override { frame(true); }

    int popupMenu(const std::vector<MenuItem>& items, float x, float y, float, float h) override {
        if (!hwnd_) return -1;
        RECT client{};
        GetClientRect(hwnd_, &client);
        // Places the menu at the box's lower left corner. With a 400 x 300 design in an 800 x 600
        // client, x 50, y 10 and h 20 give 800 * 50/400 = 100 and 600 * 30/300 = 60.
        POINT at{
            static_cast<LONG>(static_cast<float>(client.right) * (x / gui_.designWidth())),
            static_cast<LONG>(static_cast<float>(client.bottom) * ((y + h) / gui_.designHeight()))};
        ClientToScreen(hwnd_, &at);
        const int picked = plugin::runPopupMenu(items, hwnd_, at.x, at.y);
        frame(true);
        return picked;
    }

    bool askText(const std::string& title, const std::string& message, const std::string& okLabel,
                 const std::string& cancelLabel, std::string& text) override {
        const bool confirmed = plugin::runTextDialog(hwnd_, moduleHandle(), title, message, okLabel,
                                                     cancelLabel, text);
        frame(true);
        return confirmed;
    }

    // The unnamed parameter is the confirm label, which goes unused because a message box supplies
    // its own button texts. With an empty cancel label there is only OK, and dismissing the box
    // with Escape also counts as IDOK.
    bool confirm(const std::string& title, const std::string& message, const std::string&,
                 const std::string& cancelLabel) override {
        HWND owner = hwnd_ ? GetAncestor(hwnd_, GA_ROOT) : nullptr;
        const UINT buttons = cancelLabel.empty() ? MB_OK : MB_OKCANCEL;
        const int answer = MessageBoxW(owner, plugin::toWide(message).c_str(),
                                       plugin::toWide(title).c_str(), MB_ICONQUESTION | buttons);
        frame(true);
        return answer == IDOK;
    }

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Ticks the Gui even without a window, then renders only if the tick reported a change, the
    // caller forces it or the client size differs from the last render.
    void frame(bool force) {
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(now - lastFrame_).count();
        lastFrame_ = now;
        // Caps the time step: after a two-second stall, such as an open modal dialog, the Gui
        // advances by 0.1 s and does not jump.
        const bool changed = gui_.tick(std::min(dt, 0.1));
        if (!hwnd_) return;
        RECT client{};
        GetClientRect(hwnd_, &client);
        const int width = std::max<int>(client.right, 1);
        const int height = std::max<int>(client.bottom, 1);
        if (!changed && !force && width == lastWidth_ && height == lastHeight_) return;
        lastWidth_ = width;
        lastHeight_ = height;
        pixels_ = gui_.render(width, height);
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // A client position (packed as in mouse messages) in design units.
    void toDesign(LPARAM lParam, float& x, float& y) const {
        // The casts to short keep the sign. During a drag, 50 pixels left of the window arrives as
        // 65486 and must become -50, which is -25 design units at twice the design size.
        const int cx = static_cast<short>(LOWORD(lParam));
        const int cy = static_cast<short>(HIWORD(lParam));
        RECT client{};
        GetClientRect(hwnd_, &client);
        x = gui_.designWidth() *
            (static_cast<float>(cx) / static_cast<float>(std::max<LONG>(client.right, 1)));
        y = gui_.designHeight() *
            (static_cast<float>(cy) / static_cast<float>(std::max<LONG>(client.bottom, 1)));
    }

    // A press whose release the view will not see (the capture went to another
    // window, or the window went away) ends at the last known position, so the
    // Gui never keeps a gesture open.
    void endGesture() {
        if (!pressed_) return;
        // Cleared before the call, so a nested capture message cannot send a second release.
        pressed_ = false;
        gui_.mouseUp(lastX_, lastY_, modifiers());
    }

    // A GUI that cannot draw must not look alive: its message, in the system's font, over a dark
    // client area.
    void paintText(HDC dc, const std::string& text) {
        fillClient(hwnd_, dc, RGB(0x20, 0x20, 0x24));
        RECT client{};
        GetClientRect(hwnd_, &client);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0xff, 0x6b, 0x6b));
        const std::wstring wide = plugin::toWide(text);
        InflateRect(&client, -16, -16);
        DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &client,
                  DT_CENTER | DT_WORDBREAK);
    }

    void paint() {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(hwnd_, &ps);
        const std::string undrawable = gui_.undrawableText();
        if (!undrawable.empty()) {
            paintText(dc, undrawable);
        } else if (pixels_ && lastWidth_ > 0 && lastHeight_ > 0) {
            paintFrame(dc, pixels_, lastWidth_, lastHeight_);
        }
        EndPaint(hwnd_, &ps);
    }

    LPCWSTR cursorName() const {
        switch (cursor_) {
            case 1:
                return reinterpret_cast<LPCWSTR>(IDC_HAND);
            case 2:
                return reinterpret_cast<LPCWSTR>(IDC_SIZENS);
            case 3:
                return reinterpret_cast<LPCWSTR>(IDC_SIZEWE);
            case 4:
                return reinterpret_cast<LPCWSTR>(IDC_CROSS);
            default:
                return reinterpret_cast<LPCWSTR>(IDC_ARROW);
        }
    }

    Gui& gui_;
    HWND hwnd_ = nullptr;
    int requestedWidth_ = 0, requestedHeight_ = 0;
    // The size pixels_ was rendered at, which paint uses as the row length. It can differ from the
    // current client size until the next frame.
    int lastWidth_ = 0, lastHeight_ = 0;
    int cursor_ = 0;
    const std::uint32_t* pixels_ = nullptr;
    std::chrono::steady_clock::time_point lastFrame_;
    bool pressed_ = false;  // a left-button gesture is open
    float lastX_ = 0, lastY_ = 0;
};

LRESULT WinView::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    float x = 0, y = 0;
    switch (message) {
        case WM_SIZE:
            frame(true);
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            // Claims the background is erased, so no fill flashes between frames.
            return 1;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, cursorName()));
                return TRUE;
            }
            return DefWindowProcW(hwnd_, message, wParam, lParam);
        case WM_TIMER:
            if (wParam == kFrameTimer) frame(false);
            return 0;
        case WM_MOUSEMOVE:
            toDesign(lParam, x, y);
            // Without the capture a move counts as hovering, even if a press is still marked open.
            if (pressed_ && GetCapture() == hwnd_) {
                lastX_ = x;
                lastY_ = y;
                gui_.mouseDrag(x, y, modifiers());
            } else {
                gui_.mouseMove(x, y);
            }
            cursor_ = gui_.cursorAt(x, y);
            frame(false);
            return 0;
        case WM_LBUTTONDOWN:
        // With CS_DBLCLKS the second press of a double click arrives as this message in place of
        // WM_LBUTTONDOWN, so it must open a gesture too.
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd_);
            toDesign(lParam, x, y);
            endGesture();  // a press without its release: close it first
            pressed_ = true;
            lastX_ = x;
            lastY_ = y;
            SetCapture(hwnd_);
            gui_.mouseDown(x, y, modifiers(), message == WM_LBUTTONDBLCLK ? 2 : 1);
            cursor_ = gui_.cursorAt(x, y);
            frame(false);
            return 0;
        case WM_LBUTTONUP:
            toDesign(lParam, x, y);
            lastX_ = x;
            lastY_ = y;
            if (pressed_) {
                pressed_ = false;  // before the release: WM_CAPTURECHANGED must not end it twice
                if (GetCapture() == hwnd_) ReleaseCapture();
                gui_.mouseUp(x, y, modifiers());
            }
            cursor_ = gui_.cursorAt(x, y);
            return 0;
        case WM_CAPTURECHANGED:
            // Also arrives from the view's own ReleaseCapture; pressed_ is already false then, so
            // nothing ends twice.
            endGesture();
            frame(false);
            return 0;
        case WM_MOUSEWHEEL: {
            // Wheel messages carry screen coordinates, unlike the other mouse messages here, and
            // these can be negative on a monitor left of or above the primary one.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(hwnd_, &at);
            toDesign(MAKELPARAM(at.x, at.y), x, y);
            // One notch is 120, so -120 becomes -1; finer wheels give fractions, such as 30 for
            // 0.25.
            const float delta = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
            if (delta != 0) gui_.mouseWheel(x, y, delta, modifiers());
            frame(false);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<WinView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!view) return DefWindowProcW(hwnd, message, wParam, lParam);
    return view->handleMessage(message, wParam, lParam);
}

}  // namespace

std::unique_ptr<PlatformView> makeWinView(Gui& gui) { return std::make_unique<WinView>(gui); }

void fillClient(HWND window, HDC dc, COLORREF colour) {
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &client, brush);
    // GDI objects are not freed automatically while the process runs, so each fill must delete its
    // brush.
    DeleteObject(brush);
}

bool paintFrame(HDC dc, const std::uint32_t* pixels, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;  // each word read as blue, green, red; alpha ignored
    // Source and target sizes are equal, so nothing is scaled. The result is the number of rows
    // copied, and 0 means failure.
    return StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, &info,
                         DIB_RGB_COLORS, SRCCOPY) > 0;
}

}  // namespace orvane::gui
