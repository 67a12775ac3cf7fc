#pragma once
// The export sheet: which files of the scope go out (the scope picker and the file
// checklist), the photo format and long edge, the clip format and long edge, and
// the destination; it shows what will go out and what blocks it, and hands one
// request to the studio when the export starts, closing as it does. It renders the
// values DeliverySheetModel works out and redraws on every change of the studio.
#include <QWidget>

#include <memory>
#include <vector>

#include "delivery/DeliverySheetModel.h"
#include "delivery/ScopeTally.h"

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelmo {

class DestinationDialogs;
class ElidedLabel;
class ExportChecklistModel;
class ExportChecklistView;
class LensButton;
class MovieDeliveryOptions;
class Segmented;
class SizePicker;
class Studio;

class DeliverySheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 476;

    // `dialogs` shows the destination panel and its alerts; none: Qt's, over the sheet.
    DeliverySheet(Studio& studio, QDialog& sheet, std::shared_ptr<DestinationDialogs> dialogs = {});
    ~DeliverySheet() override;

    const DeliverySheetState& state() const { return state_; }
    const DeliveryView& view() const { return view_; }
    const PersistentVector<Frame>& scopeFiles() const { return files_; }

    // The actions of the sheet's controls.
    void chooseDestination();
    void startExport();
    void setChoosingFiles(bool on);
    void applyChoice(ExportChecklist::Choice choice);
    void setPhotoFormat(StillFormat format);
    void setPhotoSize(const SizeChoice& choice);
    void setMovie(const MovieDeliverySettings& settings);
    // Works the values out again from the studio and redraws.
    void refresh();

    LensButton* mainButton() const { return main_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* destinationButton() const { return destinationButton_; }
    LensButton* chooseFilesButton() const { return chooseFiles_; }
    Segmented* scopePicker() const { return scopes_; }
    QComboBox* formatPicker() const { return format_; }
    SizePicker* photoSizePicker() const { return photoSize_; }
    MovieDeliveryOptions* movieOptions() const { return movie_; }
    ExportChecklistView* checklist() const { return list_; }
    QLabel* notice() const { return notice_; }
    QLabel* title() const { return title_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    DeliveryInputs inputs() const;
    void reloadScope();

    Studio& studio_;
    QDialog& sheet_;
    std::shared_ptr<DestinationDialogs> dialogs_;
    DeliverySheetState state_;
    DeliveryView view_;
    // The scope's files, fetched again only after the document or the scope changed,
    // and the counts over them kept from one redraw to the next.
    PersistentVector<Frame> files_;
    bool scopeStale_ = true;
    ScopeTally tally_;
    std::vector<ExportScope> shownScopes_;

    QLabel* thumbnail_ = nullptr;
    QLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    LensButton* chooseFiles_ = nullptr;
    Segmented* scopes_ = nullptr;
    QWidget* settings_ = nullptr;
    QWidget* photoRows_ = nullptr;
    QComboBox* format_ = nullptr;
    SizePicker* photoSize_ = nullptr;
    QWidget* movieDivider_ = nullptr;
    MovieDeliveryOptions* movie_ = nullptr;
    QWidget* outputRow_ = nullptr;
    QLabel* outputName_ = nullptr;
    QLabel* outputValue_ = nullptr;
    QLabel* versions_ = nullptr;
    ElidedLabel* folder_ = nullptr;
    QPushButton* destinationButton_ = nullptr;
    QWidget* noticeRow_ = nullptr;
    QLabel* noticeIcon_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* checklistPane_ = nullptr;
    QPushButton* photosOnly_ = nullptr;
    QPushButton* clipsOnly_ = nullptr;
    ExportChecklistModel* checklistModel_ = nullptr;
    ExportChecklistView* list_ = nullptr;
    QPushButton* cancel_ = nullptr;
    LensButton* main_ = nullptr;
};

// Registers the export sheet and the export report with the window's sheet host.
class SheetRegistry;
void registerDeliverySheets(SheetRegistry& host);

}  // namespace kelmo
