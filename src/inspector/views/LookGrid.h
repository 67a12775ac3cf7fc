#pragma once
// The look tiles: three columns of swatches with the look's name under each, the
// current look ringed in the accent colour. One widget paints every tile from the
// studio's rendered pictures, and only the tiles inside the area being painted, so a
// list of 64 looks costs nothing while scrolled away. A click chooses the look.
#include <QWidget>

#include <string>
#include <vector>

namespace kelmo {

class Studio;

class LookGrid : public QWidget {
    Q_OBJECT

public:
    explicit LookGrid(Studio& studio, QWidget* parent = nullptr);

    // The names shown and the one selected; repaints only when they changed.
    void setLooks(std::vector<std::string> names, std::string selected);
    const std::vector<std::string>& looks() const { return names_; }
    const std::string& selected() const { return selected_; }
    // The tile of the name at `index`, in the grid's coordinates.
    QRect tileRect(std::size_t index) const;
    // Chooses the look of the tile at `index` for the current shot.
    void choose(std::size_t index);
    // How many tiles the last paint drew.
    std::size_t paintedTiles() const { return painted_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int columnWidth(int width) const;
    int indexAt(const QPoint& point) const;

    Studio& studio_;
    std::vector<std::string> names_;
    std::string selected_;
    std::size_t painted_ = 0;
};

}  // namespace kelmo
