/*
 * Builds the help window as one tab page per help document behind a cover page, and fills those
 * pages from files beside the program. showHelp creates a window that deletes itself when closed,
 * then loads every page through loadHelpPages, and only after that centres and shows it. A file
 * that cannot be read stops the loading, its message goes to the prompter, and the window is
 * deleted unseen. The constructor creates the text pages in the order of helpDocuments and keeps
 * them in documents_, so documents_[i] is always tab i + 1, with the cover at tab 0.
 */
#include "help/ui/HelpWindow.h"

#include "common/ui/Prompter.h"
#include "device/ManufacturingSettings.h"
#include "help/HelpFiles.h"
#include "help/ui/RichTextDocument.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <string>

namespace kilvar {

namespace {

// Pixels between each document page's frame and its text; loadHelpPages sets it on each document
// after filling it.
constexpr int documentMargin = 14;

// The cover picture, stretched over the whole page and drawn afresh for each size, so that it
// stays sharp at any scale.
class CoverPicture : public QWidget {
public:
    explicit CoverPicture(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Cover")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal ratio = devicePixelRatioF();
        // The widget's size in device pixels: on a screen with ratio 2, a 500×300 widget needs a
        // 1000×600 image.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The SVG is read again only when that size changes, so repaints at one size reuse the
        // image.
        if (picture_.size() != pixels) {
            QImageReader reader(QStringLiteral(":/help/help-cover.svg"));
            reader.setScaledSize(pixels);
            picture_ = reader.read();
            // With the ratio set, drawing at (0, 0) covers exactly size() logical pixels rather
            // than ratio times as many.
            picture_.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        // A resource that cannot be read leaves a null image, and the page is then filled with the
        // window colour.
        if (picture_.isNull())
            painter.fillRect(rect(), palette().window());
        else
            painter.drawImage(QPoint(0, 0), picture_);
    }

private:
    QImage picture_;
};

}  // namespace

HelpWindow::HelpWindow(Prompter& prompter, std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), programFolder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("TFormHelp"));
    setWindowTitle(QStringLiteral("Kilvar Log Help"));
    resize(clientWidth, clientHeight);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("HelpPage"));
    pages_->setDocumentMode(true);
    // The cover is tab 0, so each document's tab index is its helpDocuments index plus one;
    // loadHelpPages relies on this to hide the manufacturing tab.
    pages_->addTab(new CoverPicture(pages_), QStringLiteral("Cover"));
    for (std::size_t i = 0; i < helpDocuments.size(); ++i) {
        auto* text = new QTextEdit(pages_);
        text->setObjectName(QString::fromLatin1(helpDocuments[i].objectName));
        text->setReadOnly(true);
        // The documents bring their own colours, chosen for white paper: they keep it in a dark
        // window too.
        QPalette paper = text->palette();
        paper.setColor(QPalette::Base, Qt::white);
        paper.setColor(QPalette::Text, Qt::black);
        text->setPalette(paper);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        documents_[i] = text;
        pages_->addTab(text, QString::fromLatin1(helpDocuments[i].caption));
    }
    auto* about = new QPushButton(QStringLiteral("&About Kilvar Log"), pages_);
    about->setObjectName(QStringLiteral("aboutButton"));
    about->setFlat(true);
    pages_->setCornerWidget(about, Qt::TopRightCorner);
    connect(about, &QPushButton::clicked, this, &HelpWindow::aboutRequested);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    // The desktop's keys for closing a window, and Escape and Ctrl+W wherever they are not among them.
    auto* closing = new QShortcut(QKeySequence::Close, this);
    // Starts from the platform's own bindings for QKeySequence::Close, which differ between
    // desktops, and adds each extra key only when it is absent, so no sequence is registered
    // twice.
    QList<QKeySequence> keys = closing->keys();
    for (const QKeySequence& more : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        if (!keys.contains(more))
            keys << more;
    closing->setKeys(keys);
    // Closing also deletes the window when showHelp has set WA_DeleteOnClose.
    connect(closing, &QShortcut::activated, this, &QWidget::close);
}

HelpWindow* HelpWindow::showHelp(Prompter& prompter, const std::filesystem::path& programFolder,
                                 QWidget* parent)
{
    auto* window = new HelpWindow(prompter, programFolder, parent);
    // Closing frees the window, so a caller must not keep the returned pointer once the window is
    // closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->pages_->setCurrentIndex(0);
    // The pages are loaded before the window is shown, so on a failure the user sees only the
    // message and never a half-filled window.
    if (!window->loadHelpPages()) {
        delete window;
        return nullptr;
    }
    // Centres on the parent's screen, or on the primary screen when there is no parent; with no
    // screen at all, the window stays where Qt places it.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    return window;
}

bool HelpWindow::loadHelpPages()
{
    // The + 1 skips the cover tab. The tab is hidden or shown on every load, while its document is
    // still filled below.
    pages_->setTabVisible(static_cast<int>(manufacturingHelpIndex) + 1, manufacturingMarkerPresent());
    const std::filesystem::path folder = helpFolder(programFolder_);
    for (std::size_t i = 0; i < helpDocuments.size(); ++i) {
        const HelpFileText file = readHelpFile(folder / helpDocuments[i].fileName);
        if (file.problem) {
            prompter_.information(QString::fromStdString(*file.problem));
            return false;
        }
        QTextEdit& text = *documents_[i];
        // showRtf replaces whatever the document held before.
        showRtf(file.bytes, *text.document());
        text.document()->setDocumentMargin(documentMargin);
        // Puts the cursor at the start, so each page opens scrolled to the top.
        text.moveCursor(QTextCursor::Start);
    }
    return true;
}

}  // namespace kilvar
