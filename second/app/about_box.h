#pragma once
// The About box: program icon, name and version, one line on what the program does,
// and "确定", the default button, which closes it.

#include <QDialog>

namespace second::app {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace second::app
