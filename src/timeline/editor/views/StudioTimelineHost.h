#pragma once
// The studio as the timeline editor sees it: the document, the marked shots, the
// look library and the project file, the one road back (Studio::updateTimeline), the
// file grants, and the export folder asked for with the application's panels.
#include <QPointer>
#include <QWidget>

#include "timeline/editor/TimelineEditorPorts.h"

namespace kelmo {

class Studio;

class StudioTimelineHost final : public TimelineHost {
public:
    // `panels` parents the folder panel and its alerts.
    StudioTimelineHost(Studio& studio, QWidget* panels);

    const Session& album() const override;
    bool choosing() const override;
    std::vector<Url> marked() const override;
    SharedCubeLibrary library() const override;
    bool isMissingLUT(const Frame& frame) const override;
    std::string projectTitle() const override;
    std::optional<Url> projectURL() const override;
    void updateTimeline(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                        const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas,
                        double master) override;
    void rememberFileAccess(const std::vector<Url>& urls, bool writable) override;
    std::optional<Url> exportFolder(const ExportDestination& destination, bool elsewhere) override;

private:
    Studio& studio_;
    QPointer<QWidget> panels_;
};

}  // namespace kelmo
