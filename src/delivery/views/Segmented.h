#pragma once
// A segmented picker: a row of joined, exclusive buttons, one per option, in the
// views' one segment style.
#include <QWidget>

#include <vector>

class QButtonGroup;
class QHBoxLayout;

namespace kelmo {

class Segmented : public QWidget {
    Q_OBJECT

public:
    explicit Segmented(QWidget* parent = nullptr);
    // Replaces the options; nothing is checked until setCurrent.
    void setOptions(const QStringList& labels);
    void setCurrent(int index);
    int current() const;
    int count() const { return int(buttons_.size()); }
    QStringList labels() const;

signals:
    // The user picked the option at `index`.
    void picked(int index);

private:
    QButtonGroup* group_;
    QHBoxLayout* row_;
    std::vector<QWidget*> buttons_;
};

}  // namespace kelmo
