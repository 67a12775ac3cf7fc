#pragma once
// The export report: the run's headline and counts, the destination folder, the
// files that need attention, and Share, "Show in Files", the retry and "Done". It
// renders ReceiptModel for the studio's report and closes when the report goes.
#include <QWidget>

#include <functional>
#include <vector>

#include "delivery/DeliveryReport.h"

class QDialog;
class QLabel;
class QTextEdit;

namespace kelmo {

class ExportShareButton;
class LensButton;

class Receipt : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 470, kMessagesHeight = 160;
    using Reveal = std::function<void(const std::vector<Url>&)>;

    // `retry` is the studio's exportAgain; `reveal` shows files in the file manager
    // (empty: Show in Files). Closing the sheet clears the report (the sheet host).
    Receipt(DeliveryResult result, QDialog& sheet, std::function<void()> retry, Reveal reveal = {});

    const ReceiptModel& model() const { return model_; }
    QLabel* title() const { return title_; }
    QLabel* summary() const { return summary_; }
    QTextEdit* messages() const { return messages_; }
    ExportShareButton* shareButton() const { return share_; }
    LensButton* showInFiles() const { return reveal_; }
    LensButton* retryButton() const { return retry_; }
    LensButton* doneButton() const { return done_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DeliveryResult result_;
    ReceiptModel model_;
    QDialog& sheet_;
    QLabel* title_ = nullptr;
    QLabel* summary_ = nullptr;
    QTextEdit* messages_ = nullptr;
    ExportShareButton* share_ = nullptr;
    LensButton* reveal_ = nullptr;
    LensButton* retry_ = nullptr;
    LensButton* done_ = nullptr;
};

}  // namespace kelmo
