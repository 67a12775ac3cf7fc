#pragma once
// The LUT browser sheet: the header with the role picker, the browser column (sources,
// the folder button, search and favourites, the grid of tiles), the large preview with
// its previous/next bar, caption and strength, and the footer with the library panel,
// Cancel and the apply button. It owns a LocalLUTBrowser for the sheet's life and
// shows its state; every control writes through it.
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "luts/views/LocalLUTBrowser.h"
#include "platform/dispatch/KeyedTask.h"

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QShortcut;
class QStackedWidget;
class QToolButton;

namespace kelmo {

class ElidedLabel;
class LensButton;
class LUTLargePreview;
class LUTNavigationBar;
class LUTStrengthRow;
class LUTTileGrid;
class LUTWaiting;
class SheetRegistry;
class Spinner;

class LUTBrowserSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr double kNoticeSeconds = 2;

    // Builds the sheet in `dialog` (sized, dark) over a new browser and opens it: stops
    // playback at the frame on screen, loads the catalog, lists the source and prepares
    // the previews.
    LUTBrowserSheet(Studio& studio, QDialog& dialog, bool asInput, std::shared_ptr<LUTVault> vault,
                    std::shared_ptr<LUTBrowserAccess> access = nullptr);
    ~LUTBrowserSheet() override;

    LocalLUTBrowser& browser() const { return *browser_; }
    LUTTileGrid& grid() const { return *grid_; }
    QLineEdit& search() const { return *search_; }
    LensButton& applyButton() const { return *apply_; }
    LUTLargePreview& largePreview() const { return *preview_; }
    LUTNavigationBar& paneBar() const { return *paneBar_; }
    LUTStrengthRow& paneStrength() const { return *paneStrength_; }
    QWidget& column() const { return *column_; }
    // The sheet's single-key shortcuts, the Return of the apply button among them.
    const std::vector<QShortcut*>& keys() const { return keys_; }
    QMessageBox* libraryAlert() const { return alert_; }
    // What the middle shows: 0 the browser, 1 a placeholder, 2 "Preparing frame…".
    int middlePage() const;
    QString placeholderTitle() const;

    // The visible list changed: the grid shows it and the selection follows it.
    void optionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeColumn();
    QWidget* makePane();
    QWidget* makeFooter();
    QWidget* makePlaceholder();
    void bindKeys();
    void browserChanged(LocalLUTBrowser::Property property);
    void refresh();
    void refreshMiddle();
    void refreshLibraryAlert();
    void stepBy(int offset);
    void toggleFavorite();

    Studio& studio_;
    QDialog& dialog_;
    std::unique_ptr<LocalLUTBrowser> browser_;
    LUTWaiting* waiting_ = nullptr;
    KeyedTask<std::optional<std::string>> noticeTask_;
    std::vector<LUTOption> shownOptions_;
    bool catalogHasEntries_ = false;

    QWidget *header_ = nullptr, *topBar_ = nullptr, *column_ = nullptr, *columnDivider_ = nullptr;
    LUTNavigationBar *topNav_ = nullptr, *paneBar_ = nullptr;
    ElidedLabel* fileName_ = nullptr;
    QButtonGroup* roles_ = nullptr;
    QButtonGroup* sources_ = nullptr;
    std::vector<QToolButton*> sourceButtons_;
    QToolButton *folderButton_ = nullptr, *favorites_ = nullptr, *clearSearch_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* count_ = nullptr;
    LUTTileGrid* grid_ = nullptr;
    Spinner* gridSpinner_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel *emptySymbol_ = nullptr, *emptyTitle_ = nullptr, *emptyNote_ = nullptr;
    QToolButton* emptyButton_ = nullptr;
    QStackedWidget* middle_ = nullptr;
    QLabel *placeholderSymbol_ = nullptr, *placeholderTitle_ = nullptr, *placeholderNote_ = nullptr;
    QWidget* pane_ = nullptr;
    LUTLargePreview* preview_ = nullptr;
    ElidedLabel *captionName_ = nullptr, *captionDetail_ = nullptr;
    QWidget* captionBlock_ = nullptr;
    QLabel* captionCheck_ = nullptr;
    LUTStrengthRow *paneStrength_ = nullptr, *footerStrength_ = nullptr;
    QWidget* libraryPanel_ = nullptr;
    LensButton *saveButton_ = nullptr, *showButton_ = nullptr, *cancel_ = nullptr, *apply_ = nullptr;
    Spinner* savingSpinner_ = nullptr;
    ElidedLabel* status_ = nullptr;
    std::vector<QShortcut*> keys_;
    QShortcut *left_ = nullptr, *right_ = nullptr, *favoriteKey_ = nullptr, *space_ = nullptr;
    QShortcut *return_ = nullptr, *enter_ = nullptr;
    QMessageBox* alert_ = nullptr;
};

// Registers the sheet with the window's sheet host, opened for the role the studio's
// view asks for.
void registerLUTBrowserSheet(SheetRegistry& host);

}  // namespace kelmo
