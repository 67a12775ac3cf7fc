#pragma once
// The start screen: the welcome painting (moving where OpenGL allows, else still)
// under two navy gradients, the two-line headline, a line about the open set or how
// to start, the Continue, New and Open buttons, and a top row with the application's
// icon and name, the recent projects and the help assistant. Its geometry comes from
// the window's size (WelcomeLayout); what its buttons show comes from the command
// table, and pressing one asks for the command. It keeps only the loaded painting.
#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/LakeSurface.h"
#include "app/TitleFont.h"
#include "app/WelcomeLayout.h"
#include "app/WelcomeText.h"

class QLabel;
class QMenu;

namespace kelmo {

class LensButton;
class WelcomeDescription;
class WelcomeHeadlineView;

// What the screen shows of the studio.
struct WelcomeContent {
    bool hasContent = false;
    QString projectTitle;
    std::size_t itemCount = 0;
    bool operator==(const WelcomeContent&) const = default;
};

// What the painting layer shows.
enum class WelcomePainting { none, still, moving };
// With the painting loaded: moving when it has the painting's size, motion is not
// reduced and the animation can run here; otherwise the still picture.
WelcomePainting welcomePainting(bool loaded, bool paintingSize, bool reduceMotion, bool pipeline);

class Welcome : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::string resources;  // the folder with the painting, its shaders and the font
        Clock* clock = &Clock::system();
        bool allowAnimation = true;  // false: never try OpenGL (the still picture only)
    };
    explicit Welcome(Options options, QWidget* parent = nullptr);

    void setContent(const WelcomeContent& content);
    // Enables and titles the buttons, and fills the Recent menu.
    void apply(const CommandTable& table);

    WelcomePainting painting() const { return shown_; }
    bool paintingLoaded() const { return art_.has_value(); }
    const TitleFontChoice& titleFontChoice() const { return font_; }
    const WelcomeLayout& layout() const { return layout_; }
    LensButton* continueButton() const { return continue_; }
    LensButton* newButton() const { return new_; }
    LensButton* openButton() const { return open_; }
    LensButton* recentButton() const { return recent_; }
    LensButton* askButton() const { return ask_; }
    QMenu* recentMenu() const { return recentMenu_; }
    WelcomeHeadlineView* headline() const { return headline_; }
    WelcomeDescription* description() const { return description_; }
    LakeSurface* surface() const { return surface_; }

    // Waits on the event loop until the painting has loaded (tests).
    bool waitForArt(int milliseconds);

signals:
    void commandRequested(kelmo::Command command);
    void recentRequested(const kelmo::Url& url);
    void artLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void loadArt();
    void showArt();
    void rebuildRecent(const std::vector<RecentEntry>& entries);

    Options options_;
    TitleFontChoice font_;
    WelcomeLayout layout_;
    WelcomeContent content_;
    std::optional<QImage> art_;
    bool loading_ = false;
    int generation_ = 0;
    bool reduceMotion_ = false;
    WelcomePainting shown_ = WelcomePainting::none;

    QWidget* still_;            // the still picture, at the painting's rectangle
    LakeSurface* surface_ = nullptr;
    QWidget* shade_;            // the two gradients
    QLabel* icon_;
    QLabel* name_;
    LensButton *recent_, *ask_;
    QMenu* recentMenu_;
    std::vector<Url> recentShown_;
    WelcomeHeadlineView* headline_;
    WelcomeDescription* description_;
    LensButton *continue_, *new_, *open_;
};

}  // namespace kelmo
