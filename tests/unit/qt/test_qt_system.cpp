// Event loop, clock, pop-ups and outside programs.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "qt_fixture.h"

using namespace qtfix;

namespace {

// Answers the next modal dialog once it is up.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            t->stop();
            t->deleteLater();
            answer(w);
        }
    });
    t->start();
}

// A file dialog lists its directory in the background and selects the preset name
// once the listing is in; an operator types after that, and so does the test.
bool DirectoryListed(QFileDialog* dlg) {
    auto* view = dlg->findChild<QListView*>("listView");
    return view && view->model() && view->model()->rowCount(view->rootIndex()) > 0;
}

void AnswerNextFileDialog(std::function<void(QFileDialog*)> answer) {
    auto* t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, answer] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg || !DirectoryListed(dlg)) return;
        t->stop();
        t->deleteLater();
        answer(dlg);
    });
    t->start();
}

// The operator types into the focused name field and presses Return; the dialog drops
// its preset selection only while that field has the focus.
void TypeFileName(QFileDialog* dlg, const char* name) {
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    QApplication::setActiveWindow(dlg);
    edit->setFocus();
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

TEST_F(QtProviderTest, ProcessSystemEventsDispatchesPendingWorkAndReturns) {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    ProcessSystemEvents();
    EXPECT_TRUE(ran);
    // With nothing to do it still comes back promptly, so time-outs are noticed.
    for (int i = 0; i < 20; ++i) {
        double t0 = Timer();
        ProcessSystemEvents();
        EXPECT_LT(Timer() - t0, 0.05);
    }
}

TEST_F(QtProviderTest, DelayPausesWithoutDispatching) {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    for (double asked : {0.1, 1.02}) {
        double t0 = Timer();
        Delay(asked);
        double took = Timer() - t0;
        EXPECT_FALSE(ran);
        EXPECT_GE(took, asked);
        EXPECT_LT(took, asked + 0.1);
    }
    // The pause's own timing leaves the event loop's waits as they were.
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), slack);
    ProcessSystemEvents();
    EXPECT_TRUE(ran);
}

TEST_F(QtProviderTest, TimerCountsSecondsWithFineResolution) {
    double a = Timer();
    usleep(20000);
    double b = Timer();
    EXPECT_GT(b - a, 0.019);
    EXPECT_LT(b - a, 0.1);
}

TEST_F(QtProviderTest, RunUserInterfaceEndsWithTheQuitCode) {
    // Quit from inside a callback dispatched by the loop, the way the close handler does.
    QTimer::singleShot(20, [] { QuitUserInterface(3); });
    EXPECT_EQ(RunUserInterface(), 3);
    // A quit asked for while no loop runs ends the next loop at once.
    QuitUserInterface(0);
    EXPECT_EQ(RunUserInterface(), 0);
}

TEST_F(QtProviderTest, ConfirmPopupAnswersOneForYes) {
    struct Case {
        QMessageBox::StandardButton press;
        int expect;
    } cases[] = {{QMessageBox::Yes, 1}, {QMessageBox::No, 0}};
    for (const auto& c : cases) {
        AnswerNextDialog([c](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Output-File already exist! - Overwrite ?");
            box->button(c.press)->click();
        });
        EXPECT_EQ(ConfirmPopup("ATTENTION!", "Output-File already exist! - Overwrite ?"), c.expect);
    }
}

TEST_F(QtProviderTest, FileSelectPopupTellsExistingFromNewFiles) {
    const QString dir = QString(KVEX_BINARY_DIR) + "/qt_popup_dir";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile existing(dir + "/K-VEX-PARA.ini");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    struct Case {
        const char* name;  // typed into the dialog; nullptr cancels
        int button;
        int expect;
    } cases[] = {{"K-VEX-PARA.ini", VAL_SAVE_BUTTON, VAL_EXISTING_FILE_SELECTED},
                 {"NEW.ini", VAL_SAVE_BUTTON, VAL_NEW_FILE_SELECTED},
                 {"K-VEX-PARA.ini", VAL_LOAD_BUTTON, VAL_EXISTING_FILE_SELECTED},
                 {nullptr, VAL_LOAD_BUTTON, VAL_NO_FILE_SELECTED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "cancel");
        AnswerNextFileDialog([c](QFileDialog* dlg) {
            if (!c.name) {
                dlg->reject();
                return;
            }
            TypeFileName(dlg, c.name);
        });
        std::string path = "unchanged";
        int r = FileSelectPopup(dir.toStdString(), "K-VEX-PARA.ini", "*.ini", "Parameter file",
                                c.button, &path);
        EXPECT_EQ(r, c.expect);
        if (c.name) {
            EXPECT_EQ(path, (dir + "/" + c.name).toStdString());
        } else {
            EXPECT_EQ(path, "unchanged");
        }
    }
}

TEST_F(QtProviderTest, SaveDialogsOfferTheirFilterAndAddItsSuffixToABareName) {
    const QString dir = QString(KVEX_BINARY_DIR) + "/qt_suffix_dir";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // One file per filter, so that each dialog has a listing to wait for.
    for (const char* name : {"K-VEX-PARA.ini", "RECORD.DAT", "old.dat"}) {
        QFile existing(dir + "/" + name);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }

    struct Case {
        const char* filter;
        int button;
        const char* typed;
        const char* chosen;  // file name handed back
        int expect;
        QStringList offered;  // name filters the dialog shows
    } cases[] = {
        {"*.ini", VAL_SAVE_BUTTON, "myparams", "myparams.ini", VAL_NEW_FILE_SELECTED, {"*.ini"}},
        {"*.ini",
         VAL_SAVE_BUTTON,
         "K-VEX-PARA",
         "K-VEX-PARA.ini",
         VAL_EXISTING_FILE_SELECTED,
         {"*.ini"}},
        {"*.ini", VAL_SAVE_BUTTON, "my.params", "my.params", VAL_NEW_FILE_SELECTED, {"*.ini"}},
        {"*.dat", VAL_SAVE_BUTTON, "RUN7", "RUN7.dat", VAL_NEW_FILE_SELECTED, {"*.dat"}},
        {"*.dat", VAL_OK_BUTTON, "touch", "touch.dat", VAL_NEW_FILE_SELECTED, {"*.dat"}},
        // Loading names an existing file: nothing is added, every file may be shown.
        {"*.ini",
         VAL_LOAD_BUTTON,
         "K-VEX-PARA.ini",
         "K-VEX-PARA.ini",
         VAL_EXISTING_FILE_SELECTED,
         {"*.ini", "*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList offered;
        AnswerNextFileDialog([&c, &offered](QFileDialog* dlg) {
            offered = dlg->nameFilters();
            TypeFileName(dlg, c.typed);
        });
        std::string path;
        const int r = FileSelectPopup(dir.toStdString(), "", c.filter, "File", c.button, &path);
        EXPECT_EQ(r, c.expect);
        EXPECT_EQ(path, (dir + "/" + c.chosen).toStdString());
        EXPECT_EQ(offered, c.offered);
    }
}

TEST_F(QtProviderTest, LaunchFindsProgramsOnTheSearchPathOnly) {
    int handle = 0;
    EXPECT_EQ(LaunchExecutableEx("sleep 5", 0, &handle), 0);
    EXPECT_GT(handle, 0);
    double t0 = Timer();
    EXPECT_EQ(TerminateExecutable(handle), 0);
    EXPECT_LT(Timer() - t0, 2.0);
    EXPECT_LT(TerminateExecutable(handle), 0);  // already ended

    EXPECT_LT(LaunchExecutableEx("kvex-no-such-program", 0, &handle), 0);
    EXPECT_LT(LaunchExecutableEx("", 0, &handle), 0);

    // A program of that name in the working directory is never started, even when the
    // search path names the working directory.
    const std::string dir = std::string(KVEX_BINARY_DIR) + "/qt_launch_dir";
    ::mkdir(dir.c_str(), 0755);
    const std::string marker = dir + "/started";
    ::unlink(marker.c_str());
    {
        std::ofstream f(dir + "/kvex-planted");
        f << "#!/bin/sh\ntouch '" << marker << "'\n";
    }
    ::chmod((dir + "/kvex-planted").c_str(), 0755);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("PATH", (".:" + oldPath + ":").c_str(), 1);
    int r = LaunchExecutableEx("kvex-planted", 0, &handle);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(chdir(old), 0);
    EXPECT_LT(r, 0);
    usleep(100000);
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
    // An absolute path is taken as it is.
    EXPECT_EQ(LaunchExecutableEx(dir + "/kvex-planted", 0, &handle), 0);
    for (int i = 0; i < 100 && ::access(marker.c_str(), F_OK) != 0; ++i) usleep(20000);
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0);
    TerminateExecutable(handle);
}

TEST_F(QtProviderTest, ProjectDirIsTheProgramsDirectoryWhenWritable) {
    std::string dir = GetProjectDir();
    EXPECT_EQ(dir, QCoreApplication::applicationDirPath().toStdString());
}
