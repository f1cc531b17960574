// Event loop, clock, pop-ups, program directory, outside programs and printed documents.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include "platform/pdf/pdf_writer.h"
#include "platform/program_dir.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

QtProvider::~QtProvider() {
    setFramePacer(nullptr);  // a pacer that outlives the provider calls it no more
    for (auto& [h, proc] : d_->processes) {
        proc->terminate();
        if (!proc->waitForFinished(500)) proc->kill();
        proc->waitForFinished(500);
    }
    d_->processes.clear();
    closeAll();
    // Top-level panels own their children.
    for (auto& [h, p] : d_->panels)
        if (p->parent == 0 && p->w) delete p->w.data();
    d_->panels.clear();
}

// ---- event loop and time -------------------------------------------------------------------

int QtProvider::RunUserInterface() {
    if (d_->quitPending) {
        d_->quitPending = false;
        return d_->quitCode;
    }
    ++d_->loopDepth;
    int r = QApplication::exec();
    --d_->loopDepth;
    d_->quitPending = false;
    return r;
}

int QtProvider::QuitUserInterface(int code) {
    d_->quitCode = code;
    if (d_->loopDepth > 0)
        QCoreApplication::exit(code);
    else
        d_->quitPending = true;  // ends the next RunUserInterface at once
    return 0;
}

int QtProvider::ProcessSystemEvents() {
    // A polling caller still notices its time-out: the pass sleeps at most the wake-up.
    d_->pass(kWakeMs);
    return 0;
}

int QtProvider::ProcessSystemEventsFor(double seconds) {
    // Rounded up: a wake a fraction of a millisecond before the caller's moment would
    // only cost it another pass.
    const double ms = std::ceil(std::min(seconds, kLongestSleep) * 1000.0);
    d_->pass(ms > 0 ? static_cast<int>(ms) : 0);
    return 0;
}

void QtProvider::Impl::pass(int sleepMs) {
    // Dispatches whatever is pending and, only when nothing is, sleeps until something
    // comes or the wake-up ticks. Waiting on a silent line costs next to no processor
    // time this way, and pending work (a reply, STOP) is served at once. The wake-up is
    // armed afresh by every pass, so it ticks only after a quiet spell: bytes arriving
    // in chunks already end the passes, and a tick between them would be a wasted pass.
    // A read outside the passes may have fetched what a receive callback waits for: no
    // event will come for those bytes, so the pass must not sleep before running it.
    if (self->callbackDue()) sleepMs = 0;
    if (sleepMs > 0) {
        // A held repaint that falls due within a tenth of a frame goes now rather than
        // by a wake-up of its own. Nothing of the station runs in a repaint, so nothing
        // the caller waits for changes meanwhile.
        if (pacer) pacer->serveDue(kServeEarly);
        wake->start(sleepMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        wake->stop();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Bytes still in the driver make the next pass end at once, when Qt fetches them;
    // what Qt fetched without telling (readyRead is not emitted while its own slot runs)
    // is taken over, and a callback put off while a read fetched bytes is run.
    self->service(Fetch::Held);
}

double QtProvider::Timer() { return static_cast<double>(d_->clock.nsecsElapsed()) * 1e-9; }

// Plain sleep: no event is dispatched while the station pauses.
void QtProvider::Delay(double seconds) {
    if (!(seconds > 0)) return;
#ifdef Q_OS_LINUX
    // Without the kernel's default timer slack (50 us a wake-up): a flash download pauses
    // after every page erase, and what a pause runs late is added to the download. The
    // thread's slack is put back afterwards, for the event loop's own waits.
    const int slack = ::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::duration<double>(seconds));
#ifdef Q_OS_LINUX
    if (slack > 0) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0UL, 0UL, 0UL);
#endif
}

// ---- pop-ups ----------------------------------------------------------------------------------

int QtProvider::FileSelectPopup(const std::string& directory, const std::string& defaultName,
                                const std::string& filter, const std::string& title, int buttonKind,
                                std::string* chosenPath) {
    QFileDialog dlg(QApplication::activeWindow(), toQ(title), toQ(directory));
    // The non-native dialog works on every platform plugin, offscreen included.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // The station asks about overwriting itself.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (buttonKind == VAL_SAVE_BUTTON) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
    } else if (buttonKind == VAL_LOAD_BUTTON) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);
    }
    // A dialog that may name a new file offers the caller's filter only and gives a
    // typed name without a suffix the filter's one; a load dialog also offers every file.
    const bool naming = buttonKind != VAL_LOAD_BUTTON;
    const std::string suffix = naming ? FilterSuffix(filter) : std::string();
    QStringList filters;
    if (!filter.empty()) {
        QString f = toQ(filter);
        f.replace(';', ' ');
        filters << f.simplified();
    }
    if (!naming || filters.isEmpty()) filters << QStringLiteral("*");
    dlg.setNameFilters(filters);
    if (!suffix.empty()) dlg.setDefaultSuffix(toQ(suffix));
    if (!defaultName.empty()) dlg.selectFile(toQ(defaultName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return VAL_NO_FILE_SELECTED;
    QString path = dlg.selectedFiles().first();
    if (path.isEmpty()) return VAL_NO_FILE_SELECTED;
    path = QDir::toNativeSeparators(toQ(WithDefaultSuffix(fromQ(path), suffix)));
    if (chosenPath) *chosenPath = fromQ(path);
    return QFileInfo::exists(path) ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED;
}

int QtProvider::ConfirmPopup(const std::string& title, const std::string& question) {
    QMessageBox box(QMessageBox::Question, toQ(title), toQ(question),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? 1 : 0;
}

int QtProvider::ChoicePopup(const std::string& title, const std::string& message,
                            const std::string& yesText, const std::string& noText) {
    QMessageBox box(QMessageBox::Question, toQ(title), toQ(message), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* yes = box.addButton(toQ(yesText), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(toQ(noText), QMessageBox::RejectRole);
    box.setDefaultButton(no);  // Enter must not overwrite a sensor by accident
    box.exec();
    return box.clickedButton() == yes ? 1 : 0;
}

int QtProvider::OptionPopup(const std::string& title, const std::string& message,
                            const std::vector<std::string>& options) {
    QMessageBox box(QMessageBox::Question, toQ(title), toQ(message), QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<QPushButton*> buttons;
    for (const std::string& o : options)
        buttons.push_back(box.addButton(toQ(o), QMessageBox::AcceptRole));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);  // Escape and the window's close abandon the choice
    if (!buttons.empty()) box.setDefaultButton(buttons.front());
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

void QtProvider::InfoPopup(const std::string& title, const std::string& message) {
    QMessageBox box(QMessageBox::Information, toQ(title), toQ(message), QMessageBox::Close,
                    QApplication::activeWindow());
    box.exec();
}

// ---- files and processes --------------------------------------------------------------------

std::string QtProvider::GetProjectDir() {
    if (!d_->projectDir.empty()) return d_->projectDir;
    // A portable install or a build tree keeps its files beside the program; an
    // installed, read-only one keeps them in the user's configuration directory.
    return ChooseProjectDir(GetProgramDir(), PerUserConfigDir(), {kSettingsFileName}).dir;
}

std::string QtProvider::GetProgramDir() {
    return fromQ(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

int QtProvider::LaunchExecutableEx(const std::string& program, int windowState, int* handle) {
    (void)windowState;
    QStringList args = QProcess::splitCommand(toQ(program));
    if (args.isEmpty()) return -1;
    QString name = args.takeFirst();
    QString exe;
    if (QDir::isAbsolutePath(name)) {
        QFileInfo fi(name);
        if (fi.isFile() && fi.isExecutable()) exe = name;
    } else if (!name.contains('/') && !name.contains('\\')) {
        // Only the search path's absolute directories: never the working directory,
        // even when the search path names it ("." or an empty entry).
        QStringList dirs;
        const QString path = qEnvironmentVariable("PATH");
        for (const QString& d : path.split(QDir::listSeparator(), Qt::SkipEmptyParts))
            if (QDir::isAbsolutePath(d)) dirs << d;
        if (!dirs.isEmpty()) exe = QStandardPaths::findExecutable(name, dirs);
    }
    if (exe.isEmpty()) return -1;
    auto proc = std::make_unique<QProcess>();
    proc->setProgram(exe);
    proc->setArguments(args);
    proc->setProcessChannelMode(QProcess::ForwardedChannels);
    proc->start();
    if (!proc->waitForStarted(3000)) return -1;
    int h = d_->nextProcess++;
    d_->processes[h] = std::move(proc);
    if (handle) *handle = h;
    return 0;
}

int QtProvider::WriteDocumentPdf(const Document& doc, const std::string& path,
                                 std::string* problem) {
    return WritePdf(doc, path, problem);
}

int QtProvider::TerminateExecutable(int handle) {
    auto it = d_->processes.find(handle);
    if (it == d_->processes.end()) return -1;
    QProcess* p = it->second.get();
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(1000)) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    d_->processes.erase(it);
    return 0;
}

}  // namespace kvex
