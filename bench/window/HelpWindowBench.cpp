// Opening the help window when its introduction is a help file of 20,000 bulleted items: from the
// "Help" command until the window shows that page drawn (the median of three). Prints the time
// with its goal, and the processor time, the steadier figure on a shared machine.
#include "common/ui/QtPrompter.h"
#include "help/HelpFiles.h"
#include "help/ui/HelpWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>

#include <unistd.h>

namespace kilvar {
namespace {

constexpr int itemCount = 20'000;

std::string bulletedItems()
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}\\f0\\fs22 ";
    for (int i = 0; i < itemCount; ++i)
        rtf += "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\li360\\fi-360 Item " +
               std::to_string(i) + " of a long list, with \\b bold\\b0  words\\par\n";
    return rtf + "}";
}

// A program folder whose Help folder holds the long introduction and the shipped documents.
std::filesystem::path programFolder()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kilvar-help-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Help");
    for (const HelpDocument& document : helpDocuments)
        std::filesystem::copy_file(std::filesystem::path(KILVAR_SOURCE_DIR) / "Help" / document.fileName,
                                   folder / "Help" / document.fileName);
    std::ofstream(folder / "Help" / helpDocuments[0].fileName, std::ios::binary | std::ios::trunc)
        << bulletedItems();
    return folder;
}

double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
    double seconds = 0;
    double processor = 0;

    bool operator<(const Timing& other) const { return seconds < other.seconds; }
};

Timing openOnce(Prompter& prompter, const std::filesystem::path& folder)
{
    QElapsedTimer timer;
    timer.start();
    const double processorStart = processorSeconds();
    HelpWindow* window = HelpWindow::showHelp(prompter, folder);
    if (window == nullptr) {
        std::fprintf(stderr, "the help window did not open\n");
        std::exit(1);
    }
    window->pages()->setCurrentIndex(1);
    window->document(0)->viewport()->repaint();
    QApplication::processEvents();
    const Timing timing{static_cast<double>(timer.nsecsElapsed()) / 1e9, processorSeconds() - processorStart};
    delete window;
    return timing;
}

}  // namespace
}  // namespace kilvar

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    kilvar::QtPrompter prompter;
    const std::filesystem::path folder = kilvar::programFolder();
    std::vector<kilvar::Timing> times;
    for (int run = 0; run < 3; ++run)
        times.push_back(kilvar::openOnce(prompter, folder));
    std::filesystem::remove_all(folder);
    std::sort(times.begin(), times.end());
    std::printf(
        "help window with a help file of %d bulleted items, opened and drawn: %.3f s, processor %.3f s "
        "(median of 3; %.3f to %.3f s) (goal: well under 1)\n",
        kilvar::itemCount, times[1].seconds, times[1].processor, times[0].seconds, times[2].seconds);
    return 0;
}
