#pragma once

// "最新バージョン有無": the running version beside the one the product server names, and the
// way to the home page.

#include <QDialog>
#include <QUrl>
#include <functional>

#include "tools/version_check.h"

class QLabel;

namespace sorvikan::ui {

// A link that opens its address through the program's opener, not by itself.
QLabel* makeLinkLabel(const QUrl& url, std::function<void(const QUrl&)> open, QWidget* parent);

class DlgCheckLatestVersion : public QDialog {
public:
    DlgCheckLatestVersion(const tools::VersionVerdict& verdict, const QUrl& homePage,
                          std::function<void(const QUrl&)> open, QWidget* parent = nullptr);

    QLabel& runningCaption() { return *m_runningCaption; }
    QLabel& latestCaption() { return *m_latestCaption; }
    QLabel& running() { return *m_running; }
    QLabel& latest() { return *m_latest; }
    QLabel& message() { return *m_message; }
    QLabel& link() { return *m_link; }

    static QColor highlightColour() { return QColor(0, 100, 255); }

private:
    QLabel* m_runningCaption = nullptr;
    QLabel* m_latestCaption = nullptr;
    QLabel* m_running = nullptr;
    QLabel* m_latest = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_link = nullptr;
};

// "バージョン情報": the program's name and version and the way to its home page.
class DlgAbout : public QDialog {
public:
    DlgAbout(const QString& nameAndVersion, const QUrl& homePage,
             std::function<void(const QUrl&)> open, QWidget* parent = nullptr);

    QLabel& title() { return *m_title; }
    QLabel& link() { return *m_link; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_link = nullptr;
};

}  // namespace sorvikan::ui
