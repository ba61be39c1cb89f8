// The native dialogs on GTK: GtkFileChooserNative for open and save (the
// desktop's own chooser through its portal where there is one), and a
// GtkMessageDialog for questions, each modal to the studio's window.
#pragma once

#include "studio/src/main/facilities/dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace orvane_studio {

class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}

    void open(const OpenDialog& dialog, Done done) override;
    void save(const SaveDialog& dialog, Done done) override;
    void ask(const QuestionDialog& dialog, Done done) override;

private:
    GtkWindow* parent_;
};

}  // namespace orvane_studio
