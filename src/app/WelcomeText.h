#pragma once
// The welcome screen's two blocks of text: the two-line headline, its second line in
// the title font and a warm white, and the line under it, which names the open set
// and its file count or says how to start.
#include <QFont>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace kelmo {

// The two lines of the headline, the second in the title font and a warm white.
class WelcomeHeadlineView : public QWidget {
public:
    explicit WelcomeHeadlineView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void configure(const QString& first, const QString& second, const QFont& firstFont, const QFont& secondFont,
                   double spacing) {
        first_ = first;
        second_ = second;
        firstFont_ = firstFont;
        secondFont_ = secondFont;
        spacing_ = spacing;
        setAccessibleName(first + QLatin1Char(' ') + second);
        updateGeometry();
        update();
    }
    QString first() const { return first_; }
    QString second() const { return second_; }
    QFont secondFont() const { return secondFont_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString first_, second_;
    QFont firstFont_, secondFont_;
    double spacing_ = 0;
};

// The line under the headline: the open set's title and file count, or how to start.
class WelcomeDescription : public QWidget {
public:
    explicit WelcomeDescription(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    // How to start: a paragraph wrapped at `width`, 4 points between lines.
    void setParagraph(const QString& text, const QFont& font, double width) {
        title_.clear();
        count_.clear();
        paragraph_ = text;
        font_ = font;
        width_ = width;
        setAccessibleName(text);
        lay();
    }
    // The open set: its title on one line, cut in the middle when long, and its count.
    void setSet(const QString& title, const QString& count, const QFont& font, double maxWidth) {
        paragraph_.clear();
        title_ = title;
        count_ = count;
        font_ = font;
        width_ = maxWidth;
        setAccessibleName(title + QLatin1Char(' ') + count);
        lay();
    }
    QString shownTitle() const { return shownTitle_; }
    QString count() const { return count_; }
    QString paragraph() const { return paragraph_; }
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void lay();

    QString paragraph_, title_, count_, shownTitle_;
    QFont font_;
    double width_ = 0, titleWidth_ = 0;
    std::vector<std::pair<QString, double>> lines_;
    QSize size_;
};

}  // namespace kelmo
