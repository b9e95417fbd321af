#include "edition.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmora"));
    // The application object and its first window arrive with the application core.
    std::printf("Zelmora (edition %d): no window yet.\n", zel::buildEdition());
    return 0;
}
