/*
 * Presents the painted strip, which has no widgets for its ruler, cells and trim handles, to
 * assistive technology as a tree of elements. The factory makes one interface for the content
 * widget and one for each sound row. The content's interface derives its list of children from the
 * current layout and selection at every question, and makes an element for a slot when it is first
 * asked for. Elements store just a kind and an index and read the rest from the content, so they
 * follow a new draft without being told.
 */
#include "timeline/strip/views/TimelineStripAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>
#include <optional>

#include "timeline/strip/views/TimelineSoundRow.h"
#include "timeline/strip/views/TimelineStripContent.h"

namespace kelmo {
namespace {

using Model = TimelineStripModel;

QString timecode(double seconds) { return QString::fromStdString(TimelineDraft::timecode(seconds, true)); }

// The strip content's model and layout, as the elements read them at each question.
class ContentAccessible;

// The numeric value is half of the key under which ContentAccessible keeps an element.
enum class ElementKind { ruler, cell, startHandle, endHandle };

// Refers to a cut by position, not by identity: after a new draft, the element with index 2
// describes whichever cut is now third. The content is held through a QPointer, which turns null
// when the widget is destroyed, so methods test it before they use the model.
class StripElement final : public QAccessibleInterface, public QAccessibleActionInterface, public QAccessibleValueInterface {
public:
    StripElement(ContentAccessible* parent, TimelineStripContent* content, ElementKind kind, std::size_t index)
        : parent_(parent), content_(content), kind_(kind), index_(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override {
        switch (kind_) {
        case ElementKind::ruler: return QAccessible::Slider;
        case ElementKind::cell: return QAccessible::Button;
        default: return QAccessible::Slider;
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (kind_ == ElementKind::cell && content_ && model().cellSelected(index_)) s.selected = true;
        s.focusable = true;
        return s;
    }
    // Qt finds the action and value interfaces through this call. The static casts matter because
    // each base class lies at its own address within the object. A cell offers no value interface,
    // although text still gives its length as a value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface && kind_ != ElementKind::cell) return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // Actions.
    QStringList actionNames() const override {
        if (kind_ == ElementKind::cell) return {pressAction()};
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Values: seconds.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override;

private:
    Model& model() const;
    // The pointer leads into the layout held by the content, so it is good only until the content
    // gets another one and must not be kept between questions.
    const TimelineLayout* layout() const { return content_ && content_->layout() ? &*content_->layout() : nullptr; }
    // Null once the index has run past the draft. If a draft shrinks to four cuts, index 4 fails
    // the test 4 < 4, and the element stops being valid.
    const TimelineCut* cut() const {
        const TimelineLayout* l = layout();
        return l && index_ < l->draft->cuts.size() ? &l->draft->cuts[index_] : nullptr;
    }

    ContentAccessible* parent_;
    QPointer<TimelineStripContent> content_;
    ElementKind kind_;
    std::size_t index_;
};

// Lists the painted elements first and the widget's real children, such as the row area, after
// them. childCount, child and indexOfChild must all keep to that order.
class ContentAccessible final : public QAccessibleWidget {
public:
    explicit ContentAccessible(TimelineStripContent* content) : QAccessibleWidget(content, QAccessible::Grouping, "Timeline") {}
    // Registering an element put it in Qt's own cache, so each must be removed by its id; that
    // call also deletes the element.
    ~ContentAccessible() override {
        for (auto& [key, id] : elements_) QAccessible::deleteAccessibleInterface(id);
    }

    TimelineStripContent* content() const { return static_cast<TimelineStripContent*>(widget()); }

    // The ruler, the cells of the window, then the current cut's two handles.
    struct Slot {
        ElementKind kind;
        std::size_t index;
    };
    // Builds the list afresh from what is visible. With cells 2, 3 and 4 in the window and cut 3
    // selected, the result is the ruler, the three cells, then the start and end handles of cut 3:
    // six entries. Without a layout there is only the ruler.
    std::vector<Slot> entries() const {
        std::vector<Slot> out{{ElementKind::ruler, 0}};
        const auto& layout = content()->layout();
        if (!layout) return out;
        std::optional<std::size_t> selected;
        for (const TimelineLayout::Cell& cell : layout->visibleCells(model().pinned())) {
            out.push_back({ElementKind::cell, cell.index});
            if (model().cellSelected(cell.index)) selected = cell.index;
        }
        if (selected) {
            out.push_back({ElementKind::startHandle, *selected});
            out.push_back({ElementKind::endHandle, *selected});
        }
        return out;
    }
    Model& model() const { return content()->model(); }

    int childCount() const override { return int(entries().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<Slot> all = entries();
        if (index < 0) return nullptr;
        // Indices past the painted elements belong to the widget's children: with six entries,
        // child 7 is the widget's child 1, and indexOfChild turns that 1 back into 7.
        if (std::size_t(index) >= all.size()) return QAccessibleWidget::child(index - int(all.size()));
        return element(all[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<Slot> all = entries();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Comparing pointers works because element returns the same object for the same slot
            // each time. The search also creates elements that nobody has asked for yet.
            if (element(all[i]) == child) return int(i);
        }
        const int inner = QAccessibleWidget::indexOfChild(child);
        return inner < 0 ? -1 : inner + int(all.size());
    }

    // Elements stay registered after their cell leaves the window or loses its selection, and are
    // reused when the same kind and index come back.
    QAccessibleInterface* element(const Slot& slot) const {
        const auto key = std::make_pair(int(slot.kind), slot.index);
        if (const auto found = elements_.find(key); found != elements_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* made = new StripElement(const_cast<ContentAccessible*>(this), content(), slot.kind, slot.index);
        elements_.emplace(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // Mutable because Qt asks its questions through const methods, and these fill the map on
    // demand.
    mutable std::map<std::pair<int, std::size_t>, QAccessible::Id> elements_;
};

Model& StripElement::model() const { return content_->model(); }

// The ruler is valid even without a layout, while a cell or a handle needs its cut to exist.
bool StripElement::isValid() const {
    if (!content_) return false;
    return kind_ == ElementKind::ruler || cut() != nullptr;
}

QWindow* StripElement::window() const { return content_ ? content_->window()->windowHandle() : nullptr; }

QAccessibleInterface* StripElement::parent() const { return parent_; }

// Answers are empty when the cut is gone. Cells are numbered from one for the listener, so index 2
// reads as clip 3, and the value is the length used: a cut from 2.5 to 6 seconds gives the
// timecode of 3.5.
QString StripElement::text(QAccessible::Text t) const {
    if (!content_) return {};
    const TimelineLayout* l = layout();
    switch (kind_) {
    case ElementKind::ruler:
        if (t == QAccessible::Name) return "Scrub timeline";
        if (t == QAccessible::Value) return timecode(model().player() ? model().player()->time() : 0);
        return {};
    case ElementKind::cell: {
        const TimelineCut* c = cut();
        if (!c) return {};
        const TimelineMedia* media = l->draft->mediaFor(c->source);
        // A draft without media facts for the source still gets a name, taken from the source's
        // own path.
        const std::string name = media ? media->frame.url.lastPathComponent() : c->source.lastPathComponent();
        if (t == QAccessible::Name) return "Clip " + QString::number(index_ + 1) + ", " + QString::fromStdString(name);
        if (t == QAccessible::Value) return timecode(c->end - c->start);
        if (t == QAccessible::Help) return TimelineStripContent::kCellHelp;
        return {};
    }
    case ElementKind::startHandle:
    case ElementKind::endHandle: {
        const TimelineCut* c = cut();
        if (!c) return {};
        const bool start = kind_ == ElementKind::startHandle;
        if (t == QAccessible::Name) return start ? "Change clip start" : "Change clip end";
        if (t == QAccessible::Value) return timecode(start ? c->start : c->end);
        return {};
    }
    }
    return {};
}

// Works in the content's coordinates and moves the result to the screen at the end. A cut that no
// longer exists gives an empty cell rectangle.
QRect StripElement::rect() const {
    if (!content_) return {};
    QRectF local;
    switch (kind_) {
    case ElementKind::ruler:
        local = QRectF(Model::kInset, Model::kVerticalInset, content_->width() - 2 * Model::kInset, 23);
        break;
    case ElementKind::cell: local = content_->cellRect(index_); break;
    case ElementKind::startHandle: local = content_->cellRect(index_); local.setWidth(Model::kTrimHandleWidth); break;
    case ElementKind::endHandle:
        local = content_->cellRect(index_);
        // setLeft moves only the left edge, so the handle keeps to the cell's right end: with a
        // handle width of 10, a cell from 100 to 180 leaves 170 to 180.
        local.setLeft(local.right() - Model::kTrimHandleWidth);
        break;
    }
    const QPoint origin = content_->mapToGlobal(QPoint(0, 0));
    // toAlignedRect rounds outwards, so an edge at 10.4 becomes 10 and one at 20.2 becomes 21, and
    // the whole element is covered.
    return local.toAlignedRect().translated(origin);
}

void StripElement::doAction(const QString& name) {
    if (!content_) return;
    switch (kind_) {
    case ElementKind::ruler:
        if (name == increaseAction()) model().stepRuler(true);
        else if (name == decreaseAction()) model().stepRuler(false);
        break;
    case ElementKind::cell:
        if (name == pressAction() || name == showMenuAction()) model().selectCut(index_);
        break;
    case ElementKind::startHandle:
    case ElementKind::endHandle:
        // Testing for both names first lets the last argument stand for the direction: whatever is
        // not an increase must be a decrease.
        if (name == increaseAction() || name == decreaseAction()) {
            model().stepTrim(kind_ == ElementKind::startHandle, index_, name == increaseAction());
        }
        break;
    }
}

QVariant StripElement::currentValue() const {
    if (!content_) return {};
    if (kind_ == ElementKind::ruler) return model().player() ? model().player()->time() : 0.0;
    const TimelineCut* c = cut();
    if (!c) return {};
    return kind_ == ElementKind::startHandle ? c->start : c->end;
}

// Only the ruler can be set directly, and only with a player; a handle moves through its step
// actions. With a draft of 12 seconds, a request for 20 seeks to 12.
void StripElement::setCurrentValue(const QVariant& value) {
    if (!content_ || kind_ != ElementKind::ruler || !model().player()) return;
    model().player()->seek(std::clamp(value.toDouble(), 0.0, model().draft().duration));
}

// The ruler ends with the draft, but a handle is bounded by the length of its source media, since
// its value is a time in the source. Without media facts the limit is 0.
QVariant StripElement::maximumValue() const {
    if (!content_) return {};
    if (kind_ == ElementKind::ruler) return model().draft().duration;
    const TimelineCut* c = cut();
    const TimelineMedia* media = c ? layout()->draft->mediaFor(c->source) : nullptr;
    return media ? media->duration : 0.0;
}

// The ruler steps by a second, a handle by one frame of its media, for example 0.04 seconds at 25
// frames a second.
QVariant StripElement::minimumStepSize() const {
    if (kind_ == ElementKind::ruler) return 1.0;
    const TimelineCut* c = cut();
    const TimelineMedia* media = c ? layout()->draft->mediaFor(c->source) : nullptr;
    return media ? media->frameDuration : 0.0;
}

// A sound lane: one element, its children ignored.
class SoundRowAccessible final : public QAccessibleWidget {
public:
    explicit SoundRowAccessible(TimelineSoundRow* row) : QAccessibleWidget(row, QAccessible::Button) {}
    TimelineSoundRow* row() const { return static_cast<TimelineSoundRow*>(widget()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return row()->accessibleLabel();
        if (t == QAccessible::Value) return row()->accessibleValue();
        // A row that lies off the timeline gives no help text.
        if (t == QAccessible::Help) return row()->offTimeline() ? QString() : QString(TimelineSoundRow::kHelp);
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selected = row()->selected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), "Move to start"}; }
    // Names other than these two are ignored.
    void doAction(const QString& name) override {
        if (name == pressAction()) row()->activate();
        else if (name == "Move to start") row()->moveToStart();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Returning null for other objects lets Qt go on to the other installed factories and its own
// interfaces.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* content = qobject_cast<TimelineStripContent*>(object)) return new ContentAccessible(content);
    if (auto* row = dynamic_cast<TimelineSoundRow*>(object)) return new SoundRowAccessible(row);
    return nullptr;
}

}  // namespace

void installTimelineStripAccessibility() {
    // The static initialiser runs once per process, so a second strip does not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace kelmo
