#pragma once
// The two reading tasks of the trim sheet: the filmstrip pass, which fills the twelve
// thumbnails once through a reader of its own, and the preview request, which reads
// the exact frame at the playhead once it has stood still for 36 ms, through the
// sheet's stored reader. They write only the pictures the sheet shows, never the
// document. Decisions and results live on the main thread; the reading runs on the
// readers' queues, which hold the results' state weakly, so a sheet that closes
// mid-read is not kept alive by them. Cancelled when they go away, and waited for
// then until a read under way stops (at its next check), so none reports to a main
// executor that is gone.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/sources/Source.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/pixel/Bitmap.h"
#include "projects/GradeSnapshot.h"
#include "records/ClipRange.h"
#include "viewer/TrimReader.h"

namespace kelmo {

// What the sheet shows of the clip.
struct TrimPictures {
    std::map<int, pixel::Bitmap> thumbnails;  // by index 0 to 11; a missing one is an empty tile
    std::optional<pixel::Bitmap> preview;     // the last developed frame at the playhead
    bool unavailable = false;                 // the last preview request failed
    int tileRevision = 0;                     // raised whenever `thumbnails` changes
};

inline constexpr int kTrimThumbnailCount = 12;
inline constexpr Clock::Duration kTrimPreviewDelay = seconds(0.036);

class TrimTasks {
public:
    struct Host {
        // The sheet's playhead now: a preview is shown only while it still equals the
        // playhead its request started with.
        std::function<double()> playhead;
        // The pictures changed: redraw.
        std::function<void()> changed;
        // Makes a reader; empty: a TrimReader on its own queue over the clip file.
        std::function<std::shared_ptr<TrimReader>()> makeReader;
    };

    // `preview` is the studio's developed picture of the shot, shown until the first
    // preview arrives.
    TrimTasks(MainExecutor& main, GradeSnapshot snapshot, Source source, std::optional<pixel::Bitmap> preview,
              Host host);
    ~TrimTasks();
    TrimTasks(const TrimTasks&) = delete;
    TrimTasks& operator=(const TrimTasks&) = delete;

    // Starts the filmstrip pass through a fresh reader; once per sheet.
    void loadFilmstrip();
    // Follows the playhead: a new value cancels the request in flight and asks again
    // after 36 ms of stillness, within the kept range `trim` for the neighbours.
    void loadPreview(double playhead, const ClipRange& trim, double askedTime);
    // Cancels both tasks: nothing they still read is shown.
    void cancel();

    const TrimPictures& pictures() const { return state_->pictures; }
    // The thumbnail times of a clip: the middles of twelve equal parts.
    static double thumbnailTime(int index, double duration);
    const std::shared_ptr<TrimReader>& previewReader() const { return reader_; }

private:
    struct State {
        TrimPictures pictures;
        Host host;
        void changed() const {
            if (host.changed) host.changed();
        }
    };
    std::shared_ptr<TrimReader> makeReader() const;
    void filmstripTile(std::shared_ptr<TrimReader> reader, int index);

    MainExecutor& main_;
    const std::shared_ptr<const GradeSnapshot> snapshot_;
    const std::shared_ptr<const Source> source_;
    std::shared_ptr<State> state_;
    std::shared_ptr<TrimReader> reader_;
    CancellationToken filmstrip_;
    bool filmstripStarted_ = false;
    KeyedTask<double> preview_;
    TaskScope reads_;  // the readers' work, closed by the destructor
};

}  // namespace kelmo
