#pragma once
// The custom canvas size popup: width and height fields, the size rule, Cancel
// (Escape) and Apply (Return), Apply enabled only for a valid size.

#include <cstdint>
#include <functional>

#include "ui/Popover.h"
#include "timeline/strip/InspectorCanvas.h"

class QLineEdit;
class QPushButton;

namespace kelmo {

class CanvasDimensions : public Popover {
    Q_OBJECT

public:
    using Commit = std::function<void(std::int64_t width, std::int64_t height)>;

    CanvasDimensions(CanvasSize size, Commit commit, QWidget* parent = nullptr);

    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    void apply();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    Commit commit_;
    QLineEdit *width_, *height_;
    QPushButton *apply_, *cancel_;
};

}  // namespace kelmo
