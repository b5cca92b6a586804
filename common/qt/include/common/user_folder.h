#pragma once
// The folder where the windows' open, save and export dialogs start: that of the
// file the user last chose to open, save or export, at first his documents folder
// (his home folder when he has none). 打开示例 starts in the examples' folder, which
// this never takes over: an example opened and then saved goes to the user's folder.

#include <QString>

namespace common {

class UserFolder {
public:
    // The folder now.
    QString path() const;
    // `name` in that folder; the folder itself when `name` is empty.
    QString file(const QString& name) const;
    // The user chose `filePath` in a dialog (to open, save or export).
    void chose(const QString& filePath);

private:
    QString folder_;
};

}  // namespace common
