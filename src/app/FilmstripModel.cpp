/*
 * Presents the album's items as a flat list for the filmstrip's views. It keeps its own URLs in
 * urls_ and their reverse in rows_, both changed only in followSet, so they match what the views
 * were last told. Signals from the studio, its view state and its filmstrip lead either to a reset
 * or to dataChanged for all rows or one.
 */
#include "app/FilmstripModel.h"

#include <QString>

#include "app/TileLook.h"
#include "studio/Studio.h"

namespace kelmo {

FilmstripModel::FilmstripModel(Studio& studio, QObject* parent) : QAbstractListModel(parent), studio_(studio) {
    // Fills the list before any signal is connected, so a view attached afterwards starts with the
    // current album.
    followSet();
    connect(&studio_, &Studio::changed, this, [this](Studio::Property property) {
        if (property == Studio::Property::album) followSet();
        else if (property == Studio::Property::failures) updateAll();
    });
    connect(&studio_.view(), &ViewState::changed, this, [this](ViewState::Property property) {
        if (property == ViewState::Property::choosing || property == ViewState::Property::marked) updateAll();
    });
    connect(&studio_.filmstrip(), &Filmstrip::itemChanged, this, &FilmstripModel::updateItem);
}

// A list's items have no children, so a valid parent has no rows.
int FilmstripModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(urls_.size()); }

int FilmstripModel::row(const Url& url) const {
    auto found = rows_.find(url);
    return found == rows_.end() ? -1 : found->second;
}

QVariant FilmstripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Url& u = url(index.row());
    switch (role) {
    case UrlRole: return QString::fromStdString(u.path());
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole: return QString::fromStdString(u.lastPathComponent());
    case Qt::AccessibleDescriptionRole: {
        const auto& items = studio_.album().items;
        // The album can change before followSet has caught up, so a row valid in urls_ may already
        // lie past the end of items.
        if (std::size_t(index.row()) >= items.size()) return {};
        const Frame& frame = items[std::size_t(index.row())];
        TileInputs in;
        in.current = studio_.album().selected == u;
        in.marked = studio_.view().marked().contains(u);
        in.flag = frame.flag;
        return QString::fromStdString(tileLook(in).accessibilityValue);
    }
    default: return {};
    }
}

void FilmstripModel::followSet() {
    const auto& items = studio_.album().items;
    // Compares URLs in order. Going from A, B to B, A resets the model, while a new flag on A only
    // refreshes the rows, which lets views keep their scroll position and selection.
    const bool same = items.size() == urls_.size() &&
                      std::equal(items.begin(), items.end(), urls_.begin(),
                                 [](const Frame& frame, const Url& url) { return frame.url == url; });
    if (same) {
        updateAll();  // flags, versions or the selection changed
        return;
    }
    beginResetModel();
    urls_.clear();
    rows_.clear();
    urls_.reserve(items.size());
    for (const Frame& frame : items) {
        // The size before the push is the row this URL is about to get: 0 for the first, 1 for the
        // second.
        rows_.emplace(frame.url, int(urls_.size()));
        urls_.push_back(frame.url);
    }
    endResetModel();
    ++resets_;
}

void FilmstripModel::updateAll() {
    // An empty list has no valid first and last index to report.
    if (!urls_.empty()) emit dataChanged(index(0), index(int(urls_.size()) - 1));
}

void FilmstripModel::updateItem(const Url& url) {
    const int r = row(url);
    // A URL outside the current list gives row -1 and is ignored, as when a late result arrives
    // for an item already removed.
    if (r >= 0) emit dataChanged(index(r), index(r));
}

}  // namespace kelmo
