/*
 * Runs the trim sheet's frame reads off the main thread and brings their results back to it. Each
 * read is posted to its reader's queue through `reads_`, and its result is posted to the main
 * executor, where it changes the shared state and asks for a redraw. The filmstrip is a chain in
 * which each stored tile starts the next; a preview is a delayed request that a newer playhead
 * replaces. Tokens are checked before a read and again before its result is stored.
 */
#include "viewer/TrimTasks.h"

namespace kelmo {

TrimTasks::TrimTasks(MainExecutor& main, GradeSnapshot snapshot, Source source, std::optional<pixel::Bitmap> preview,
                     Host host)
    : main_(main),
      snapshot_(std::make_shared<const GradeSnapshot>(std::move(snapshot))),
      source_(std::make_shared<const Source>(std::move(source))),
      state_(std::make_shared<State>()),
      preview_(main) {
    state_->host = std::move(host);
    state_->pictures.preview = std::move(preview);
    // Must follow the host's move into the state, because `makeReader` looks there for the host's
    // factory.
    reader_ = makeReader();
}

TrimTasks::~TrimTasks() {
    // Cancelling first lets a read under way stop at its next check, so that closing the scope
    // does not wait for the whole frame. The queued work uses `this` or a plain pointer to the
    // main executor, so it must be over before the members go.
    cancel();
    reads_.close();
}

std::shared_ptr<TrimReader> TrimTasks::makeReader() const {
    if (state_->host.makeReader) return state_->host.makeReader();
    return std::make_shared<TrimReader>();
}

double TrimTasks::thumbnailTime(int index, double duration) {
    // The half step centres each tile in its part: a 24 s clip gives 1 s for index 0 and 23 s for
    // index 11.
    return (index + 0.5) * duration / kTrimThumbnailCount;
}

// The filmstrip's token is not renewed and `filmstripStarted_` stays set, so a cancelled pass
// cannot be started again.
void TrimTasks::cancel() {
    filmstrip_.cancel();
    preview_.cancel();
}

void TrimTasks::loadFilmstrip() {
    if (filmstripStarted_) return;
    filmstripStarted_ = true;
    // The pass needs its own reader: the first request fixes a reader's kind, and sharing
    // `reader_` could leave the previews with thumbnail size and tolerance.
    filmstripTile(makeReader(), 0);
}

// One index of the pass on the reader, its tile stored on the main thread, then the
// next index; a cancelled pass stops before the next.
void TrimTasks::filmstripTile(std::shared_ptr<TrimReader> reader, int index) {
    if (index >= kTrimThumbnailCount || filmstrip_.isCancelled()) return;
    std::weak_ptr<State> weak = state_;
    MainExecutor* main = &main_;
    // Taken before the call below, because `reader` is moved into the closure within that same
    // call.
    Executor& queue = reader->queue();
    reads_.post(queue, [this, reader = std::move(reader), weak, main, index, token = filmstrip_, snapshot = snapshot_,
                source = source_]() mutable {
        if (token.isCancelled()) return;
        std::optional<pixel::Bitmap> thumbnail;
        try {
            thumbnail = reader->frame(*snapshot, true, *source, std::nullopt,
                                      thumbnailTime(index, source->duration), token);
        } catch (...) {
            // A tile that cannot be read or rendered stays empty; so does a cancelled one.
        }
        main->post([this, reader = std::move(reader), weak, token, index,
                    thumbnail = std::move(thumbnail)]() mutable {
            auto state = weak.lock();
            if (!state || token.isCancelled()) return;  // `this` is gone or closing
            auto& tiles = state->pictures.thumbnails;
            // A failed read removes the tile at its index. That counts as a change only if there
            // was one, so a failure on an empty tile causes no redraw.
            const bool changed = thumbnail ? (tiles.insert_or_assign(index, std::move(*thumbnail)), true)
                                           : tiles.erase(index) > 0;
            if (changed) {
                ++state->pictures.tileRevision;
                state->changed();
            }
            filmstripTile(std::move(reader), index + 1);
        });
    });
}

// `playhead` identifies the request and is compared again at the end, while `askedTime` is the
// time that is read.
void TrimTasks::loadPreview(double playhead, const ClipRange& trim, double askedTime) {
    std::weak_ptr<State> weak = state_;
    MainExecutor* main = &main_;
    preview_.update(playhead, [this, weak, main, playhead, trim, askedTime](const CancellationToken& token) {
        // The wait ends only while the tasks live: their going cancels it.
        preview_.sleep(kTrimPreviewDelay, token, [this, weak, main, token, playhead, trim, askedTime,
                                                  reader = reader_, snapshot = snapshot_, source = source_] {
            // This closure leaves out `this` and reaches the results only through the weak state.
            reads_.post(reader->queue(), [weak, main, token, playhead, trim, askedTime, reader, snapshot, source] {
                if (token.isCancelled()) return;
                std::optional<pixel::Bitmap> picture;
                try {
                    picture = reader->frame(*snapshot, false, *source, trim, askedTime, token);
                } catch (const Cancelled&) {
                    // Cancelled means replaced or closing, not failed, so the sheet must not be
                    // marked unavailable.
                    return;
                } catch (...) {
                    // Shown as "Frame unavailable" over the last preview.
                }
                main->post([weak, token, playhead, picture = std::move(picture)]() mutable {
                    auto state = weak.lock();
                    if (!state || token.isCancelled()) return;
                    TrimPictures& shown = state->pictures;
                    if (!picture) {
                        // Already marked, so a run of failures redraws once.
                        if (shown.unavailable) return;
                        shown.unavailable = true;
                    } else {
                        // A frame for a playhead that has moved on meanwhile is not shown.
                        if (!state->host.playhead || state->host.playhead() != playhead) return;
                        shown.preview = std::move(*picture);
                        shown.unavailable = false;
                    }
                    state->changed();
                });
            });
        });
    });
}

}  // namespace kelmo
