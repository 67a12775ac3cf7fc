#pragma once
// The one pinned still of the window: the current shot's graded picture, frozen at
// the moment it was pinned and shown beside the viewer while the user moves on to
// other shots. Pinning takes the studio's grade snapshot, marks its shot pending and
// renders the full-size still on the shared pool; the result comes back to the main
// thread under the pin's work token and is dropped when the pin was released or
// asked again meanwhile, when the pin is gone, or when the shot left the set. The
// render stops at its next strip or tile once the work token is cancelled (a release,
// a second pin, the pin's end) and then reports nothing; going, the pin waits for
// that, so none reports to a main executor that is gone.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"
#include "projects/GradeSnapshot.h"
#include "projects/Session.h"
#include "studio/Filmstrip.h"

namespace kelmo {

class Studio;

class ShotPin : public QObject {
    Q_OBJECT

public:
    struct Still {
        Url url;
        std::string version;  // "A" or "B", as the shot showed when pinned
        Picture image;
    };
    enum class Property { still, pending };
    Q_ENUM(Property)

    // Renders the snapshot's still off the main thread; none when it cannot or when
    // the token stops it.
    using Renderer = std::function<std::optional<Picture>(const GradeSnapshot&, const CancellationToken&)>;

    // `pool`: where the render runs (none: the shared pool); `render`: the renderer
    // (empty: the develop chain's, renderPinnedStill).
    explicit ShotPin(MainExecutor& main, std::shared_ptr<Executor> pool = nullptr, Renderer render = {},
                     QObject* parent = nullptr);
    ~ShotPin() override;

    const std::optional<Still>& still() const { return still_; }
    const std::optional<Url>& pending() const { return pending_; }
    // A still is pinned or one is being rendered.
    bool isActive() const { return still_ || pending_; }
    // The pin commands' enabled state: never while the studio runs a long task or
    // imports looks, even to release; otherwise while active, or when the current
    // shot can be graded.
    bool isAvailable(const Studio& studio) const;
    // Releases an active pin, otherwise pins the current shot; nothing when unavailable.
    void toggle(Studio& studio);
    // Cancels the render in flight and clears everything.
    void unpin();
    // Releases the pin when its shot (pinned, else pending) is no longer in the set.
    void follow(const ShotList& items);

    static constexpr const char* kFailure = "Couldn’t pin this preview.";

signals:
    void changed(kelmo::ShotPin::Property property);

private:
    void pin(Studio& studio);
    void setStill(std::optional<Still> still);
    void setPending(std::optional<Url> url);

    MainExecutor& main_;
    std::shared_ptr<Executor> pool_;
    Renderer render_;
    std::optional<Still> still_;
    std::optional<Url> pending_;
    std::optional<CancellationToken> work_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // the render holds it weakly
    TaskScope renders_;  // closed by the destructor
};

}  // namespace kelmo
