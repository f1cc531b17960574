// Journeys on the desktop face: start, parameters, files, RUN, VIDEO, teach and reset,
// recorder, calibration and baud rate.
#include <algorithm>
#include <cstdio>
#include <set>

#include "e2e_fixture.h"

namespace e2e {
namespace {

constexpr const char* kFirmwarePrefix = "K-VEX-ZR-MS SIM V3.14";

// The desktop station, started against a running sensor program.
class Desktop : public Journey {
protected:
    void Launch(std::vector<std::string> simArgs = {"--unpaced"}) {
        StartSim(simArgs);
        if (HasFatalFailure()) return;
        WriteIni(PortsOnlyIni());
        StartStation();
    }
    void ShowPage(int toggle) { Click(pPA, toggle); }
    // RUN or VIDEO for `seconds`, ended by the STOP button.
    void RunFor(int button, double seconds) {
        After(seconds, [this] { Click(pPA, PA_BTNSTOP); });
        Click(pPA, button);
    }
};

// First start with no settings but the port map: connects, shows the firmware text,
// and the close writes port, rate and face into the settings file.
TEST_F(Desktop, FirstStartConnectsShowsTheFirmwareAndWritesTheSettingsOnClose) {
    StartSim({"--unpaced"});
    WriteIni(PortsOnlyIni());
    StartStation();
    ASSERT_GE(connectResult, 0);
    EXPECT_EQ(Status().rfind(kFirmwarePrefix, 0), 0u) << Status();
    EXPECT_TRUE(provider->panelWidget(pPA)->isVisible());
    EXPECT_FALSE(provider->panelWidget(pTSD)->isVisible());
    EXPECT_FALSE(provider->panelWidget(pConn)->isVisible());
    Shot(pPA, "01-first-start");

    // The program's own event loop, ended by the close box.
    After(0.3, [this] { CloseMainPanel(); });
    const double t0 = Timer();
    RunUserInterface();
    EXPECT_LT(Timer() - t0, 2.0);

    const std::string ini = ReadFile(IniPath());
    for (const char* line :
         {"[CONNECTION]\r\n", "COM Port = 1\r\n", "BAUDRATE = 1\r\n", "[APPLICATION]\r\n",
          "Panel touchscreen = 0\r\n", "[PORTS]\r\n", "Panel max = 0\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " missing in\n" << ini;
    EXPECT_NE(ini.find("COM1 = " + link + "\r\n"), std::string::npos) << ini;
}

// Values changed on the panels go to the EEPROM and survive a restart of the sensors.
TEST_F(Desktop, ParametersSentToEepromComeBackAfterTheSensorsRestart) {
    const std::string state = dir + "/sensor.state";
    Launch({"--unpaced", "--state-file", state});
    ASSERT_GE(connectResult, 0);

    Click(pPA, PA_RBTRAM);
    Click(pPA, PA_BTNGET);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");

    Choose(pPara0, PARA0_RINGAVERAGE, 5);  // 16
    ShowPage(PA_TOGGBTN_PARA1);
    Enter(pPara1, PARA1_NUMEVALBEGIN, 300);
    ShowPage(PA_TOGGBTN_PARA2);
    Enter(pPara2, PARA2_NUMEVALEND, 3900);
    Shot(pPA, "02-parameters-changed");

    Click(pPA, PA_RBTEEPROM);
    Click(pPA, PA_BTNSEND);
    EXPECT_EQ(Status(), "Line Ok!");
    Pump(0.2);
    const std::string saved = ReadFile(state);
    EXPECT_NE(saved.find("eeprom 0"), std::string::npos) << saved;

    // Sensors off and on: the station reconnects through the connect pop-up.
    StartSim({"--unpaced", "--state-file", state});
    ASSERT_FALSE(HasFatalFailure());
    ShowPage(PA_TOGGBTNCONNECT);
    ASSERT_TRUE(provider->panelWidget(pConn)->isVisible());
    Click(pConn, CONN_BTNTRYCONNECT);
    EXPECT_EQ(Status().rfind(kFirmwarePrefix, 0), 0u) << Status();
    Click(pConn, CONN_BTNACCEPTCOM);
    EXPECT_FALSE(provider->panelWidget(pConn)->isVisible());

    // Something else on the panels first, so only the sensors can bring the values back.
    ShowPage(PA_TOGGBTN_PARA0);
    Choose(pPara0, PARA0_RINGAVERAGE, 2);
    ShowPage(PA_TOGGBTN_PARA1);
    Enter(pPara1, PARA1_NUMEVALBEGIN, 100);
    Click(pPA, PA_RBTEEPROM);
    Click(pPA, PA_BTNGET);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    EXPECT_EQ(Num(pPara0, PARA0_RINGAVERAGE), 16);
    EXPECT_EQ(Num(pPara1, PARA1_NUMEVALBEGIN), 300);
    EXPECT_EQ(Num(pPara2, PARA2_NUMEVALEND), 3900);
    EXPECT_EQ(parameter.PARA0.Average, 16);
    EXPECT_EQ(parameter.PARA1.EvalBegin, 300);
    EXPECT_EQ(parameter.PARA2.EvalEnd, 3900);
}

// FILE target: SEND saves through the file dialog, GET loads the same file back.
TEST_F(Desktop, ParameterFileIsSavedAndReadBackThroughTheFileDialog) {
    Launch();
    ASSERT_GE(connectResult, 0);
    const std::string path = dir + "/my-para.ini";

    ShowPage(PA_TOGGBTN_PARA1);
    Enter(pPara1, PARA1_NUMEVALBEGIN, 222);
    Click(pPA, PA_RBTFILE);
    bool answered = false;
    AnswerFileDialog(path, &answered);
    Click(pPA, PA_BTNSEND);
    EXPECT_TRUE(answered);
    EXPECT_EQ(Status(), "Parameter saved to file!");
    const std::string text = ReadFile(path);
    const auto lines = Lines(text);
    for (const char* expected : {"[PARA0]", "[PARA1]", "[PARA2]", "Eval-Begin [pix] = 222"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
            << expected << " missing in\n"
            << text;

    // Saving over it asks first; No leaves the file alone.
    Enter(pPara1, PARA1_NUMEVALBEGIN, 250);
    AnswerFileDialog(path);
    AnswerConfirm(false);
    Click(pPA, PA_BTNSEND);
    EXPECT_EQ(Status(), "Parameter not saved to file!");
    EXPECT_EQ(ReadFile(path), text);

    answered = false;
    AnswerFileDialog(path, &answered);
    Click(pPA, PA_BTNGET);
    EXPECT_TRUE(answered);
    EXPECT_EQ(Status(), "Parameter read from file!");
    EXPECT_EQ(Num(pPara1, PARA1_NUMEVALBEGIN), 222);
    EXPECT_EQ(parameter.PARA1.EvalBegin, 222);
}

}  // namespace
}  // namespace e2e
