// Figures that change in place keep their width as they change: every one of them is
// set with equal-width digits, also where the desktop's font has proportional ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>

#include <functional>

#include "app/AppFixtures.h"
#include "ui/Appearance.h"
#include "delivery/views/DeliverySheet.h"
#include "delivery/views/Receipt.h"
#include "timeline/player/TimelineMixerHost.h"
#include "timeline/player/views/SamplePeakButton.h"
#include "timeline/player/views/TimelineMixer.h"
#include "viewer/views/ViewerTools.h"
#include "viewer/views/ViewerZoomControls.h"

namespace kelmo {
namespace {

// Does nothing on each call: the mixer needs a host to be constructed, and this test only reads a
// font from it.
struct QuietMixerHost final : TimelineMixerHost {
    void applyMix(const TimelineMix&, bool) override {}
    void toggleSolo() override {}
    void toggleMute() override {}
    void detachAudio() override {}
    void cutToBeat() override {}
    void soundAction(const TimelineDraft::SoundAction&) override {}
    void reconnect(const Url&) override {}
    void close() override {}
};

// The desktop font for the test: a face whose digits differ in width.
class ProportionalDesktopFont {
public:
    // Keeps the previous font before replacing it, and the destructor puts it back so that later
    // tests in the same program are not measured with this face.
    ProportionalDesktopFont() : saved_(QApplication::font()) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(KELMO_RESOURCES "/InstrumentSerif-Italic.ttf"));
        // A font that fails to load yields an empty family list, and value(0) then gives an empty
        // name instead of reading past the end. The assertion at the start of the test judges
        // whatever face results.
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPixelSize(13);
        QApplication::setFont(font);
    }
    ~ProportionalDesktopFont() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

TEST(TabularFigures, FiguresThatChangeInPlaceUseEqualWidthDigits) {
    test::Shell shell;
    shell.openSet(2);
    // Set before any of the widgets below is built, since they start out from the application's
    // font.
    const ProportionalDesktopFont desktop;
    ASSERT_FALSE(hasTabularDigits(QApplication::font())) << "the test needs a font with proportional digits";
    QuietMixerHost host;
    struct Case {
        const char* what;
        // A std::function because some rows capture the shell and the host. The font is returned
        // by value, as the widget it came from is gone when the call ends.
        std::function<QFont()> font;
    };
    const Case cases[] = {
        {"the zoom percentage", [] { return ViewerZoomControls([](const ViewerZoom&) {}).percentageButton()->font(); }},
        {"the still's size", [&] { return ViewerTools(shell.studio()).sizeLabel()->font(); }},
        {"the export report's counts",
         [] {
             DeliveryResult result;
             result.total = 12;
             result.cancelled = true;
             QDialog dialog;
             return Receipt(result, dialog, [] {}).summary()->font();
         }},
        {"the export sheet's Output and Active versions",
         [&] {
             // The view is put into its export state first, as it would be when the sheet is
             // shown.
             shell.studio().view().setPresentExport(true);
             QDialog dialog;
             DeliverySheet sheet(shell.studio(), dialog);
             // The label is found by a piece of its text. Should the wording change, the row fails
             // with its own message instead of passing on a default font.
             for (QLabel* label : sheet.findChildren<QLabel*>())
                 if (label->text().contains(QStringLiteral(" A  \u00b7  "))) return label->font();
             ADD_FAILURE() << "no Active versions value";
             return QFont();
         }},
        {"the mixer's values", [&] { return TimelineMixer(shell.main, host).masterValue()->font(); }},
        {"the peak value", [&] { return SamplePeakButton(shell.main, [](const TimelineMix&) {}).font(); }},
    };
    // An expectation rather than an assertion, so one figure with uneven digits does not hide the
    // others.
    for (const Case& c : cases) EXPECT_TRUE(hasTabularDigits(c.font())) << c.what;
}

}  // namespace
}  // namespace kelmo
