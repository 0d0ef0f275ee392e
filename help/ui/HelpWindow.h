#pragma once

#include <QWidget>

#include <array>
#include <filesystem>

class QTabWidget;
class QTextEdit;

namespace kilvar {

class Prompter;

// The help window: a cover picture and the four help documents, one per page. The manufacturing
// document's page shows only on machines with the manufacturing marker file. Escape and Ctrl+W
// close it.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int clientWidth = 997;
    static constexpr int clientHeight = 669;

    // programFolder: the folder of the running program, beside which the help documents are.
    HelpWindow(Prompter& prompter, std::filesystem::path programFolder, QWidget* parent = nullptr);

    // The "Help" command: a new window on every use, opened on its cover and shown only when every
    // document could be read; the window that showed, or null.
    static HelpWindow* showHelp(Prompter& prompter, const std::filesystem::path& programFolder,
                                QWidget* parent = nullptr);

    // Fills the document pages, the manufacturing one included even while its tab is hidden; stops
    // at the first file that cannot be read, with its message, and answers false.
    bool loadHelpPages();

    QTabWidget* pages() const { return pages_; }
    QTextEdit* document(std::size_t index) const { return documents_[index]; }

signals:
    // "About Kilvar Log" beside the tabs.
    void aboutRequested();

private:
    Prompter& prompter_;
    std::filesystem::path programFolder_;
    QTabWidget* pages_ = nullptr;
    std::array<QTextEdit*, 4> documents_{};
};

}  // namespace kilvar
