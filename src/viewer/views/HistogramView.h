#pragma once
// The small luminance histogram of the tool row: 100 × 21, a filled outline through
// the 96 bins of the studio's exposure analysis, white from 35 % at the left to 95 %
// at the right.
#include <QPainterPath>
#include <QWidget>

#include <array>

#include "engine/meter/ExposureAnalysis.h"

namespace kelmo {

// The outline for a canvas of `size`: from the bottom left through one point per bin,
// evenly spread over the width, to the bottom right, closed.
QPainterPath histogramPath(const std::array<double, ExposureAnalysis::kBins>& values, QSizeF size);

class HistogramView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 100, kHeight = 21;
    explicit HistogramView(QWidget* parent = nullptr);
    void setValues(const std::array<double, ExposureAnalysis::kBins>& values);
    const std::array<double, ExposureAnalysis::kBins>& values() const { return values_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<double, ExposureAnalysis::kBins> values_{};
};

}  // namespace kelmo
