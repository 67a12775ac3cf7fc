/*
 * Lays out a fixed-size help panel and keeps it in step with a GradeHelp flow. Typing, buttons and
 * menu entries call into flow_, and refresh() pulls the resulting state back whenever the flow,
 * the studio or its view reports a change. The scroll area shows either a spinner or a numbered
 * guide; the shown* members record which, so that refresh() replaces the content just when it
 * differs. The label pointers for the guide belong to that content and must be renewed or cleared
 * along with it.
 */
#include "assist/views/GradeHelpSheet.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/Spinner.h"
#include "assist/HelpGuides.h"
#include "assist/views/HelpSnapshotReader.h"
#include "studio/Studio.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The parent owns the label. The secondary color goes through the palette, so no style sheet is
// set on it.
QLabel* label(const QString& text, const QFont& font, bool secondaryStyle, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    if (secondaryStyle) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, secondaryText());
        l->setPalette(palette);
    }
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,38); border: none;"));
    return line;
}

// None of these is in kEditAndSave, so the menu places those that allHelpTopics() returns under
// "Other guides" as well.
constexpr HelpTopic kQuickTopics[] = {HelpTopic::whiteBalance, HelpTopic::matchScene, HelpTopic::exportFiles};
// The order here is the order in the menu. A topic left out of this list falls under "Other
// guides" by itself, as long as allHelpTopics() returns it.
constexpr HelpTopic kEditAndSave[] = {
    HelpTopic::saveAndReopen, HelpTopic::zoomAndFocus, HelpTopic::denoise,   HelpTopic::cropAndStraighten,
    HelpTopic::localMasks,    HelpTopic::trimClip,     HelpTopic::editVideo, HelpTopic::resizeOnExport,
};

}  // namespace

// The flow gets the user defaults just when the studio persists, and a null pointer otherwise.
// build() has to come before the callbacks and the closing refresh(), which writes to the widgets
// it creates and fills the labels it leaves empty.
GradeHelpSheet::GradeHelpSheet(Studio& studio, std::shared_ptr<LanguageModel> model, QWidget* parent)
    : QWidget(parent), studio_(studio), flow_(std::make_unique<GradeHelp>(studio.main(), std::move(model), studio.persists() ? studio.userDefaults() : nullptr)) {
    setObjectName(QStringLiteral("gradeHelp"));
    build();
    flow_->onChange = [this] { refresh(); };
    connect(&studio_, &Studio::changed, this, [this] { refresh(); });
    connect(&studio_.view(), &ViewState::changed, this, [this] { refresh(); });
    refresh();
}

GradeHelpSheet::~GradeHelpSheet() {
    // The callback goes first, so a change reported while the lookup is being cancelled cannot run
    // refresh() on a sheet that is being destroyed. The studio connections need no such step,
    // since Qt drops them with their context object.
    flow_->onChange = nullptr;
    flow_->cancelLookup();
}

void GradeHelpSheet::build() {
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(15);

    // Header: the title and the session's status line, and Done.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Ask Kelmo"), textFont(TextStyle::title2, QFont::Bold), false, this));
    statusLine_ = label({}, systemFont(15), true, this);
    statusLine_->setObjectName(QStringLiteral("helpStatusLine"));
    titles->addWidget(statusLine_);
    header->addLayout(titles);
    header->addStretch(1);
    done_ = new LensButton(QStringLiteral("Done"), this);
    done_->setFramed(true);
    done_->setControlSize(ControlSize::regular);
    connect(done_, &QAbstractButton::clicked, this, &GradeHelpSheet::doneClicked);
    header->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The question and Ask/Stop.
    auto* ask = new QHBoxLayout;
    ask->setSpacing(10);
    question_ = new QLineEdit(this);
    question_->setPlaceholderText(QStringLiteral("Ask about editing, saving or export"));
    question_->setFont(systemFont(15));
    question_->setTextMargins(6, 0, 6, 0);
    // textEdited fires for the user's typing but not for setText, so the correction in
    // questionEdited does not call itself again.
    connect(question_, &QLineEdit::textEdited, this, &GradeHelpSheet::questionEdited);
    // Return asks and does not stop a lookup, unlike the button, which does either.
    connect(question_, &QLineEdit::returnPressed, this, [this] { flow_->ask(); });
    ask->addWidget(question_, 1);
    ask_ = new LensButton(QStringLiteral("Ask"), this);
    ask_->setFramed(true);
    ask_->setControlSize(ControlSize::large);
    connect(ask_, &QAbstractButton::clicked, this, [this] { flow_->askOrStop(); });
    ask->addWidget(ask_);
    // Read after the button has its frame and control size, which its size hint may depend on; the
    // field then lines up with it.
    question_->setFixedHeight(ask_->sizeHint().height());
    column->addLayout(ask);

    // The quick topics and the browser.
    auto* topics = new QHBoxLayout;
    topics->setSpacing(8);
    for (HelpTopic topic : kQuickTopics) {
        auto* button = new LensButton(q(title(topic)), this);
        button->setFramed(true);
        button->setControlSize(ControlSize::small);
        connect(button, &QAbstractButton::clicked, this, [this, topic] { flow_->showTopic(topic); });
        topics->addWidget(button);
        quick_.push_back(button);
    }
    topics->addStretch(1);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("Browse topics"));
    browse_->setPopupMode(QToolButton::InstantPopup);
    browse_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    browse_->setCursor(Qt::PointingHandCursor);
    browse_->setStyleSheet(QStringLiteral(
        "QToolButton { padding: 3px 22px 3px 10px; border: 1px solid rgba(255,255,255,56); border-radius: 6px; }"
        "QToolButton:hover { background: rgba(255,255,255,18); }"
        "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 7px; }"));
    menu_ = new QMenu(browse_);
    auto add = [this](HelpTopic topic) {
        menu_->addAction(q(title(topic)), this, [this, topic] { flow_->showTopic(topic); });
    };
    menu_->addSection(QStringLiteral("Edit and save"));
    for (HelpTopic topic : kEditAndSave) add(topic);
    menu_->addSection(QStringLiteral("Other guides"));
    for (HelpTopic topic : allHelpTopics()) {
        // Keeps a topic from appearing in both sections. HelpTopic::other is left out too, as it
        // stands for the page titled "Try a different question" and is not a guide to pick.
        const bool editAndSave = std::find(std::begin(kEditAndSave), std::end(kEditAndSave), topic) != std::end(kEditAndSave);
        if (!editAndSave && topic != HelpTopic::other) add(topic);
    }
    browse_->setMenu(menu_);
    topics->addWidget(browse_);
    column->addLayout(topics);

    column->addWidget(divider(this));

    // The guide.
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the sheet's own background show behind the guide.
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    column->addWidget(divider(this));

    // The footer: what runs where.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    auto* shield = new QLabel(this);
    shield->setPixmap(symbolPixmap(QStringLiteral("lock.shield"), QSize(22, 22), secondaryText(), devicePixelRatioF()));
    shield->setFixedSize(22, 22);
    footer->addWidget(shield, 0, Qt::AlignVCenter);
    auto* notes = new QVBoxLayout;
    notes->setSpacing(4);
    footer_ = label({}, textFont(TextStyle::body), false, this);
    footer_->setWordWrap(true);
    notes->addWidget(footer_);
    modelSwitch_ = new QCheckBox(QStringLiteral("Use the on-device language model for questions and prompts"), this);
    modelSwitch_->setFont(textFont(TextStyle::caption));
    // toggled also fires for changes made in code, so the flow is told just when its setting
    // really differs.
    connect(modelSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != flow_->useLocalHelpModel()) flow_->setUseLocalHelpModel(on);
    });
    notes->addWidget(modelSwitch_);
    caption_ = label({}, textFont(TextStyle::caption), true, this);
    caption_->setWordWrap(true);
    notes->addWidget(caption_);
    footer->addLayout(notes, 1);
    column->addLayout(footer);
}

void GradeHelpSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on each show, so the user can type a question at once when the sheet is opened again.
    question_->setFocus(Qt::OtherFocusReason);
}

void GradeHelpSheet::questionEdited(const QString& text) {
    // A named local, because setQuestion receives a view into these bytes and they must outlive
    // the call.
    const QByteArray utf8 = text.toUtf8();
    flow_->setQuestion(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    const QString kept = q(flow_->question());
    // The flow may keep a different text from the one typed, and the field then shows what was
    // kept. The comparison matters because setText moves the cursor to the end, which would
    // disturb typing in the middle of a question.
    if (kept != text) question_->setText(kept);
}

void GradeHelpSheet::refresh() {
    // Read once per refresh, so the status line, the chosen topic and its steps describe the same
    // state.
    const HelpSnapshot snapshot = readHelpSnapshot(studio_);
    statusLine_->setText(q(HelpGuides::statusLine(snapshot)));

    const bool lookingUp = flow_->lookingUp();
    ask_->setText(lookingUp ? QStringLiteral("Stop") : QStringLiteral("Ask"));
    ask_->setEnabled(flow_->canAskOrStop());

    if (lookingUp) {
        // Done once per lookup; a refresh during the search would otherwise replace the spinner
        // with a new one.
        if (!shownLookingUp_) showLookingUp();
    } else {
        const HelpTopic topic = flow_->resolvedTopic(snapshot);
        std::vector<std::string> steps = HelpGuides::guide(topic, snapshot);
        // A refresh with the same topic and steps keeps the present labels, and with them the
        // reader's text selection. After a lookup the rebuild is forced, because showLookingUp has
        // cleared topicStatus_, which the line after this one uses.
        if (shownLookingUp_ || shownGuide_ != topic || steps != shownSteps_) rebuildGuide(topic, steps);
        topicStatus_->setText(q(flow_->status()));
    }

    // A reason means that the model cannot be used: the footer then explains why and the switch is
    // hidden. With no reason it is the other way round.
    const auto reason = flow_->unavailableReason();
    footer_->setVisible(reason.has_value());
    if (reason) footer_->setText(q(*reason + " Local search is available."));
    modelSwitch_->setVisible(!reason);
    {
        // Mirroring the flow's setting into the box must not look like a click. The inner scope
        // ends the blocking right after setChecked.
        const QSignalBlocker quiet(modelSwitch_);
        modelSwitch_->setChecked(flow_->useLocalHelpModel());
    }
    // The model's caption needs both the setting and an available model; a setting left on while
    // the model is unavailable gets the search wording.
    caption_->setText(flow_->useLocalHelpModel() && !reason
                          ? QStringLiteral("Ask Kelmo reads your question and adds tips from your settings locally. "
                                           "Nothing is uploaded or edited.")
                          : QStringLiteral("Search and guides run on this computer. Nothing is uploaded or edited."));
}

void GradeHelpSheet::showLookingUp() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(16, content));
    row->addWidget(label(QStringLiteral("Finding a guide on this computer…"), textFont(TextStyle::body), true, content));
    row->addStretch(1);
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the new content and deletes the old one, labels included.
    // The pointers into it are therefore cleared below, and refresh() leaves topicStatus_ alone
    // while a lookup runs.
    scroll_->setWidget(content);
    topicTitle_ = nullptr;
    topicStatus_ = nullptr;
    steps_.clear();
    shownGuide_.reset();
    shownSteps_.clear();
    shownLookingUp_ = true;
}

void GradeHelpSheet::rebuildGuide(HelpTopic topic, const std::vector<std::string>& steps) {
    // False right after a lookup even if the answer is the guide shown before, so that guide opens
    // at its top.
    const bool sameTopic = !shownLookingUp_ && shownGuide_ == topic;
    // Read before setWidget swaps the content, while the bar still describes the old guide.
    const int scrolled = scroll_->verticalScrollBar()->value();

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 8, 0);
    stack->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    topicTitle_ = label(topic == HelpTopic::other ? QStringLiteral("Try a different question") : q(title(topic)),
                        textFont(TextStyle::headline), false, content);
    titleRow->addWidget(topicTitle_);
    titleRow->addStretch(1);
    topicStatus_ = label({}, textFont(TextStyle::caption), true, content);
    titleRow->addWidget(topicStatus_, 0, Qt::AlignVCenter);
    stack->addLayout(titleRow);

    // The old pairs point at labels that setWidget is about to delete; the loop refills the list
    // from the new content.
    steps_.clear();
    QFont numberFont = textFont(TextStyle::body, QFont::DemiBold);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(9);
        auto* number = label(QString::number(i + 1), numberFont, false, content);
        QPalette palette = number->palette();
        palette.setColor(QPalette::WindowText, accentColor());
        number->setPalette(palette);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // In a proportional font a 1 can be narrower than an 8. The shared minimum width, with
        // right alignment, keeps the texts of steps 1 to 9 starting at the same place.
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("8")));
        auto* text = label(q(steps[i]), textFont(TextStyle::body), false, content);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The row's height is the text's height for its width.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        text->setSizePolicy(policy);
        row->addWidget(number);
        row->addWidget(text, 1);  // no alignment: the item keeps the label's height for its width
        stack->addLayout(row);
        steps_.emplace_back(number, text);
    }
    // Takes up the spare height, so a short guide stays at the top instead of spreading its rows.
    stack->addStretch(1);

    scroll_->setWidget(content);
    // A new topic starts at the top; new facts for the same topic keep the place.
    scroll_->verticalScrollBar()->setValue(sameTopic ? scrolled : 0);
    // Recorded for the comparison in the next refresh(); without it the guide would be rebuilt on
    // each change.
    shownGuide_ = topic;
    shownSteps_ = steps;
    shownLookingUp_ = false;
}

}  // namespace kelmo
