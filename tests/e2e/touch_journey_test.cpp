// The touch face: numeric page and its digit editors, SEND and GET, the timer recorder
// and the way back to the desktop.
#include <cctype>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class Touch : public Journey {};

TEST_F(Touch, EditorsSendTimerRecorderAndExitToTheDesktop) {
    StartSim({"--unpaced"});
    WriteIni(PortsOnlyIni());
    StartStation();
    ASSERT_GE(connectResult, 0);

    Click(pPA, PA_TOGGBTNTOUCHPANEL);
    ASSERT_EQ(tsd_flag, 1);
    ASSERT_TRUE(provider->panelWidget(pTSD)->isVisible());
    ASSERT_TRUE(provider->panelWidget(pTNum)->isVisible());
    Shot(pTSD, "10-touch-numeric");

    // Setpoint editor: open it, choose the 1 mm decade, two steps up.
    const double start = Num(pTNum, TNUM_NDISPMMSETPOINT);
    Click(pTNum, TNUM_NDISPMMSETPOINT);
    ASSERT_TRUE(W(pTNum, TNUM_SETP_DECO_1MM)->isVisible()) << "editor did not open";
    Click(pTNum, TNUM_SETP_DECO_1MM);
    Click(pTNum, TNUM_PICBTNSETPUP);
    Click(pTNum, TNUM_PICBTNSETPUP);
    const double edited = start + 2.0;
    EXPECT_NEAR(Num(pTNum, TNUM_NDISPMMSETPOINT), edited, 1e-9);
    EXPECT_NEAR(Num(pTPara0, TPARA0_NUMSETPOINT), edited, 1e-9);
    EXPECT_NEAR(Num(pCalib, CALIB_NUMSETPOINT), edited, 1e-9);
    Shot(pTSD, "10-touch-setpoint-editor");

    ASSERT_EQ(Num(pTSD, TSD_RBTRAM), 1);
    Click(pTSD, TSD_BTNSEND);
    EXPECT_EQ(TouchStatus(), "Line Ok!");
    EXPECT_FALSE(W(pTNum, TNUM_SETP_DECO_1MM)->isVisible()) << "SEND leaves editors closed";

    // An unsent step, then GET: the sensors' RAM has the sent setpoint.
    Click(pTNum, TNUM_NDISPMMSETPOINT);
    Click(pTNum, TNUM_SETP_DECO_1MM);
    Click(pTNum, TNUM_PICBTNSETPDOWN);
    EXPECT_NEAR(Num(pTNum, TNUM_NDISPMMSETPOINT), edited - 1.0, 1e-9);
    Click(pTSD, TSD_BTNGET);
    EXPECT_EQ(TouchStatus(), "Parameter-frame received! - Line Ok!");
    EXPECT_NEAR(Num(pTNum, TNUM_NDISPMMSETPOINT), edited, 1e-9);
    EXPECT_EQ(parameter.PARA0.umSetpoint, static_cast<int32_t>(std::lround(edited * 1000)));

    // Timer recorder: five samples at one a second into RECORD.DAT.
    Click(pTSD, TSD_TTOGG_RECORDER);
    ASSERT_TRUE(provider->panelWidget(pTRec)->isVisible());
    ASSERT_EQ(Num(pTRec, TREC_RBTOUTFILE), 1);
    ASSERT_EQ(Num(pTRec, TREC_NUMINCTIME), 1.0);
    const std::string path = dir + "/RECORD.DAT";
    Click(pTRec, TREC_TBTN_TSDSTARTRECORD);
    const double t0 = Timer();
    while (recidx < 5 && Timer() - t0 < 8.0) ProcessSystemEvents();
    ASSERT_EQ(recidx, 5);
    Shot(pTSD, "10-touch-recorder");
    Click(pTRec, TREC_PICBTN_TSDSTOPRECORD);
    Pump(0.2);
    EXPECT_EQ(recidx, 5);
    const std::string bytes = ReadFile(path);
    const auto lines = Lines(bytes);
    int samples = 0;
    for (const auto& l : lines)
        if (!l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-'))
            ++samples;
    EXPECT_EQ(samples, 5) << bytes;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("Time-Increment[s]:\t1", 0), 0u) << lines[2];
    EXPECT_EQ(bytes.find("Number of Samples"), std::string::npos);
    EXPECT_EQ(lines.size(), 14u);  // nine header lines, five samples

    // Back to the desktop; the close then records the desktop face.
    Click(pTSD, TSD_BTNEXITTOUCH);
    EXPECT_EQ(tsd_flag, 0);
    EXPECT_FALSE(provider->panelWidget(pTSD)->isVisible());
    EXPECT_TRUE(provider->panelWidget(pPA)->isVisible());
    EXPECT_EQ(Num(pPA, PA_TOGGBTNTOUCHPANEL), 0);
    Shot(pPA, "10-back-on-the-desktop");
    CloseMainPanel();
    EXPECT_NE(ReadFile(IniPath()).find("Panel touchscreen = 0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
