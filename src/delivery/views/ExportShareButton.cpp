/*
 * Filters the given files when pressed and passes on those that are left, or opens a warning if
 * none is. The signal follows only a successful hand-over, so a listener that closes its window on
 * it stays open after a refusal.
 */
#include "delivery/views/ExportShareButton.h"

#include <QMessageBox>

#include "ui/RevealInFiles.h"
#include "delivery/SharedExport.h"

namespace kelmo {

ExportShareButton::ExportShareButton(QWidget* parent, Reveal reveal)
    : LensButton(QStringLiteral("Share"), parent), reveal_(std::move(reveal)) {
    setSymbol(QStringLiteral("square.and.arrow.up"));
    setFramed(true);
    if (!reveal_) reveal_ = [](const std::vector<Url>& files) { revealInFiles(files); };
    connect(this, &QAbstractButton::clicked, this, [this] { share(); });
    setVisible(false);
}

void ExportShareButton::setUrls(std::vector<Url> urls) {
    urls_ = std::move(urls);
    setToolTip(QString::fromStdString(shareHelp(urls_.size())));
    setVisible(!urls_.empty());
}

// The checks run at each press, not in setUrls, so files that vanished in between are caught. The
// warning opens without blocking and deletes itself when closed.
std::vector<Url> ExportShareButton::share() {
    std::vector<Url> passing = shareableExports(urls_);
    if (passing.empty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Share"),
                                    QString::fromUtf8(kExportGoneMessage), QMessageBox::Ok, window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setObjectName(QStringLiteral("shareRefused"));
        box->open();
        return passing;
    }
    reveal_(passing);
    emit shared();
    return passing;
}

}  // namespace kelmo
