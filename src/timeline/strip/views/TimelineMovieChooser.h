#pragma once
// The searchable list of project clips: the inspector's "Add video layer" popup and
// the editor's "Add clip". Rows show a picture, the file name and the clip's length
// (or its folder when it is not probed); a click reports the clip and leaves the
// chooser open. Thirteen clips or more bring the search field, which filters off the
// main thread after 90 ms of quiet typing.
#include <QAbstractListModel>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "records/Frame.h"
#include "timeline/model/TimelineDraft.h"

class QLabel;
class QLineEdit;
class QListView;

namespace kelmo {

class ClipChooserSearch;
class MainExecutor;

// The rows to show: every clip, or the positions the last search kept.
class ClipChooserModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { detailRole = Qt::UserRole + 1, showsLengthRole, pictureRole };

    ClipChooserModel(std::vector<Frame> clips, TimelineMediaTable media,
                     std::unordered_map<Url, QImage> thumbnails, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setResults(std::optional<std::vector<std::size_t>> results);
    const Frame& clipAt(int row) const;
    std::size_t clipCount() const { return clips_.size(); }

private:
    std::vector<Frame> clips_;
    TimelineMediaTable media_;
    std::unordered_map<Url, QImage> thumbnails_;
    std::optional<std::vector<std::size_t>> results_;
};

class TimelineMovieChooser : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 310;

    TimelineMovieChooser(MainExecutor& main, std::vector<Frame> clips, TimelineMediaTable media,
                         std::unordered_map<Url, QImage> thumbnails, bool forLayers,
                         std::function<void(const Frame&)> onChoose, QWidget* parent = nullptr);
    ~TimelineMovieChooser() override;

    QLineEdit* searchField() const { return search_; }  // null below 13 clips
    QListView* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }
    ClipChooserModel* model() const { return model_; }
    void choose(int row);

private:
    ClipChooserModel* model_;
    QLineEdit* search_ = nullptr;
    QListView* list_;
    QLabel* empty_;
    std::unique_ptr<ClipChooserSearch> searcher_;
    std::function<void(const Frame&)> onChoose_;
};

}  // namespace kelmo
