#pragma once
// The export sheet's file checklist: one checkable row per scope file with its
// thumbnail tile, name and status. Rows are drawn only as they scroll into view, and
// a row asks for its thumbnail the first time it is painted, so a scope of thousands
// of files makes no thumbnails up front.
#include <QAbstractListModel>
#include <QImage>
#include <QListView>

#include <functional>
#include <unordered_set>
#include <vector>

#include "delivery/DeliverySheetModel.h"

namespace kelmo {

// What a row shows and where its data come from; the sheet fills it from the studio.
struct ChecklistSource {
    std::function<const PersistentVector<Frame>&()> files;
    std::function<bool(const Url&)> included;
    std::function<void(const Url&, bool)> setIncluded;
    std::function<ChecklistStatus(const Frame&)> status;
    std::function<QImage(const Url&)> thumbnail;  // a null image: the kind's symbol
    std::function<void(const Url&)> cameIntoView;  // asks for the thumbnail
};

class ExportChecklistModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ExportChecklistModel(ChecklistSource source, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Frame& file(int row) const { return source_.files()[std::size_t(row)]; }
    const ChecklistSource& source() const { return source_; }
    // The scope changed: rows are rebuilt.
    void reload();
    // Statuses, ticks or thumbnails changed: rows are redrawn.
    void refreshRows();
    // Called by the row painter; the first paint of a file asks for its thumbnail.
    void painted(const Url& url);
    std::size_t asked() const { return asked_.size(); }

private:
    ChecklistSource source_;
    std::unordered_set<Url> asked_;
};

class ExportChecklistView : public QListView {
    Q_OBJECT

public:
    static constexpr int kHeight = 230, kRowHeight = 43;
    explicit ExportChecklistView(ExportChecklistModel* model, QWidget* parent = nullptr);
    ExportChecklistModel* checklist() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExportChecklistModel* model_;
};

}  // namespace kelmo
