#pragma once

// The questions and messages of kest4-edit's window, as an interface: the
// real ones are message boxes and Qt's file dialog; tests answer for them.

#include <QString>

#include <memory>

class QWidget;

namespace kest4 {

// How the window asks and tells the teacher things; tests answer for them.
class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;
    enum class Answer {
        Save,
        Discard,
        Cancel,
        Overwrite,
        Reload,
        SaveAsUtf8,
        SaveToName,
        SaveAs,
        Recover
    };
    // Unsaved changes: Save, Discard or Cancel.
    virtual Answer unsavedChanges(QWidget *parent, const QString &name) = 0;
    // The file changed on disk since it was opened: Overwrite, Reload or
    // Cancel. `gone`: it is no longer there (deleted or moved away), so
    // there is nothing to reload: Overwrite (save it again) or Cancel.
    virtual Answer changedOnDisk(QWidget *parent, const QString &name, bool gone) = 0;
    // The name now leads to another file than the one opened: `link`, it is
    // a symbolic link to `leadsTo` (empty: to nothing); else another program
    // put another file there. SaveToName (the text here goes to the name
    // itself, replacing what is there, never written through the link),
    // Reload (another file only), SaveAs or Cancel.
    virtual Answer nameReplaced(QWidget *parent, const QString &name, const QString &leadsTo,
                                bool link) = 0;
    // Unsaved text of the set was kept when the editor was last made to
    // end: Recover (open the set with it), Discard (open the set as it is
    // on disk) or Cancel (neither).
    virtual Answer recoveryFound(QWidget *parent, const QString &name) = 0;
    // Characters the file's encoding cannot hold: SaveAsUtf8 or Cancel.
    virtual Answer cannotEncode(QWidget *parent, const QString &what) = 0;
    virtual void error(QWidget *parent, const QString &text) = 0;
    // A file to open or to save as; empty when none is chosen.
    virtual QString openFileName(QWidget *parent) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &suggested) = 0;
};

// The real ones: message boxes and Qt's own file dialog, keeping no state.
std::unique_ptr<EditorDialogs> realDialogs();

} // namespace kest4
