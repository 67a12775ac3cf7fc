#pragma once
// How the main window shows the open set, apart from the document: shot choosing and
// its marks, the viewer's modes (playing, the white-balance pick, clipping stripes,
// the before/after comparison and its divider, the playhead), the look tiles' choice
// and the sheets that are open. The studio owns one and changes it through its
// commands; the views read it, bind its plain values and redraw on `changed`.
#include <QObject>

#include <optional>
#include <unordered_set>

#include "delivery/ExportScope.h"
#include "platform/core/Url.h"
#include "projects/LUTOption.h"
#include "studio/Publish.h"

namespace kelmo {

class ViewState : public QObject {
    Q_OBJECT

public:
    // The value that changed; announced once for every assignment.
    enum class Property {
        choosing, marked, playing, picking, showClipping, comparing, split, cursor, dragging, showCustom,
        presentExport, scope, lutBrowser, timelineOpen,
    };
    Q_ENUM(Property)

    using QObject::QObject;

    bool choosing() const { return choosing_; }  // shot-choosing mode is on
    const std::unordered_set<Url>& marked() const { return marked_; }  // the shots chosen in it
    bool playing() const { return playing_; }   // the current clip plays in the viewer
    bool picking() const { return picking_; }   // the white-balance pick is armed
    bool showClipping() const { return showClipping_; }
    bool comparing() const { return comparing_; }  // the graded shot beside the one before the grade
    double split() const { return split_; }      // the divider, a fraction of the width
    double cursor() const { return cursor_; }    // the playhead, a fraction of the clip's duration
    bool dragging() const { return dragging_; }  // a drag over the window
    bool showCustom() const { return showCustom_; }  // the look tiles show the user's own looks
    bool presentExport() const { return presentExport_; }  // the export sheet is open
    ExportScope scope() const { return scope_; }  // the scope the export sheet starts with
    const std::optional<LUTRole>& lutBrowser() const { return lutBrowser_; }  // the LUT browser that is open
    bool timelineOpen() const { return timelineOpen_; }

    // Plain setters: they store the value and announce it, nothing more.
    void setChoosing(bool on) { publish(*this, choosing_, on, Property::choosing); }
    void setMarked(std::unordered_set<Url> urls) { publish(*this, marked_, std::move(urls), Property::marked); }
    void setPlaying(bool on) { publish(*this, playing_, on, Property::playing); }
    void setPicking(bool on) { publish(*this, picking_, on, Property::picking); }
    void setShowClipping(bool on) { publish(*this, showClipping_, on, Property::showClipping); }
    void setComparing(bool on) { publish(*this, comparing_, on, Property::comparing); }
    void setSplit(double value) { publish(*this, split_, value, Property::split); }
    void setCursor(double value) { publish(*this, cursor_, value, Property::cursor); }
    void setDragging(bool on) { publish(*this, dragging_, on, Property::dragging); }
    void setShowCustom(bool on) { publish(*this, showCustom_, on, Property::showCustom); }
    void setPresentExport(bool on) { publish(*this, presentExport_, on, Property::presentExport); }
    void setScope(ExportScope scope) { publish(*this, scope_, scope, Property::scope); }
    void setLutBrowser(std::optional<LUTRole> role) { publish(*this, lutBrowser_, role, Property::lutBrowser); }
    void setTimelineOpen(bool on) { publish(*this, timelineOpen_, on, Property::timelineOpen); }

signals:
    void changed(kelmo::ViewState::Property property);

private:
    bool choosing_ = false;
    std::unordered_set<Url> marked_;
    bool playing_ = false, picking_ = false, showClipping_ = false, comparing_ = false;
    double split_ = 0.5, cursor_ = 0;
    bool dragging_ = false, showCustom_ = false, presentExport_ = false;
    ExportScope scope_ = ExportScope::current;
    std::optional<LUTRole> lutBrowser_;
    bool timelineOpen_ = false;
};

}  // namespace kelmo
