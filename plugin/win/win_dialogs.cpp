/*
 * Runs two modal services, a popup menu and a one-line text prompt, each returning only when the
 * user is done. Menu ids travel as native commands shifted by one and are shifted back on return.
 * The prompt's strings become UTF-16 and go into a dialog template built in memory. The dialog
 * procedure shares one record with runTextDialog: it fills the field from it and writes the text
 * back only on OK.
 */
#include "plugin/win/win_dialogs.h"

#include <algorithm>

#include "plugin/win/wide_text.h"

namespace orvane::plugin {
namespace {

constexpr int kFieldId = 100;
constexpr int kFieldCapacity = 512;  // UTF-16 units with the terminating zero
constexpr int kMaxTextUnits = kFieldCapacity - 1;

// The prompt's strings, UTF-16; the dialog writes the text back.
struct TextDialogRecord {
    std::wstring title, message, okLabel, cancelLabel, text;
};

class DialogTemplate {
public:
    void word(std::uint16_t value) { words_.push_back(value); }
    void dword(std::uint32_t value) {
        word(static_cast<std::uint16_t>(value & 0xFFFF));
        word(static_cast<std::uint16_t>(value >> 16));
    }
    // An empty string is a single zero word, which is how the field gets no label.
    void text(const std::wstring& value) {
        for (wchar_t c : value) word(static_cast<std::uint16_t>(c));
        word(0);
    }
    // Each item must start on a 4-byte boundary: after 33 words (66 bytes) one zero word is added.
    void align() {
        while ((words_.size() * 2) % 4 != 0) word(0);
    }
    void item(std::uint16_t atom, std::uint32_t style, short x, short y, short cx, short cy,
              std::uint32_t id, const std::wstring& label) {
        align();
        dword(0);  // helpID
        dword(0);  // exStyle
        dword(WS_CHILD | WS_VISIBLE | style);
        for (short v : {x, y, cx, cy}) word(static_cast<std::uint16_t>(v));
        dword(id);
        // Says that a class atom follows instead of a class name.
        word(0xFFFF);
        word(atom);
        text(label);
        word(0);  // no creation data
    }
    std::vector<std::uint16_t> take() { return std::move(words_); }

private:
    std::vector<std::uint16_t> words_;
};

INT_PTR CALLBACK textDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            // Kept for the later WM_COMMAND. The record lives on runTextDialog's stack, which
            // outlasts the modal dialog.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const auto* record = reinterpret_cast<TextDialogRecord*>(lParam);
            HWND field = GetDlgItem(dialog, kFieldId);
            // The user types or pastes no more than is kept. A longer text given
            // to the prompt is still shown whole; OK keeps its start.
            SendMessageW(field, EM_LIMITTEXT, kMaxTextUnits, 0);
            SetWindowTextW(field, record->text.c_str());
            // Selects the whole text, so typing replaces it.
            SendMessageW(field, EM_SETSEL, 0, -1);
            SetFocus(field);
            // FALSE keeps the focus set above; TRUE would let the dialog manager set it.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                auto* record =
                    reinterpret_cast<TextDialogRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
                wchar_t buffer[kFieldCapacity] = {};
                const UINT units = GetDlgItemTextW(dialog, kFieldId, buffer, kFieldCapacity);
                // Of 600 units, 511 are copied; if the last is the first half of a surrogate pair,
                // 510 remain.
                record->text.assign(buffer, std::min<UINT>(units, kMaxTextUnits));
                // A character cut in half at the limit is dropped whole.
                if (!record->text.empty() && IS_HIGH_SURROGATE(record->text.back()))
                    record->text.pop_back();
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            // Escape and the caption's close box arrive here too; the record stays as it was.
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

HMENU buildMenu(const std::vector<gui::PlatformView::MenuItem>& items) {
    HMENU menu = CreatePopupMenu();
    for (const auto& item : items) {
        if (item.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING | (item.checked ? MF_CHECKED : 0);
        UINT_PTR command = 0;
        // Children are tested first, so an entry with a submenu stays enabled even if its id is
        // negative.
        if (!item.children.empty()) {
            flags |= MF_POPUP;
            // The parent menu owns the submenu once it is appended, so destroying the root frees
            // the whole tree.
            command = reinterpret_cast<UINT_PTR>(buildMenu(item.children));
        } else if (item.id < 0) {
            flags |= MF_GRAYED;
        } else {
            // TrackPopupMenu returns 0 when nothing is picked, so id 0 has to become command 1.
            command = static_cast<UINT_PTR>(item.id) + 1;
        }
        AppendMenuW(menu, flags, command, toWide(item.label).c_str());
    }
    return menu;
}

int runPopupMenu(const std::vector<gui::PlatformView::MenuItem>& items, HWND owner, int x, int y) {
    HMENU menu = buildMenu(items);
    // TPM_RETURNCMD hands the pick back as the result instead of sending the owner a WM_COMMAND.
    const int command = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr));
    DestroyMenu(menu);
    return command <= 0 ? -1 : command - 1;
}

std::vector<std::uint16_t> textDialogTemplate(const std::wstring& title,
                                              const std::wstring& message,
                                              const std::wstring& okLabel,
                                              const std::wstring& cancelLabel) {
    DialogTemplate t;
    t.word(1);       // dlgVer
    t.word(0xFFFF);  // signature
    t.dword(0);      // helpID
    t.dword(0);      // exStyle
    // DS_SETFONT is what makes the size, weight, style and typeface words below part of the
    // header; the two must change together.
    t.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT);
    // Must equal the number of item() calls below.
    t.word(4);  // items
    for (short v : {0, 0, 240, 78}) t.word(static_cast<std::uint16_t>(v));
    t.word(0);  // no menu
    t.word(0);  // the default class
    t.text(title);
    t.word(9);    // point size
    t.word(400);  // weight
    t.word(0);    // italic, character set
    t.text(L"Segoe UI");
    t.item(0x0082, 0, 8, 8, 224, 20, 0xFFFFFFFF, message);
    t.item(0x0081, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 30, 224, 14, kFieldId, L"");
    t.item(0x0080, WS_TABSTOP | BS_DEFPUSHBUTTON, 128, 56, 50, 14, IDOK, okLabel);
    t.item(0x0080, WS_TABSTOP | BS_PUSHBUTTON, 182, 56, 50, 14, IDCANCEL, cancelLabel);
    return t.take();
}

bool runTextDialog(HWND window, HINSTANCE instance, const std::string& title,
                   const std::string& message, const std::string& okLabel,
                   const std::string& cancelLabel, std::string& text) {
    TextDialogRecord record{toWide(title), toWide(message), toWide(okLabel), toWide(cancelLabel),
                            toWide(text)};
    const std::vector<std::uint16_t> words =
        textDialogTemplate(record.title, record.message, record.okLabel, record.cancelLabel);
    // A modal dialog disables its owner, and disabling the root blocks input to its child windows
    // too.
    HWND owner = window ? GetAncestor(window, GA_ROOT) : nullptr;
    const INT_PTR answer =
        DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner,
                                &textDialogProc, reinterpret_cast<LPARAM>(&record));
    // A dialog that could not be created also ends here, with `text` unchanged.
    if (answer != IDOK) return false;
    text = toUtf8(record.text);
    return true;
}

}  // namespace orvane::plugin
