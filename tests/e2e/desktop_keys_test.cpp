// The desktop face's keys and its Link view, on the real Qt station against the sensor
// program: keys sent to the main window operate the transfer buttons; a sensor whose
// replies start with another word than 0x00AA leaves the line's counters clean.
#include "e2e_fixture.h"
#include "link/link_counters.h"

using namespace kvex;

namespace e2e {
namespace {

class DesktopKeys : public Journey {
protected:
    void Launch(std::vector<std::string> simArgs = {"--unpaced"}) {
        StartSim(simArgs);
        if (HasFatalFailure()) return;
        WriteIni(PortsOnlyIni());
        StartStation();
        ASSERT_GE(connectResult, 0);
        main = provider->panelWidget(pPA);
        ASSERT_NE(main, nullptr);
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
    // A key pressed on the main window, as the operator presses it.
    void Key(Qt::Key key) { QTest::keyClick(main, key); }

    QWidget* main = nullptr;
};

TEST_F(DesktopKeys, FunctionKeysOperateTheTransferButtonsAndEscapeStops) {
    Launch();
    // F5: RUN runs until Esc stops it (F5 returns once the loop has ended).
    const long before = ReadLinkCounters().session.samples;
    bool dimmedWhileRunning = false;
    After(1.0, [&] {
        dimmedWhileRunning = !Usable(pPA, PA_BTNRUN);
        Key(Qt::Key_Escape);
    });
    Key(Qt::Key_F5);
    EXPECT_TRUE(dimmedWhileRunning);
    EXPECT_GT(ReadLinkCounters().session.samples - before, 10);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_TRUE(Usable(pPA, PA_BTNRUN));

    // F8 GET and F9 SEND; F7 VIDEO stopped by F6.
    Key(Qt::Key_F8);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    Key(Qt::Key_F9);
    EXPECT_EQ(Status(), "Line Ok!");
    After(1.5, [&] { Key(Qt::Key_F6); });
    Key(Qt::Key_F7);
    // A stop that lands while a block is awaited says so; one that lands after the last
    // block of a pass leaves that block's text (the desktop's STOP writes no status).
    const std::string status = Status();
    EXPECT_TRUE(status == "RS232 data-transfer stopped!" || status == "Data[64] block received!")
        << status;
    EXPECT_EQ(stop_flag, 1);
    EXPECT_TRUE(Usable(pPA, PA_BTNVIDEO));

    // The tool tips name the keys.
    EXPECT_EQ(W(pPA, PA_BTNRUN)->toolTip(), "Start RS-232 meas.-value-transfer...  (F5)");
    EXPECT_EQ(W(pPA, PA_BTNSTOP)->toolTip(), "Stop RS-232 transfer...  (F6 or Esc)");
}

// A key works only where a click would: not while the touch panel covers the buttons.
TEST_F(DesktopKeys, KeysDoNothingUnderTheTouchPanel) {
    Launch();
    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_EQ(tsd_flag, 1);
    const long before = ReadLinkCounters().session.framesSent;
    bool runStarted = false;
    After(1.0, [&] {
        runStarted = ReadLinkCounters().session.framesSent != before;
        if (runStarted) Click(pPA, PA_BTNSTOP);
    });
    Key(Qt::Key_F5);
    Pump(1.5);
    EXPECT_FALSE(runStarted);
    EXPECT_EQ(ReadLinkCounters().session.framesSent, before);

    // Back on the desktop face the key works again.
    Click(pTSD, TSD_BTNEXITTOUCH);
    ASSERT_EQ(tsd_flag, 0);
    After(1.0, [&] { Key(Qt::Key_Escape); });
    Key(Qt::Key_F5);
    EXPECT_GT(ReadLinkCounters().session.framesSent, before + 10);
}

// Firmware that starts its replies with another word (its line check echo still carries
// 0x00AA): RUN takes every reply, and the Link view shows no bad frame and a green light.
TEST_F(DesktopKeys, LinkViewCountsNoBadFrameAgainstAnotherReplyWord) {
    Launch({"--unpaced", "--reply-sync", "0x0055"});
    ResetLinkCounters();
    After(2.0, [this] { Click(pPA, PA_BTNSTOP); });
    Click(pPA, PA_BTNRUN);
    Click(pPA, PA_BTNLINK);
    Pump(0.7);  // the view's own refresh

    const LinkFigures f = ReadLinkCounters().session;
    ASSERT_GT(f.samples, 50);
    EXPECT_EQ(f.badTotal(), 0) << "bad frames " << f.badTotal() << " of " << f.framesReceived;
    const std::string figures = Text(pLink, LINK_TBOXFIGURES);
    EXPECT_NE(figures.find("Bad frames 0: short 0, long 0, command 0, garbled 0"),
              std::string::npos)
        << figures;
    EXPECT_EQ(Text(pLink, LINK_TEXTLIGHT), "Line OK");
    Shot(pPA, "link-view-other-reply-word");
    Click(pLink, LINK_BTNCLOSE);
}

}  // namespace
}  // namespace e2e
