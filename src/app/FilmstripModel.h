#pragma once
// The filmstrip's list model: one row per shot of the set, in set order, identified
// by URL. It keeps only the URLs and their rows; what a tile shows is read from the
// studio when it is painted. A thumbnail that arrives updates its own row; only a set
// whose shots changed resets the model.
#include <QAbstractListModel>

#include <unordered_map>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

class Studio;

class FilmstripModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { UrlRole = Qt::UserRole + 1 };

    explicit FilmstripModel(Studio& studio, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Url& url(int row) const { return urls_[std::size_t(row)]; }
    // The row of a shot, or -1.
    int row(const Url& url) const;
    // How many times the model was reset (a test's and benchmark's check).
    int resets() const { return resets_; }

private:
    void followSet();
    void updateAll();
    void updateItem(const Url& url);

    Studio& studio_;
    std::vector<Url> urls_;
    std::unordered_map<Url, int> rows_;
    int resets_ = 0;
};

}  // namespace kelmo
