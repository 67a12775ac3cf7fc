#pragma once
// "Share" for exported files. There is no share sheet here: sharing shows the files
// in the file manager, selected, from where they go on. Each file first passes the
// shared-export checks; when none does, the user reads why instead.
#include <functional>
#include <vector>

#include "ui/LensButton.h"
#include "platform/core/Url.h"

namespace kelmo {

class ExportShareButton : public LensButton {
    Q_OBJECT

public:
    using Reveal = std::function<void(const std::vector<Url>&)>;
    // `reveal` shows files in the file manager; empty: Show in Files.
    explicit ExportShareButton(QWidget* parent = nullptr, Reveal reveal = {});

    // The files to share; the button hides for none.
    void setUrls(std::vector<Url> urls);
    const std::vector<Url>& urls() const { return urls_; }

    // What a press does: reveals the files that pass the checks, or, when none
    // does, shows the sentence. Returns the files handed on.
    std::vector<Url> share();

signals:
    // The files were handed on (for the report, which then closes).
    void shared();

private:
    std::vector<Url> urls_;
    Reveal reveal_;
};

}  // namespace kelmo
