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
    reader_ = makeReader();
}

TrimTasks::~TrimTasks() { cancel(); }

std::shared_ptr<TrimReader> TrimTasks::makeReader() const {
    if (state_->host.makeReader) return state_->host.makeReader();
    return std::make_shared<TrimReader>();
}

double TrimTasks::thumbnailTime(int index, double duration) {
    return (index + 0.5) * duration / kTrimThumbnailCount;
}

void TrimTasks::cancel() {
    filmstrip_.cancel();
    preview_.cancel();
}

void TrimTasks::loadFilmstrip() {
    if (filmstripStarted_) return;
    filmstripStarted_ = true;
    std::shared_ptr<TrimReader> reader = makeReader();
    std::weak_ptr<State> weak = state_;
    MainExecutor* main = &main_;
    reader->queue().post([reader, weak, main, token = filmstrip_, snapshot = snapshot_, source = source_] {
        for (int i = 0; i < kTrimThumbnailCount; ++i) {
            if (token.isCancelled()) return;
            std::optional<pixel::Bitmap> thumbnail;
            try {
                thumbnail = reader->frame(*snapshot, true, *source, std::nullopt,
                                          thumbnailTime(i, source->duration), token);
            } catch (...) {
                // A tile that cannot be read or rendered stays empty; so does a cancelled one.
            }
            main->post([weak, token, i, thumbnail = std::move(thumbnail)]() mutable {
                auto state = weak.lock();
                if (!state || token.isCancelled()) return;
                auto& tiles = state->pictures.thumbnails;
                if (thumbnail)
                    tiles.insert_or_assign(i, std::move(*thumbnail));
                else if (!tiles.erase(i))
                    return;
                state->changed();
            });
        }
    });
}

void TrimTasks::loadPreview(double playhead, const ClipRange& trim, double askedTime) {
    std::weak_ptr<State> weak = state_;
    MainExecutor* main = &main_;
    preview_.update(playhead, [this, weak, main, playhead, trim, askedTime](const CancellationToken& token) {
        preview_.sleep(kTrimPreviewDelay, token, [weak, main, token, playhead, trim, askedTime,
                                                  reader = reader_, snapshot = snapshot_, source = source_] {
            reader->queue().post([weak, main, token, playhead, trim, askedTime, reader, snapshot, source] {
                if (token.isCancelled()) return;
                std::optional<pixel::Bitmap> picture;
                try {
                    picture = reader->frame(*snapshot, false, *source, trim, askedTime, token);
                } catch (const Cancelled&) {
                    return;
                } catch (...) {
                    // Shown as "Frame unavailable" over the last preview.
                }
                main->post([weak, token, playhead, picture = std::move(picture)]() mutable {
                    auto state = weak.lock();
                    if (!state || token.isCancelled()) return;
                    TrimPictures& shown = state->pictures;
                    if (!picture) {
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
