/*
 * Shows the start screen: a still or moving painting under darkening gradients, a top row with
 * Recent and Ask, and a column of headline, description and project buttons. The art loads
 * asynchronously after the first show, and showArt then picks the way to present it. setContent
 * and apply bring in the project's state and the command table, and both end in relayout, which
 * positions the widgets. Clicks leave as signals. Layout is skipped while the screen is hidden, so
 * showing it must lay it out again.
 */
#include "app/Welcome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "ui/Appearance.h"
#include "app/BoatShape.h"
#include "app/DeskState.h"
#include "ui/DesktopSettings.h"
#include "ui/Icons.h"
#include "app/LastLightPainting.h"
#include "ui/LensButton.h"
#include "app/WelcomeArt.h"
#include "app/WelcomeText.h"

namespace kelmo {

// Movement needs the exact painting size, motion allowed and a working pipeline. If one of them is
// lacking, a loaded image is shown still: an image of another size never moves.
WelcomePainting welcomePainting(bool loaded, bool paintingSize, bool reduceMotion, bool pipeline) {
    if (!loaded) return WelcomePainting::none;
    return paintingSize && !reduceMotion && pipeline ? WelcomePainting::moving : WelcomePainting::still;
}

namespace {

QColor navy(qreal alpha) {
    QColor c = welcomeNavy();
    c.setAlphaF(float(alpha));
    return c;
}

QFont tracked(QFont font, double tracking) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    font.setKerning(true);
    return font;
}

// The opacity is a fraction, so 0.35 becomes 89 of 255. The caller passes the effect to
// setGraphicsEffect, which takes ownership of it.
QGraphicsDropShadowEffect* shadow(QWidget* parent, qreal alpha, qreal radius) {
    auto* effect = new QGraphicsDropShadowEffect(parent);
    effect->setColor(QColor(0, 0, 0, int(std::lround(alpha * 255))));
    effect->setBlurRadius(radius * 2);
    effect->setOffset(0, 1);
    return effect;
}

// The painting scaled once to the size it is shown at.
class StillPainting : public QWidget {
public:
    using QWidget::QWidget;
    void setImage(const QImage& image) {
        image_ = image;
        // Dropping the scaled copy is what makes a new image appear: paintEvent compares sizes
        // only and would keep the old picture in a widget of unchanged size.
        scaled_ = {};
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        // The copy is made in device pixels: a widget of 800 × 500 at ratio 1.5 needs 1200 × 750.
        // Ignoring the aspect ratio gives exactly that size; otherwise the check below could fail
        // on each paint and scale again.
        const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
        if (scaled_.size() != pixels) {
            scaled_ = QPixmap::fromImage(image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            // With the ratio set, the pixmap is drawn at the widget's logical size rather than 1.5
            // times too large.
            scaled_.setDevicePixelRatio(devicePixelRatioF());
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, scaled_);
    }

private:
    QImage image_;
    QPixmap scaled_;
};

// The gradients over the painting that keep the text readable: from the leading edge
// and from the top and bottom.
class Shade : public QWidget {
public:
    explicit Shade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setIncreasedContrast(bool on) {
        contrast_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient across(0, 0, width(), 0);
        // Increased contrast strengthens just this gradient, behind the text column. In a width of
        // 1000 the shade fades between 350 and 650 and is gone beyond that.
        across.setColorAt(0, navy(contrast_ ? 0.85 : 0.56));
        across.setColorAt(0.35, navy(contrast_ ? 0.73 : 0.47));
        across.setColorAt(0.65, navy(0));
        across.setColorAt(1, navy(0));
        painter.fillRect(rect(), across);
        // The vertical gradient is painted over the first one, so the two add up and the leading
        // corners come out darkest.
        QLinearGradient down(0, 0, 0, height());
        down.setColorAt(0, navy(0.72));
        down.setColorAt(0.19, navy(0));
        down.setColorAt(0.73, navy(0));
        down.setColorAt(0.9, navy(0.46));
        down.setColorAt(1, navy(0.82));
        painter.fillRect(rect(), down);
    }

private:
    bool contrast_ = false;
};

}  // namespace

namespace {

LensButton* lensButton(const QString& title, const QString& symbol, int padding, int height, int fontSize,
                       QFont::Weight weight, QWidget* parent) {
    auto* button = new LensButton(title, parent);
    button->setSymbol(symbol);
    button->setFont(systemFont(fontSize, weight));
    button->setLabelFrame(padding, height);
    return button;
}

}  // namespace

// The font choice reads options_, not the parameter, which has been moved from by then, so
// options_ must be declared before font_ in the class.
Welcome::Welcome(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)),
      font_(kelmo::titleFontChoice(QString::fromStdString(options_.resources))) {
    // This promises Qt that paintEvent covers every pixel, which its fill of the whole rectangle
    // does; a partial fill would leave stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    still_ = new StillPainting(this);
    still_->setAttribute(Qt::WA_TransparentForMouseEvents);
    still_->hide();
    // Sibling widgets stack in the order of creation, so the shade lies over the still painting
    // and under the labels and buttons made after it.
    shade_ = new Shade(this);

    icon_ = new QLabel(this);
    icon_->setAccessibleName(QString());
    name_ = new QLabel(QStringLiteral("Kelmo"), this);
    name_->setFont(tracked(systemFont(28, QFont::DemiBold), -1.4));
    name_->setGraphicsEffect(shadow(name_, 0.35, 5));
    recent_ = lensButton(QStringLiteral("Recent"), QStringLiteral("clock.arrow.circlepath"), 16, 38, 14, QFont::Medium, this);
    recent_->setToolTip(QStringLiteral("Open a recent project"));
    recentMenu_ = new QMenu(recent_);
    recentMenu_->setToolTipsVisible(true);
    connect(recent_, &QAbstractButton::clicked, this,
            [this] { recentMenu_->popup(recent_->mapToGlobal(QPoint(0, recent_->height() + 4))); });
    recent_->hide();
    ask_ = lensButton(QStringLiteral("Ask Kelmo"), QStringLiteral("questionmark.bubble"), 16, 38, 14, QFont::Medium, this);
    ask_->setToolTip(QStringLiteral("Ask Kelmo about grading  Ctrl+?"));
    connect(ask_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::askKelmo); });

    headline_ = new WelcomeHeadlineView(this);
    description_ = new WelcomeDescription(this);
    description_->setGraphicsEffect(shadow(description_, 0.36, 4));
    continue_ = lensButton(QStringLiteral("Continue"), QStringLiteral("arrow.right"), 19, 50, 15, QFont::DemiBold, this);
    continue_->setProminent(true);
    new_ = lensButton(QStringLiteral("New project"), QStringLiteral("plus"), 17, 50, 15, QFont::DemiBold, this);
    open_ = lensButton(QStringLiteral("Open project"), QStringLiteral("folder"), 17, 50, 15, QFont::Medium, this);
    connect(continue_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::welcomeContinue); });
    connect(new_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::welcomeNew); });
    connect(open_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::welcomeOpen); });

    DesktopSettings& settings = DesktopSettings::shared();
    reduceMotion_ = settings.reduceMotion();
    static_cast<Shade*>(shade_)->setIncreasedContrast(settings.increasedContrast());
    connect(&settings, &DesktopSettings::changed, this, [this, &settings] {
        static_cast<Shade*>(shade_)->setIncreasedContrast(settings.increasedContrast());
        // A contrast change only repaints the shade; the art is chosen anew just when the motion
        // setting itself has changed.
        if (settings.reduceMotion() != reduceMotion_) {
            reduceMotion_ = settings.reduceMotion();
            showArt();
        }
    });
    setContent({});
}

void Welcome::setContent(const WelcomeContent& content) {
    content_ = content;
    // One button leads: New project while there is no content, Continue once there is. New project
    // drops to a medium weight in the second case.
    new_->setProminent(!content.hasContent);
    new_->setFont(systemFont(15, content.hasContent ? QFont::Medium : QFont::DemiBold));
    continue_->setVisible(content.hasContent);
    relayout();
}

void Welcome::apply(const CommandTable& table) {
    const auto take = [](LensButton* button, const CommandState& state) {
        button->setEnabled(state.enabled);
        button->setText(QString::fromStdString(state.title));
        button->setToolTip(QString::fromStdString(state.help));
    };
    take(continue_, table[Command::welcomeContinue]);
    // This overrides the visibility set by setContent, so the table decides when both have run.
    continue_->setVisible(table[Command::welcomeContinue].visible);
    take(new_, table[Command::welcomeNew]);
    take(open_, table[Command::welcomeOpen]);
    // Recent goes with the other project commands; Ask is always there.
    recent_->setEnabled(table[Command::welcomeOpen].enabled);
    recent_->setVisible(!table.recent.empty());
    std::vector<Url> urls;
    for (const RecentEntry& entry : table.recent) urls.push_back(entry.url);
    // The menu is rebuilt only when the addresses or their order differ, so the frequent refreshes
    // leave its actions in place.
    if (urls != recentShown_) rebuildRecent(table.recent);
    relayout();
}

void Welcome::rebuildRecent(const std::vector<RecentEntry>& entries) {
    // Clearing deletes the actions the menu owns, and their connections go with them. The list of
    // shown addresses is refilled in step, as apply compares against it.
    recentMenu_->clear();
    recentShown_.clear();
    for (const RecentEntry& entry : entries) {
        QAction* action = recentMenu_->addAction(QString::fromStdString(entry.title));
        action->setToolTip(QString::fromStdString(entry.path));
        // The address is copied for the handler, because the entry belongs to the caller's table
        // and may be gone when the user clicks.
        const Url url = entry.url;
        connect(action, &QAction::triggered, this, [this, url] { emit recentRequested(url); });
        recentShown_.push_back(entry.url);
    }
}

void Welcome::resizeEvent(QResizeEvent*) { relayout(); }

void Welcome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), welcomeNavy());
}

void Welcome::showEvent(QShowEvent*) {
    relayout();
    // The art is loaded once. A failed load also leaves a value in art_, an empty image, so
    // showing the screen again does not retry it.
    if (!art_ && !loading_) loadArt();
}

void Welcome::loadArt() {
    loading_ = true;
    const int generation = ++generation_;
    loadWelcomeArtAsync(options_.resources + "/" + kLastLightFile, this, [this, generation](std::optional<QImage> art) {
        // Only the latest load may report: if load 2 began before load 1 answered, the answer of
        // load 1 would find 1 against 2 and be dropped, leaving loading_ set for load 2.
        if (generation != generation_) return;
        loading_ = false;
        art_ = std::move(art);
        if (!art_) art_ = QImage();  // tried: nothing to show
        showArt();
        emit artLoaded();
    });
}

// Waits by running the event loop, so other handlers, including ones that change this screen, can
// run during the call. The time is checked between passes of about 20 ms. True means that the load
// has ended, not that a picture was found.
bool Welcome::waitForArt(int milliseconds) {
    if (!art_ && !loading_) loadArt();
    QElapsedTimer timer;
    timer.start();
    while (loading_ && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return !loading_;
}

void Welcome::showArt() {
    const QImage image = art_ ? *art_ : QImage();
    const bool loaded = !image.isNull();
    const bool paintingSize = image.width() == kPaintingWidth && image.height() == kPaintingHeight;
    bool pipeline = false;
    // The shaders are read and the pipeline is tested only when nothing else already rules out
    // movement.
    if (loaded && paintingSize && !reduceMotion_ && options_.allowAnimation)
        pipeline = lakePipelineAvailable(LakeShaders::read(options_.resources));
    shown_ = welcomePainting(loaded, paintingSize, reduceMotion_, pipeline);
    if (shown_ == WelcomePainting::moving) {
        if (!surface_) {
            surface_ = new LakeSurface(LakeShaders::read(options_.resources), *options_.clock, this);
            // A new child starts on top of its siblings and would cover the text and buttons; here
            // it goes directly beneath the shade. The surface is kept and reused while the
            // painting keeps moving.
            surface_->stackUnder(shade_);
        }
        surface_->show(image);
        surface_->setVisible(true);
        still_->hide();
    } else {
        delete surface_;
        // The pointer must be cleared, as relayout and the next call test it to see whether a
        // surface exists.
        surface_ = nullptr;
        static_cast<StillPainting*>(still_)->setImage(image);
        still_->setVisible(shown_ == WelcomePainting::still);
    }
    // A surface just created has no place yet; relayout gives it the painting's rectangle.
    relayout();
}

void Welcome::relayout() {
    // Laid out when shown: the window refreshes the screen on every change of the studio.
    if (!isVisible()) return;
    const double W = width(), H = height();
    layout_ = welcomeLayout(W, H);
    const double s = layout_.scale, m = layout_.margin;

    const ViewRect& p = layout_.painting;
    // The edges are rounded outwards so that no gap shows at the sides. With x at -10.4 and a
    // width of 100.2, the left edge becomes -11, the right one 90 and the width 101.
    const QRect painting(int(std::floor(p.x)), int(std::floor(p.y)), int(std::ceil(p.x + p.width) - std::floor(p.x)),
                         int(std::ceil(p.y + p.height) - std::floor(p.y)));
    still_->setGeometry(painting);
    if (surface_) surface_->setGeometry(painting);
    shade_->setGeometry(rect());

    // The top row: icon and name at the leading side, Recent and Ask at the trailing one.
    const int rowTop = 22, rowHeight = 44;
    icon_->setPixmap(applicationIcon().pixmap(QSize(44, 44), devicePixelRatioF()));
    icon_->setGeometry(int(std::lround(layout_.topLeading)), rowTop, 44, 44);
    const QSize nameSize = name_->sizeHint();
    // QRect::right() is the last column inside the icon, so 1 is added to reach its edge and 6
    // more for the gap.
    name_->setGeometry(icon_->geometry().right() + 1 + 6, rowTop + (rowHeight - nameSize.height()) / 2, nameSize.width(),
                       nameSize.height());
    // Placed from the trailing edge inwards: with the edge at 940 and Ask 120 wide, Ask starts at
    // 820 and Recent ends at 810. A hidden button takes neither width nor gap.
    int trailing = int(std::lround(W - m));
    for (LensButton* button : {ask_, recent_}) {
        if (button->isHidden()) continue;
        const QSize size = button->sizeHint();
        trailing -= size.width();
        button->setGeometry(trailing, rowTop + (rowHeight - size.height()) / 2, size.width(), size.height());
        trailing -= 10;
    }

    // The text column, centred vertically at the margin.
    const WelcomeHeadline words = welcomeHeadline(content_.hasContent);
    // Letter spacing is set in absolute pixels, so for the headline it is multiplied by the same
    // scale as the type; unscaled, small titles would be squeezed too tightly.
    headline_->configure(QString::fromStdString(words.first), QString::fromStdString(words.second),
                         tracked(systemFont(int(std::lround(layout_.titleSize)), QFont::Normal), -2.2 * s),
                         tracked(titleFont(font_, s), -3.4 * s), -19 * s);
    const QFont body = tracked(systemFont(int(std::lround(layout_.descriptionSize))), -0.2);
    if (content_.hasContent) {
        description_->setSet(content_.projectTitle, QString::fromStdString(fileCountText(content_.itemCount)), body,
                             450 * s);
    } else {
        description_->setParagraph(
            QStringLiteral("Create a project folder or drop photos and clips here to start editing."), body, 356 * s);
    }
    // The sizes are asked for only after the words, fonts and widths above are set, since they
    // depend on them.
    const QSize headlineSize = headline_->sizeHint(), descriptionSize = description_->sizeHint();
    const int above = int(std::lround(17 * s)), below = int(std::lround(28 * s)), buttons = 50;
    const int total = headlineSize.height() + above + descriptionSize.height() + below + buttons;
    const int left = int(std::lround(m));
    // Centres the whole column. At scale 1, a headline 150 high and a description 50 high give 150
    // + 17 + 50 + 28 + 50 = 295; in a height of 795 the column starts at 250 and its buttons at
    // 495.
    int y = int(std::lround((H - total) / 2));
    headline_->setGeometry(left, y, headlineSize.width(), headlineSize.height());
    y += headlineSize.height() + above;
    description_->setGeometry(left, y, descriptionSize.width(), descriptionSize.height());
    y += descriptionSize.height() + below;
    int x = left;
    // A hidden Continue is passed over, so New project moves to the margin. Each button is centred
    // in the row of 50, with 12 between neighbours.
    for (LensButton* button : {continue_, new_, open_}) {
        if (button->isHidden()) continue;
        const QSize size = button->sizeHint();
        button->setGeometry(x, y + (buttons - size.height()) / 2, size.width(), size.height());
        x += size.width() + 12;
    }
}

}  // namespace kelmo
