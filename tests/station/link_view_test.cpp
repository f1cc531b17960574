// The Link view against the simulated pair with a faulty line: the desktop dialog and the
// touch face's status line show the link's counts, the light turns, Reset clears.
#include <gtest/gtest.h>

#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "link/link_counters.h"
#include "link_station_fixture.h"

using namespace kvex;

namespace {

using kvexsim::Fault;

class LinkView : public LinkStation {
protected:
    explicit LinkView(kvexsim::Options peer = kvexsim::Options()) : LinkStation(peer) {}

    void SetUp() override {
        LinkStation::SetUp();
        if (HasFatalFailure()) return;
        for (auto [name, fn] : {std::pair{"CC_BTNRun", CC_BTNRun},
                                {"CC_BTNStop", CC_BTNStop},
                                {"CC_BTNLink", CC_BTNLink},
                                {"CC_BTNLinkClose", CC_BTNLinkClose},
                                {"CC_BTNLinkReset", CC_BTNLinkReset},
                                {"CC_TIMERLink", CC_TIMERLink}})
            RegisterCtrlCallback(name, fn);
        pLink = LoadPanel(pPA, kResource, PNL_LINK);
        ASSERT_GT(pLink, 0) << hp.lastError();
        tsd_flag = 0;
        ResetLinkCounters();
    }
    void TearDown() override {
        if (pLink > 0) hp.press(pLink, LINK_BTNCLOSE);
        tsd_flag = 0;
    }

    // RUN on the face in use for `seconds` of the line's time.
    void RunFor(int panel, double seconds) {
        hp.after(seconds,
                 [this, panel] { hp.press(panel, panel == pPA ? PA_BTNSTOP : TSD_BTNSTOP); });
        ASSERT_TRUE(hp.press(panel, panel == pPA ? PA_BTNRUN : TSD_BTNRUN));
    }

    std::string Figures() const { return hp.text(pLink, LINK_TBOXFIGURES); }
    static std::string Line(const char* start, const std::string& text) {
        const size_t at = text.find(start);
        return at == std::string::npos ? "(none)" : text.substr(at, text.find('\n', at) - at);
    }
    int Colour(int panel, int led) const {
        return static_cast<int>(hp.attr(panel, led, ATTR_ON_COLOR));
    }
};

TEST_F(LinkView, DialogShowsTheCountsOfAFaultyLineWhileRunAndResetClearsThem) {
    ASSERT_TRUE(hp.press(pPA, PA_BTNLINK));
    EXPECT_TRUE(hp.panelVisible(pLink));
    EXPECT_EQ(Line("Frames", Figures()), "Frames sent 0, received 0 (last minute 0 / 0)");

    Inject(Fault::LongFrame, 18, 2);
    RunFor(pPA, 2.0);
    hp.runFor(0.6);  // the view's own refresh

    const LinkFigures f = ReadLinkCounters().session;
    ASSERT_GT(f.framesSent, 40);  // enough requests that two faults are a small share
    EXPECT_EQ(Line("Frames", Figures()), "Frames sent " + std::to_string(f.framesSent) +
                                             ", received " + std::to_string(f.framesReceived) +
                                             " (last minute " + std::to_string(f.framesSent) +
                                             " / " + std::to_string(f.framesReceived) + ")");
    EXPECT_EQ(Line("Bad frames", Figures()),
              "Bad frames 2: short 0, long 2, command 0, garbled 0 (last minute 2)");
    EXPECT_EQ(Line("Latency", Figures()).rfind("Latency median ", 0), 0u) << Figures();
    EXPECT_EQ(hp.text(pLink, LINK_TEXTLIGHT), "Faults on the line in the last minute");
    EXPECT_EQ(Colour(pLink, LINK_LEDLIGHT), 0xFFB000);

    ASSERT_TRUE(hp.press(pLink, LINK_BTNRESET));
    EXPECT_EQ(Line("Frames", Figures()), "Frames sent 0, received 0 (last minute 0 / 0)");
    EXPECT_EQ(Line("Bad frames", Figures()).substr(0, 13), "Bad frames 0:");
    EXPECT_EQ(hp.text(pLink, LINK_TEXTLIGHT), "Line OK");
    EXPECT_EQ(Colour(pLink, LINK_LEDLIGHT), 0x00A000);

    ASSERT_TRUE(hp.press(pLink, LINK_BTNCLOSE));
    EXPECT_FALSE(hp.panelVisible(pLink));
}

TEST_F(LinkView, TouchStatusLineCountsTimeOutsAndBadFramesAndTurnsRed) {
    tsd_flag = 1;
    DisplayPanel(pTSD);
    hp.runFor(0.6);
    EXPECT_EQ(hp.text(pTSD, TSD_TEXTLINK), "- ms  0.0/s  0 err");
    EXPECT_EQ(Colour(pTSD, TSD_LEDLINK), 0x00A000);

    // After the first sample every reply carries another command word: none is taken, all
    // of them are faults, far above a quarter.
    Inject(Fault::WrongCommand, 18);
    RunFor(pTSD, 1.0);
    hp.runFor(0.6);
    const LinkFigures m = ReadLinkCounters().lastMinute;
    ASSERT_GT(m.badTotal() + m.timeouts, 10);
    const std::string line = hp.text(pTSD, TSD_TEXTLINK);
    EXPECT_NE(line.find(" ms  "), std::string::npos) << line;
    EXPECT_NE(line.find("  " + std::to_string(m.badTotal() + m.timeouts) + " err"),
              std::string::npos)
        << line;
    EXPECT_EQ(Colour(pTSD, TSD_LEDLINK), 0xFF0000);
}

// A peer that starts its replies with another word than 0x00AA: every reply is taken,
// and none is a fault of the line.
class LinkViewOtherReplyWord : public LinkView {
protected:
    static kvexsim::Options Peer() {
        kvexsim::Options o;
        o.replySync = 0x0055;
        return o;
    }
    LinkViewOtherReplyWord() : LinkView(Peer()) {}
};

TEST_F(LinkViewOtherReplyWord, RunShowsNoBadFrameAndTheLightStaysGreen) {
    ASSERT_TRUE(hp.press(pPA, PA_BTNLINK));
    RunFor(pPA, 3.0);
    hp.runFor(0.6);

    const LinkFigures f = ReadLinkCounters().session;
    ASSERT_GT(f.samples, 60);
    EXPECT_EQ(f.framesReceived, f.samples);
    EXPECT_EQ(Line("Bad frames", Figures()),
              "Bad frames 0: short 0, long 0, command 0, garbled 0 (last minute 0)");
    EXPECT_EQ(hp.text(pLink, LINK_TEXTLIGHT), "Line OK");
    EXPECT_EQ(Colour(pLink, LINK_LEDLIGHT), 0x00A000);
}

}  // namespace
