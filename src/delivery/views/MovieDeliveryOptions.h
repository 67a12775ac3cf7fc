#pragma once
// The clip options of the export sheets: "Video format" with the chosen format's
// subtitle, the segmented format picker and the video long edge. In the compact form
// (the timeline's export sheet) the subtitle sits on a line of its own and the
// picker may shrink.
#include <QWidget>

#include "delivery/ExportRequest.h"

class QLabel;

namespace kelmo {

class Segmented;
class SizePicker;

class MovieDeliveryOptions : public QWidget {
    Q_OBJECT

public:
    explicit MovieDeliveryOptions(bool compact, QWidget* parent = nullptr);

    void setSettings(const MovieDeliverySettings& settings);
    const MovieDeliverySettings& settings() const { return settings_; }
    Segmented* formatPicker() const { return formats_; }
    SizePicker* sizePicker() const { return size_; }
    QLabel* subtitle() const { return subtitle_; }

signals:
    void settingsChanged(const kelmo::MovieDeliverySettings& settings);

private:
    MovieDeliverySettings settings_;
    Segmented* formats_;
    QLabel* subtitle_;
    SizePicker* size_;
};

}  // namespace kelmo
