// Kelmo's entry: until the application shell lands, a single window that shows the
// product's name.
#include "platform/core/Product.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(kelmo::kProductName));
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(28, 28, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    QApplication::setPalette(dark);

    QLabel window(QString::fromStdString(kelmo::kProductName));
    window.setAlignment(Qt::AlignCenter);
    QFont font = window.font();
    font.setPointSize(48);
    font.setItalic(true);
    window.setFont(font);
    window.setWindowTitle(QString::fromStdString(kelmo::kProductName));
    window.resize(1260, 830);
    window.setMinimumSize(940, 650);
    window.show();
    return QApplication::exec();
}
