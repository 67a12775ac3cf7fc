#pragma once
// The inspector's small buttons: a rounded, bordered button with a symbol and an
// optional title beside or above it (Browse, Auto, the tool row, the picker's
// segments, the menus' buttons), or a plain symbol without a border (the reset and
// remove buttons). An active button draws its symbol and title in the accent colour;
// a checked one (a chosen segment) is filled a little lighter.
#include <QAbstractButton>

class QMenu;

namespace kelmo {

class PanelButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Shape { bordered, plain };
    enum class Arrangement { beside, above };

    explicit PanelButton(const QString& title, const QString& symbol = {}, QWidget* parent = nullptr);

    void setShape(Shape shape);
    void setArrangement(Arrangement arrangement);
    void setSymbolSize(int side);
    void setActive(bool on);
    bool active() const { return active_; }
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    // A button that opens a menu under itself when clicked.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }
    // Extra room around the label, for the frames the panel asks for.
    void setPadding(int horizontal, int vertical);
    void setMinimumHeightHint(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QString symbol_;
    Shape shape_ = Shape::bordered;
    Arrangement arrangement_ = Arrangement::beside;
    int symbolSide_ = 14, horizontal_ = 8, vertical_ = 4, minimumHeight_ = 0;
    bool active_ = false;
    QMenu* menu_ = nullptr;
};

}  // namespace kelmo
