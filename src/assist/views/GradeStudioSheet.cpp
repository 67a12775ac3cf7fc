/*
 * Builds the Visual Grade dialog's widgets and keeps them in step with a GradeStudio model that it
 * owns. Control runs in a loop: user input calls a setter or action on the model, the model emits
 * changed, and refresh rewrites the widgets from the model's state. The widgets must all exist
 * before the first refresh, and the model is started only after the signal is connected.
 * Confirmation of a replacing save takes the same loop, as a flag in the model that makes refresh
 * open the alert. Converted pictures are shared through a small static cache, so all of this
 * belongs on the main thread.
 */
#include "assist/views/GradeStudioSheet.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/SheetAlert.h"
#include "ui/SegmentStyle.h"
#include "ui/SheetRegistry.h"
#include "assist/VisualGradeSheet.h"
#include "assist/views/GradeControl.h"
#include "assist/views/GradeSheetParts.h"
#include "assist/views/GradeStudio.h"
#include "assist/views/GradeWipe.h"
#include "studio/Studio.h"
#include "viewer/views/InspectableFrame.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {
namespace {

// Both overloads decode UTF-8. The string_view one passes the length along, so its text needs no
// terminating null.
QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// HexArgb keeps the alpha channel, so a translucent secondary text colour stays translucent in the
// style sheet.
QString colorStyle(const QColor& color) { return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)); }

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.12);"));
    return line;
}

// The picture of a bitmap, converted once while the bitmap's storage lives.
QImage pictureOf(const pixel::Bitmap& bitmap) {
    // Holding the storage, not just its address, is what makes the lookup sound: while an entry
    // lives, its address cannot be reused by another bitmap's pixels. The price is that up to
    // eight pixel buffers stay alive after the model has let them go.
    struct Entry {
        std::shared_ptr<std::byte[]> storage;
        QImage image;
    };
    static std::vector<Entry> cache;  // main thread only; the last few pictures
    // A match is decided by storage identity, not by comparing pixels. A bitmap with null storage
    // never matches and is converted anew on each call.
    for (const auto& entry : cache)
        if (entry.storage && entry.storage == bitmap.storage()) return entry.image;
    QImage image = viewerTileImage(bitmap);
    cache.push_back({bitmap.storage(), image});
    // Entries leave in order of insertion, and a hit does not move its entry back. With eight
    // held, a ninth conversion drops the first one, even if that was just shown.
    if (cache.size() > 8) cache.erase(cache.begin());
    return image;
}

// The #promptRow selector confines the background and border to the row itself; without it the
// line edit and the send button inside would take them too.
QString promptRowStyle(bool focused) {
    return focused ? QStringLiteral("#promptRow { background: rgba(0,0,0,0.23); border-radius: 13px;"
                                    " border: 1.5px solid rgba(42,191,255,0.85); }")
                   : QStringLiteral("#promptRow { background: rgba(0,0,0,0.23); border-radius: 13px;"
                                    " border: 1px solid rgba(255,255,255,0.15); }");
}

QColor orange() { return QColor(255, 159, 10); }

}  // namespace

// When no defaults are passed, the studio's own are used. The sheet is a child of the dialog,
// which therefore deletes it, while the studio is only referenced and has to outlive it.
GradeStudioSheet::GradeStudioSheet(Studio& studio, QDialog& dialog, UserDefaults* defaults)
    : QWidget(&dialog), studio_(studio), dialog_(dialog),
      model_(std::make_unique<GradeStudio>(studio, defaults ? defaults : studio.userDefaults())) {
    dialog.setMinimumSize(792, 522);
    dialog.resize(884, 568);
    // The selector matches a dialog whose object name is "sheet", so the background is not applied
    // to the child widgets.
    dialog.setStyleSheet(QStringLiteral("QDialog#sheet { background: #1e1f22; }"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 22, 22, 22);
    root->setSpacing(16);
    root->addWidget(makeHeader());
    // Page 0 is the editor and page 1 the notice that the shot changed. refresh picks them by
    // number, so the order of the two addWidget calls below matters. The footer stays outside the
    // stack, which leaves Cancel reachable on either page.
    content_ = new QStackedWidget(this);
    auto* main = new QWidget(content_);
    auto* columns = new QHBoxLayout(main);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(22);
    columns->addWidget(makeLeft(), 1);
    columns->addWidget(makeRight());
    content_->addWidget(main);
    content_->addWidget(makeStale());
    root->addWidget(content_, 1);
    root->addWidget(divider(this));
    root->addWidget(makeFooter());

    // A successful save closes the dialog as accepted, while Cancel closes it as rejected.
    model_->setDismiss([this] { dialog_.accept(); });
    connect(model_.get(), &GradeStudio::changed, this, &GradeStudioSheet::refresh);
    // The first refresh fills the widgets from the model's initial state. Starting comes last, so
    // that a change the tasks publish finds a connected and filled sheet.
    refresh();
    model_->start();
}

GradeStudioSheet::~GradeStudioSheet() {
    // The child widgets are deleted by the QWidget base destructor, after the model_ member is
    // already gone. Both paths between them are therefore cut here: no changed signal may reach
    // refresh during teardown, and no closing popover may call into the destroyed model.
    model_->disconnect(this);
    // The popover closing with the sheet writes nothing back.
    summary_->onPopoverClosed = nullptr;
}

QWidget* GradeStudioSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* symbol = new QLabel(header);
    symbol->setPixmap(symbolPixmap(QStringLiteral("camera.filters"), {23, 23}, accentColor(), devicePixelRatioF()));
    row->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Visual Grade"), header);
    title->setFont(systemFont(20, QFont::Bold));
    row->addWidget(title);
    // The label has the row's stretch, so it absorbs a narrow window by eliding a long name in the
    // middle instead of pushing the privacy button out.
    fileName_ = new ElidedLabel(Qt::ElideMiddle, header);
    fileName_->setFont(textFont(TextStyle::callout));
    fileName_->setColor(secondaryText());
    fileName_->setText(q(model_->fileName()));
    row->addWidget(fileName_, 1);
    row->addSpacing(8);

    privacy_ = new QToolButton(header);
    privacy_->setText(QStringLiteral("On this computer"));
    privacy_->setIcon(symbolIcon(QStringLiteral("lock.fill")));
    privacy_->setIconSize({12, 12});
    privacy_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A press opens the menu at once; the button has no action of its own.
    privacy_->setPopupMode(QToolButton::InstantPopup);
    privacy_->setFont(textFont(TextStyle::callout));
    privacy_->setToolTip(QStringLiteral("On-device prompt settings. No photo, video or prompt uploads."));
    privacy_->setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(255,255,255,0.08);"
                                           " border: 1px solid rgba(255,255,255,0.14); border-radius: 13px;"
                                           " padding: 4px 12px; }"
                                           "QToolButton::menu-indicator { image: none; width: 0; }"
                                           "QToolButton:pressed { background: rgba(255,255,255,0.16); }"));
    auto* menu = new QMenu(privacy_);
    // Two notes: choosing them does nothing.
    menu->addAction(QString::fromUtf8("Local prompts work on this computer. Try \xE2\x80\x9Clift shadows\xE2\x80\x9D or "
                                   "\xE2\x80\x9Cslightly warmer\xE2\x80\x9D."));
    menu->addSeparator();
    menu->addAction(
        QStringLiteral("Kelmo analyzes the frame on this computer. Photos, videos and prompts stay here."));
    privacy_->setMenu(menu);
    row->addWidget(privacy_);
    return header;
}

QWidget* GradeStudioSheet::makeLeft() {
    auto* left = new QWidget(this);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    preview_ = new GradePreviewBox(left);
    column->addWidget(preview_, 1);

    modeRow_ = new QWidget(left);
    auto* row = new QHBoxLayout(modeRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* picker = new QWidget(modeRow_);
    picker->setFixedWidth(203);
    picker->setAccessibleName(QStringLiteral("Preview"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->setExclusive(true);
    int index = 0;
    // The button id, the slot in modes_ and the place in kAllGradeViewModes are one and the same
    // index. The click handler and refresh both rely on that to get from button to mode and back.
    for (GradeViewMode mode : kAllGradeViewModes) {
        auto* segment = new QToolButton(picker);
        segment->setText(q(rawValue(mode)));
        // Segments are reached with Tab but take no focus from a click, so changing the view does
        // not pull the cursor out of the prompt.
        segment->setFocusPolicy(Qt::TabFocus);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setFixedHeight(24);
        styleSegment(*segment, index, int(kAllGradeViewModes.size()));
        modeGroup_->addButton(segment, index);
        modes_[static_cast<std::size_t>(index)] = segment;
        segments->addWidget(segment);
        ++index;
    }
    // idClicked reports clicks only, so the setChecked calls in refresh do not come back here as
    // mode changes.
    connect(modeGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { model_->setMode(kAllGradeViewModes[static_cast<std::size_t>(id)]); });
    row->addWidget(picker);
    row->addStretch();
    dragHint_ = new QLabel(modeRow_);
    dragHint_->setFont(textFont(TextStyle::callout));
    dragHint_->setStyleSheet(colorStyle(secondaryText()));
    dragHint_->setText(QStringLiteral("Drag to compare"));
    auto* dragSymbol = new QLabel(modeRow_);
    dragSymbol->setPixmap(symbolPixmap(QStringLiteral("arrow.left.and.right"), {13, 13}, secondaryText(),
                                       devicePixelRatioF()));
    // No member keeps this label. refresh finds it by this name and uses the result without a null
    // test, so the two strings must stay equal.
    dragSymbol->setObjectName(QStringLiteral("dragSymbol"));
    row->addWidget(dragSymbol);
    row->addWidget(dragHint_);
    column->addWidget(modeRow_);
    return left;
}

QWidget* GradeStudioSheet::makeRight() {
    auto* right = new QWidget(this);
    // The fixed width gives extra room from resizing to the picture column, which has the stretch.
    right->setFixedWidth(278);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* promptSection = new QWidget(right);
    auto* section = new QVBoxLayout(promptSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(9);
    auto* heading = new QLabel(QStringLiteral("Describe the look"), promptSection);
    heading->setFont(textFont(TextStyle::headline));
    section->addWidget(heading);
    promptRow_ = new QWidget(promptSection);
    promptRow_->setObjectName(QStringLiteral("promptRow"));
    promptRow_->setAttribute(Qt::WA_StyledBackground);
    promptRow_->setStyleSheet(promptRowStyle(false));
    auto* row = new QHBoxLayout(promptRow_);
    row->setContentsMargins(12, 5, 5, 5);
    row->setSpacing(6);
    prompt_ = new QLineEdit(promptRow_);
    prompt_->setFrame(false);
    prompt_->setPlaceholderText(QString::fromUtf8("Try \xE2\x80\x9C" "cooler, softer light\xE2\x80\x9D"));
    prompt_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; }"));
    prompt_->setFont(systemFont(13));
    prompt_->installEventFilter(this);
    row->addWidget(prompt_, 1);
    send_ = new LensButton(promptRow_);
    send_->setProminent(true);
    // The round 30-point glass button, as the other prompt fields send with.
    send_->setIconOnly(true);
    send_->setFramed(true);
    send_->setSymbol(QStringLiteral("arrow.up"));
    send_->setToolTip(QStringLiteral("Preview this prompt  Return"));
    send_->setAccessibleName(QStringLiteral("Preview prompt"));
    // Clicking the button leaves the focus, and so the cursor, in the prompt.
    send_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(send_);
    section->addWidget(promptRow_);
    // textEdited fires for the user's edits only. With textChanged, the setText in refresh would
    // be reported as typing, and a changed prompt discards the current request and proposal.
    connect(prompt_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setPrompt(text.toStdString()); });
    connect(prompt_, &QLineEdit::returnPressed, this, [this] { model_->previewPrompt(); });
    connect(send_, &QAbstractButton::clicked, this, [this] { model_->previewPrompt(); });
    column->addWidget(promptSection);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (std::size_t i = 0; i < kVisualGradePresets.size(); ++i) {
        auto* card = new PresetCard(q(kVisualGradePresets[i]), right);
        cards_[i] = card;
        // Cards fill two columns row by row: index 3 gives row 1, column 1.
        grid->addWidget(card, int(i / 2), int(i % 2));
        // The handler outlives this loop and captures its own copy of the title. The same title
        // serves as the request's text here and as the key of the card's thumbnail in refresh.
        const std::string title(kVisualGradePresets[i]);
        connect(card, &QAbstractButton::clicked, this, [this, title] { model_->preview(title, true); });
    }
    column->addLayout(grid);

    summary_ = new GradeSummary(right);
    summary_->onToggleAdjustments = [this] { model_->setShowAdjustments(!model_->showAdjustments()); };
    // A popover that closes by itself must lower the flag too; otherwise the next refresh would
    // still pass it as shown.
    summary_->onPopoverClosed = [this] { model_->setShowAdjustments(false); };
    column->addWidget(summary_);
    column->addStretch();

    // Disabled while there is no blended grade, so presses and keys then change nothing.
    strength_ = new GradeControl(QStringLiteral("Strength"), {}, right);
    strength_->setRowSpacing(6);
    strength_->slider().setAccessibleName(QStringLiteral("Grade strength"));
    // The control does not keep the value for itself: refresh writes the model's strength back, so
    // the slider ends up showing what the model accepted.
    connect(strength_, &GradeControl::valueChanged, this, [this](double value) { model_->setStrength(value); });
    column->addWidget(strength_);
    return right;
}

QWidget* GradeStudioSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    note_ = new SymbolLabel(QString(), QString(), footer);
    note_->label().setFont(textFont(TextStyle::callout));
    row->addWidget(note_);
    row->addStretch();
    row->addSpacing(6);
    cancel_ = new LensButton(QStringLiteral("Cancel"), footer);
    cancel_->setFramed(true);
    cancel_->setControlSize(ControlSize::large);
    row->addWidget(cancel_);
    save_ = new LensButton(footer);
    save_->setFramed(true);
    save_->setControlSize(ControlSize::large);
    row->addWidget(save_);
    connect(cancel_, &QAbstractButton::clicked, this, &GradeStudioSheet::cancel);
    connect(save_, &QAbstractButton::clicked, this, &GradeStudioSheet::saveClicked);
    return footer;
}

QWidget* GradeStudioSheet::makeStale() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addStretch();
    auto* symbol = new QLabel(page);
    symbol->setPixmap(symbolPixmap(QStringLiteral("photo"), {44, 44}, secondaryText(), devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("The shot changed"), page);
    title->setFont(systemFont(20, QFont::Bold));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Reopen Visual Grade to use the current frame."), page);
    text->setStyleSheet(colorStyle(secondaryText()));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

int GradeStudioSheet::contentPage() const { return content_->currentIndex(); }

// Works in two steps: while the adjustments are open, the first press only closes them, and the
// next one rejects the dialog.
void GradeStudioSheet::cancel() {
    if (model_->showAdjustments()) {
        model_->setShowAdjustments(false);
        return;
    }
    dialog_.reject();
}

// With a Version B present, nothing is saved yet. Raising the flag makes the model emit changed,
// refresh then opens the alert, and only its Replace button leads to save(true). Without one, the
// save runs directly as unconfirmed.
void GradeStudioSheet::saveClicked() {
    if (model_->snapshot() && model_->hasVersionB()) {
        model_->setConfirmReplace(true);
        return;
    }
    model_->save(false);
}

void GradeStudioSheet::showAlert() {
    // refresh calls this each time it runs with the flag raised, so a box that is already open
    // must not be followed by a second one.
    if (alert_) return;
    // The sheets' one alert form, which gives its two texts, and nothing else in the
    // box, a readable width.
    alert_ = sheetAlert(this, QStringLiteral("Replace Version B?"),
                        QStringLiteral("This replaces the previous B grade for this shot. Version A stays unchanged. "
                                       "Press Ctrl+Z to undo."));
    QPushButton* keep = alert_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* replace = alert_->addButton(QStringLiteral("Replace Version B"), QMessageBox::DestructiveRole);
    // The safe answer is the default one, for Return as for Escape.
    alert_->setDefaultButton(keep);
    alert_->setEscapeButton(keep);
    // The answer is read from the clicked button, so closing the box in any other way counts as
    // Cancel.
    connect(alert_, &QMessageBox::finished, this, [this, replace] {
        QMessageBox* alert = alert_;
        alert_ = nullptr;
        const bool confirmed = alert && alert->clickedButton() == replace;
        // The box is still emitting its finished signal, so it may only be deleted later, from the
        // event loop.
        if (alert) alert->deleteLater();
        // The flag has to fall before the save. alert_ is already null here, so a refresh caused
        // by the save would open a new box if the flag were still up.
        model_->setConfirmReplace(false);
        if (confirmed) model_->save(true);
    });
    // open returns at once, so refresh can finish; the answer arrives later through finished.
    alert_->open();
}

void GradeStudioSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    prompt_->setFocus();
    refresh();
}

bool GradeStudioSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == prompt_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        model_->setPromptFocused(event->type() == QEvent::FocusIn);
    // The focus events are only observed, not consumed, so the line edit still handles them
    // itself.
    return QWidget::eventFilter(watched, event);
}

// Can run any number of times, as it derives everything from the model's present state. The
// prompt's text is set only when it differs, because setText would move the cursor to the end
// while the user types in the middle.
void GradeStudioSheet::refresh() {
    const GradeStudio& m = *model_;
    const auto blended = m.blendedGrade();
    // After a save the editor page stays even if the snapshot is no longer current, so the notice
    // about a changed shot does not replace it while the dialog closes.
    content_->setCurrentIndex(m.isCurrent() || m.saved() ? 0 : 1);

    // The preview box.
    QImage before, after;
    // Until the analysis has delivered its base picture, the studio's own preview stands in; with
    // neither, the image stays null.
    if (m.basePicture())
        before = pictureOf(*m.basePicture());
    else if (studio_.preview())
        before = pictureOf(*studio_.preview());
    if (blended && m.picture()) after = pictureOf(m.picture()->image);
    QString busy;
    // Whether an analysis exists tells the two waits apart: without one the frame is still being
    // analyzed, with one the wait is for the prompt. An empty text means not busy.
    if (m.isBusy()) busy = m.analysis() ? QString::fromUtf8("Reading your prompt\xE2\x80\xA6") : QString::fromUtf8("Analyzing the frame\xE2\x80\xA6");
    preview_->wipe().setMode(m.mode());
    preview_->wipe().setBeforeLabel(q(m.versionLetter()));
    preview_->show(before, after, busy);

    const bool pickable = blended && m.picture();
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        modes_[i]->setEnabled(pickable);
        // An exclusive group ignores unchecking its checked button. The old segment is released
        // only when the loop checks the new one, so the order of the modes makes no difference.
        modes_[i]->setChecked(kAllGradeViewModes[i] == m.mode());
    }
    const bool dragging = m.mode() == GradeViewMode::split && blended;
    dragHint_->setVisible(dragging);
    modeRow_->findChild<QLabel*>(QStringLiteral("dragSymbol"))->setVisible(dragging);

    // The prompt.
    if (prompt_->text().toStdString() != m.prompt()) prompt_->setText(q(m.prompt()));
    // A prompt of blanks alone counts as empty and leaves the button disabled.
    send_->setEnabled(!trimmedPrompt(m.prompt()).empty());
    // Setting a style sheet makes Qt restyle the row and its children, so it is done only when the
    // focus state flips, and once at the start.
    if (m.promptFocused() != promptStyleFocused_ || !styledOnce_) {
        promptStyleFocused_ = m.promptFocused();
        styledOnce_ = true;
        promptRow_->setStyleSheet(promptRowStyle(promptStyleFocused_));
    }
    // Lets the model take the focus away: lowering its flag is enough to make the field give it
    // up.
    if (!m.promptFocused() && prompt_->hasFocus()) prompt_->clearFocus();

    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const std::string title(kVisualGradePresets[i]);
        const auto found = m.presetPictures().find(title);
        // A preset whose thumbnail has not arrived gets a null image; its selection is shown
        // regardless.
        cards_[i]->show(found == m.presetPictures().end() ? QImage() : pictureOf(found->second), m.isPresetSelected(title));
    }

    // The summary.
    SummaryContent summary;
    if (auto warning = m.warning()) summary.warning = q(*warning);
    summary.hasAnalysis = m.analysis().has_value();
    if (m.analysis()) {
        summary.visionResults = m.analysis()->visionResults;
        summary.note = q(m.analysis()->note);
    }
    summary.hasProposal = m.proposal().has_value();
    summary.usedModel = m.proposal() && m.proposal()->usedModel;
    summary.lines = m.adjustmentLines();
    summary.hint = q(m.summaryHint());
    summary.versionLetter = q(m.versionLetter());
    summary_->show(summary, m.showAdjustments());

    strength_->setValue(m.strength());
    strength_->setEnabled(blended.has_value());

    // The footer.
    fileName_->setText(q(m.fileName()));
    if (auto note = kelmo::versionNote(m.snapshot().has_value(), m.hasVersionB(), m.fileName())) {
        note_->setVisible(true);
        note_->set(q(note->symbol), q(note->text), note->warning ? orange() : secondaryText());
    } else {
        note_->setVisible(false);
    }
    // The title is chosen from the same two facts as the note above, so both speak of the same
    // kind of save.
    save_->setText(q(saveButtonTitle(m.snapshot().has_value(), m.hasVersionB())));
    save_->setEnabled(m.canSave());
    // Stays last, so the widgets behind the alert are already up to date when it opens.
    if (m.confirmReplace()) showAlert();
}

void registerVisualGradeSheet(SheetRegistry& host) {
    // No defaults are given, so the sheet uses the studio's. The raw pointer is not a leak to
    // guard against: the dialog is its parent and owns it.
    host.registerSheet(SheetKind::shot, [](Studio& studio, QDialog& sheet) -> QWidget* {
        return new GradeStudioSheet(studio, sheet);
    });
}

}  // namespace kelmo
