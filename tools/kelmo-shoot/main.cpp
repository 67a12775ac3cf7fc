// Measures a shoot as the Grade Shoot sheet does and writes a contact sheet: one row
// per shot with its picture under its own grade (before) and under the proposed
// grade (after), its warning or failure, and the figures matching worked with.
//
//   kelmo-shoot OUT.png [--prompt TEXT] [--strength S] [--consistency C]
//               [--reference FILE] FILE_OR_FOLDER...
//
// The shots keep the order given (a folder's files in name order); the reference is
// the first shot unless --reference names another. The prompt defaults to "Natural
// light", Strength to 1 and Consistency to 0.8, the sheet's starting values. The same
// figures are printed as one line per shot.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "assist/LookPrompt.h"
#include "engine/cameras/CameraConversion.h"
#include "engine/cameras/CameraInput.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/PhysicalMemory.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "records/FileKinds.h"
#include "shoot/ShootAnalysis.h"

namespace {

using namespace kelmo;

constexpr const char* kUsage =
    "Usage: kelmo-shoot OUT.png [--prompt TEXT] [--strength S] [--consistency C] [--reference FILE] "
    "FILE_OR_FOLDER...";
constexpr int kTile = 300;     // long edge of each picture on the sheet
constexpr int kLabel = 330;    // width of the text column
constexpr int kGap = 10;

Url fileUrl(const std::string& path) { return Url::fromFilePath(std::filesystem::absolute(path).lexically_normal().string()); }

// Looks only at the folder's own regular files, not into subfolders. Anything that is not a folder
// is passed through unchecked, so a missing file is not noticed here.
std::vector<std::string> expand(const std::string& argument) {
    namespace fs = std::filesystem;
    if (!fs::is_directory(argument)) return {argument};
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(argument))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    // directory_iterator gives no fixed order. Sorting makes runs repeatable and settles which
    // shot is the default reference; it compares characters, so "10.jpg" comes before "9.jpg".
    std::sort(files.begin(), files.end());
    return files;
}

// The picture of a shot under a grade, as an 8-bit sRGB image at most kTile long.
QImage picture(const Source& source, const Grade& grade, const Engine::CubeLibrary& library) {
    // The source is shrunk before it is developed, so the grade is worked out on a tile of at most
    // 300 pixels and not on the loaded size.
    const pixel::Image developed = Engine::develop(Engine::fitLongEdge(source.image, kTile), grade, library, {},
                                                   std::nullopt, source.time);
    const pixel::Rect extent = developed.extent();
    // A null image tells the caller there is nothing to show; the sheet then gets a plain tile in
    // its place.
    if (extent.isEmpty() || extent.isInfinite()) return {};
    const pixel::Bitmap bitmap = pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8,
                                                                       pixel::ColorSpace::sRGB());
    if (bitmap.empty()) return {};
    QImage image(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.width(), bitmap.height(),
                 static_cast<qsizetype>(bitmap.rowBytes()), QImage::Format_RGBA8888);
    // The QImage above only borrows the bitmap's memory, which is freed on return. The deep copy
    // lets the result outlive it.
    return image.copy();
}

// The sign is always printed, so 0.8 with two decimals gives "+0.80". Callers that want a plain
// figure drop the first character with substr(1), which relies on that sign being there.
std::string signedFigure(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.*f", decimals, v);
    return text;
}

// What the sheet shows for one shot. Rows are collected first because the sheet's height depends
// on their number.
struct Row {
    std::string name;
    // Either stays null when the shot failed or its preview could not be made.
    QImage before, after;
    std::vector<std::string> lines;
    // Colors only the first of the lines; the others are drawn in grey.
    QColor accent;
};

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the QGuiApplication is made, which picks its platform plugin then.
    // Offscreen needs no display, while the application object is still needed to draw text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::string prompt = "Natural light";
    double strength = 1.0, consistency = 0.8;
    std::optional<std::string> referenceArgument;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--prompt" && hasValue) {
            prompt = argv[++i];
        } else if (arg == "--strength" && hasValue) {
            strength = std::stod(argv[++i]);
        } else if (arg == "--consistency" && hasValue) {
            consistency = std::stod(argv[++i]);
        } else if (arg == "--reference" && hasValue) {
            referenceArgument = argv[++i];
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    const std::string out = positional.front();
    std::vector<Frame> shots;
    // Starts at 1 because the first positional argument is the output. Options may stand between
    // the files without changing their order.
    for (std::size_t i = 1; i < positional.size(); ++i)
        for (const std::string& file : expand(positional[i])) shots.push_back(Frame{fileUrl(file)});
    // Reached when the folders given hold no files; it also keeps shots.front() below valid.
    if (shots.empty()) {
        std::cerr << "kelmo-shoot: no files\n";
        return 2;
    }
    // Goes through the same fileUrl as the shots, so "x/../a.jpg" and "a.jpg" give equal URLs and
    // the comparison that marks the reference row works.
    const Url reference = referenceArgument ? fileUrl(*referenceArgument) : shots.front().url;

    Engine::CubeLibrary library(builtInCameraCubes().begin(), builtInCameraCubes().end());
    library.insert_or_assign("Winter", Cube::loadWinter(Url::fromFilePath(std::string(KELMO_RESOURCES) + "/Winter.rgba")));

    try {
        // From here on the prepared frames stand in for shots: they are measured, and their order
        // is the order of the rows.
        const CameraInput::Prepared prepared = CameraInput::prepare(shots, true);
        const unsigned concurrency = shoot::shootConcurrency(physicalMemoryBytes());
        // Progress rewrites one line on standard error, which leaves standard output to the line
        // per shot.
        const shoot::ShootGrade measured = shoot::analyzeShoot(
            prepared.frames, reference, library,
            [](int done, int total) { std::fprintf(stderr, "\rmeasured %d of %d", done, total); },
            shoot::MeasureServices::standard(), concurrency, CancellationToken::none());
        std::fprintf(stderr, "\n");

        LookPromptOptions options;
        options.classifier = [](const std::string& text, const CancellationToken& token) { return classifyLook(text, token); };
        const LookPromptResult parsed = parseLookPromptNow(prompt, options, CancellationToken::none());
        // Measuring takes neither the prompt nor the two figures; they enter only here, so one
        // measurement could serve several proposals.
        const auto proposals = measured.propose(parsed.intent, strength, consistency);

        std::vector<Row> rows;
        for (const Frame& frame : prepared.frames) {
            Row row;
            row.name = frame.url.lastPathComponent();
            if (frame.url == reference) row.name += "  (reference)";
            std::string summary = row.name;
            if (auto failed = measured.failures.find(frame.url); failed != measured.failures.end()) {
                row.lines = {"Failed: " + failed->second};
                row.accent = QColor(255, 110, 90);
                summary += " | failed: " + failed->second;
            } else {
                // A frame without a failure must have an entry in shots, proposals, notes and
                // readingCounts, since at() throws for a missing key.
                const shoot::Shot& shot = measured.shots.at(frame.url);
                const Grade& start = shot.grade;
                const Grade& proposed = proposals.at(frame.url);
                const double position = isClipFile(frame.url.path()) ? 0.5 : 0.15;
                // A failed preview costs only the pictures: its message becomes the row's first
                // line and the measured figures still follow.
                try {
                    // Loaded once at 600 pixels for both pictures; picture() then brings each down
                    // to the tile.
                    const Source source = Engine::loadSource(frame, kTile * 2, position);
                    row.before = picture(source, start, library);
                    row.after = picture(source, proposed, library);
                } catch (const Problem& p) {
                    row.lines.push_back(std::string("Preview: ") + p.what());
                }
                const std::string warning = shot.warning.value_or("no warning");
                // Amber for a warning, green without one; failed shots got red above.
                row.accent = shot.warning ? QColor(255, 190, 70) : QColor(140, 210, 140);
                row.lines.push_back(warning);
                row.lines.push_back(measured.notes.at(frame.url));
                row.lines.push_back("measured " + signedFigure(shot.exposure, 2) + " EV, " +
                                    std::to_string(measured.readingCounts.at(frame.url)) + " reading(s)");
                row.lines.push_back("exposure " + signedFigure(start.exposure, 2) + " -> " +
                                    signedFigure(proposed.exposure, 2));
                row.lines.push_back("warmth " + signedFigure(start.warmth, 1) + " -> " + signedFigure(proposed.warmth, 1) +
                                    ", tint " + signedFigure(start.tint, 1) + " -> " + signedFigure(proposed.tint, 1));
                row.lines.push_back("shadows " + signedFigure(proposed.shadows, 0) + ", highlights " +
                                    signedFigure(proposed.highlights, 0) + ", contrast " +
                                    signedFigure(proposed.contrast(), 0) + ", color " + signedFigure(proposed.color, 0));
                row.lines.push_back("look " + proposed.look + " " + signedFigure(proposed.mix, 2).substr(1));
                // This is the shot's own optional figure, not the warmth of either grade, and the
                // line is left out when there is none.
                if (shot.warmth) row.lines.push_back("cast to correct: warmth " + signedFigure(*shot.warmth, 1));
                // Joins the same lines for the printed output, as in "a.jpg | no warning, ...".
                for (std::size_t i = 0; i < row.lines.size(); ++i) summary += (i ? ", " : " | ") + row.lines[i];
            }
            // Printed before the sheet is drawn, so the figures are out even if the sheet cannot
            // be saved.
            std::printf("%s\n", summary.c_str());
            rows.push_back(std::move(row));
        }

        // Two pictures and the text column with four gaps: 10 + 300 + 10 + 300 + 10 + 330 + 10 =
        // 970 pixels.
        const int width = kGap + kTile + kGap + kTile + kGap + kLabel + kGap;
        const int header = 46;
        const int rowHeight = kTile + kGap;
        // Three shots give 46 + 3 * 310 + 10 = 986 pixels.
        QImage sheet(width, header + rowHeight * int(rows.size()) + kGap, QImage::Format_RGB32);
        // A new QImage holds undefined pixels until it is filled.
        sheet.fill(QColor(28, 29, 32));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        // Sizes are set in pixels because the text rectangles are, so the text fits them whatever
        // the resolution.
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(QColor(235, 235, 238));
        painter.drawText(QRect(kGap, 0, width - 2 * kGap, header), Qt::AlignVCenter,
                         QString::fromStdString("\"" + prompt + "\"  Strength " + signedFigure(strength, 2).substr(1) +
                                                "  Consistency " + signedFigure(consistency, 2).substr(1) +
                                                "    before | after"));
        font.setPixelSize(13);
        painter.setFont(font);
        int y = header;
        for (const Row& row : rows) {
            // Captures y by reference and so draws in the current row. Smaller pictures are
            // centered: one of 300 by 200 starts 50 pixels below the row's top.
            auto draw = [&](const QImage& image, int x) {
                if (image.isNull()) {
                    painter.fillRect(x, y, kTile, kTile, QColor(45, 46, 50));
                    return;
                }
                painter.drawImage(x + (kTile - image.width()) / 2, y + (kTile - image.height()) / 2, image);
            };
            draw(row.before, kGap);
            draw(row.after, 2 * kGap + kTile);
            const int x = 3 * kGap + 2 * kTile;
            painter.setPen(QColor(235, 235, 238));
            painter.drawText(QRect(x, y, kLabel, 20), Qt::AlignLeft, QString::fromStdString(row.name));
            for (std::size_t i = 0; i < row.lines.size(); ++i) {
                painter.setPen(i == 0 ? row.accent : QColor(190, 190, 196));
                // A row has at most nine lines, the last ending at 24 + 9 * 19 = 195, well within
                // the 310 pixels of a row. TextSingleLine turns line breaks in a message into
                // spaces, so it cannot run into the next line.
                painter.drawText(QRect(x, y + 24 + int(i) * 19, kLabel, 19), Qt::AlignLeft | Qt::TextSingleLine,
                                 QString::fromStdString(row.lines[i]));
            }
            y += rowHeight;
        }
        // The painter must let go of the image before it is saved.
        painter.end();
        // The format is named outright, so the file is a PNG whatever its extension.
        if (!sheet.save(QString::fromStdString(out), "PNG")) {
            std::cerr << "kelmo-shoot: cannot write " << out << "\n";
            return 1;
        }
        std::fprintf(stderr, "%s: %zu shots\n", out.c_str(), rows.size());
    } catch (const Problem& p) {
        std::cerr << "kelmo-shoot: " << p.what() << "\n";
        return 1;
    }
    return 0;
}
