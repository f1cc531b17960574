// Journeys on the desktop face: start, parameters, files, RUN, VIDEO, teach and reset,
// recorder, calibration and baud rate.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "e2e_fixture.h"
#include "link/evaluation.h"
#include "measure/thresholds.h"

using namespace kvex;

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

namespace e2e {
namespace {

struct ColourSample {
    int32_t value, up, lo, a, b;
    int attr, painted;
};

// RUN in every evaluation mode: the main value field is red outside the tolerance
// window and dark green inside, on the widget as painted.
TEST_F(Desktop, RunInEveryEvaluationModeColoursTheValueByTheTolerance) {
    Launch();
    ASSERT_GE(connectResult, 0);
    Click(pPA, PA_RBTRAM);
    int reds = 0, greens = 0;
    static const char* const kModes[] = {"slave", "master", "width", "center", "diff"};
    for (int mode = 0; mode < 5; ++mode) {
        Choose(pPara0, PARA0_DROPEVALMODE, mode);
        Click(pPA, PA_BTNSEND);  // the sensors evaluate, so they must know the mode
        std::vector<ColourSample> samples;
        Every(0.1, [&] {
            if (stop_flag) return false;
            double attr = 0;
            GetCtrlAttribute(pPA, PA_NUMVALUE, ATTR_TEXT_BGCOLOR, &attr);
            samples.push_back({umValue, umupTHD, umloTHD, umValA, umValB, static_cast<int>(attr),
                               PaintedBackground(pPA, PA_NUMVALUE)});
            return true;
        });
        After(0.5, [&] { Shot(pPA, std::string("04-run-") + kModes[mode]); });
        RunFor(PA_BTNRUN, 1.0);
        StopTimers();
        ASSERT_GE(samples.size(), 5u) << kModes[mode];
        for (const ColourSample& s : samples) {
            const int64_t a = s.a, b = s.b;
            const int64_t expected[] = {b, a, a + b, (a + b) / 2, a - b};
            // Values and edges come from alternating replies: a few µm of movement apart.
            EXPECT_NEAR(s.value, expected[mode], 50) << kModes[mode] << " A " << a << " B " << b;
            const bool outside = s.value > s.up || s.value < s.lo;
            const int colour = outside ? 0xFF0000 : 0x008000;
            EXPECT_EQ(s.painted, colour)
                << kModes[mode] << " value " << s.value << " in [" << s.lo << ", " << s.up << "]";
            EXPECT_EQ(s.attr, colour);
            (outside ? reds : greens)++;
        }
    }
    // The sensors' values make both colours appear over the five modes.
    EXPECT_GT(reds, 0);
    EXPECT_GT(greens, 0);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// VIDEO: both CCD curves and their thresholds, 128 points each, redrawn while it runs.
TEST_F(Desktop, VideoDrawsBothCurvesWithTheirThresholds) {
    Launch();
    ASSERT_GE(connectResult, 0);
    bool shown = false;
    After(0.8, [&] {
        shown = W(pPA, PA_GRAPHVIDEOMASTER)->isVisible();
        Shot(pPA, "05-video");
    });
    RunFor(PA_BTNVIDEO, 1.5);
    EXPECT_TRUE(shown);
    for (int graph : {PA_GRAPHVIDEOMASTER, PA_GRAPHVIDEOSLAVE}) {
        GraphWidget* g = Graph(pPA, graph);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->plots().size(), 2u) << graph;
        const auto& signal = g->plots()[0];
        const auto& threshold = g->plots()[1];
        EXPECT_EQ(signal.x.size(), 128u);
        EXPECT_EQ(threshold.x.size(), 128u);
        EXPECT_EQ(signal.color, 0xFF0000);
        EXPECT_EQ(threshold.color, 0x008000);
        // A lit line with one edge: the signal spans a real range, not a flat line.
        const auto [lo, hi] = std::minmax_element(signal.y.begin(), signal.y.end());
        EXPECT_GT(*hi - *lo, 20.0) << graph;
    }
}

// Teach and reset while RUN goes on: the setpoint follows the edges, the held extremes
// start again, and the loop carries on after both.
TEST_F(Desktop, TeachAndResetDuringRun) {
    // Unpaced, each reply arrives whole. On a paced line the nested command's flush can
    // cut the loop's reply in the middle, and the frames then lose their alignment.
    Launch();
    ASSERT_GE(connectResult, 0);
    Click(pPA, PA_RBTRAM);
    // MASTER first, then WIDTH: the sensors hold extremes of both, far apart.
    RunFor(PA_BTNRUN, 0.3);
    Choose(pPara0, PARA0_DROPEVALMODE, 2);
    Click(pPA, PA_BTNSEND);

    std::string teachStatus, resetStatus;
    int32_t spanBeforeReset = 0, spanAfterReset = 0;
    int edgeAtTeach = 0, teachPixels = 0;
    // Each click after the previous one has finished, as an operator waits for the
    // status line; the loop must run on after each.
    int32_t valueAfterTeach = 0, valueBeforeStop = 0;
    int32_t spanBeforeTeach = 0;
    After(0.3, [&] {
        edgeAtTeach = Aval;
        spanBeforeTeach = umMax - umMin;
        Click(pPA, PA_BUTTONTEACH);
        teachStatus = Status();
        teachPixels = static_cast<int>(Num(pPara1, PARA1_NUMTEACHA));
        valueAfterTeach = umValue;
        After(0.3, [&] {
            spanBeforeReset = umMax - umMin;
            Click(pPA, PA_BUTTONRESET);
            resetStatus = Status();
            After(0.3, [&] {
                spanAfterReset = umMax - umMin;
                valueBeforeStop = umValue;
                Shot(pPA, "06-after-teach-and-reset");
                Click(pPA, PA_BTNSTOP);
            });
        });
    });
    Click(pPA, PA_BTNRUN);

    EXPECT_EQ(teachStatus, "New setpoint value teached!");
    EXPECT_NEAR(teachPixels, edgeAtTeach, 10);
    EXPECT_NEAR(parameter.PARA1.TeachValue, edgeAtTeach, 10);

    EXPECT_EQ(resetStatus, "Reset Max/Min OK!");
    // Held before the teach: a MASTER value (~55 mm) and WIDTH values (~110 mm); the
    // teach starts them again.
    EXPECT_GT(spanBeforeTeach, 40000);
    EXPECT_LT(spanBeforeReset, 2000);
    EXPECT_LT(spanAfterReset, 2000) << "max " << umMax << " min " << umMin;
    EXPECT_NE(valueBeforeStop, valueAfterTeach) << "the loop stood still";
    EXPECT_NEAR(Num(pPA, PA_NUMMAX) * 1000.0, umMax, 1.0);
    EXPECT_NEAR(Num(pPA, PA_NUMMIN) * 1000.0, umMin, 1.0);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

bool IsInteger(const std::string& s) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t tab = line.find('\t', pos);
        out.push_back(line.substr(pos, tab == std::string::npos ? tab : tab - pos));
        if (tab == std::string::npos) return out;
        pos = tab + 1;
    }
}

// The desktop recorder: 100 polled samples into RECORD.DAT, checked byte by byte.
TEST_F(Desktop, RecorderWritesAHundredSamplesInTheFileFormat) {
    Launch();
    ASSERT_GE(connectResult, 0);
    ShowPage(PA_TOGGBTN_RECORDER);
    Enter(pRec, REC_NEDITRECTIME, 0.02);
    Enter(pRec, REC_NEDITRECSAMPLES, 100);
    const std::string path = Text(pRec, REC_TBOXFILENAME);
    EXPECT_EQ(path, dir + "/RECORD.DAT");
    Click(pRec, REC_CBTNSTARTRECORD);  // returns when the recording is done
    Shot(pPA, "07-recorder-done");
    EXPECT_EQ(Status(), "Data-Recorder completed successfully!");
    EXPECT_EQ(Num(pRec, REC_NUMSAMPLE), 100);

    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    // Every line ends with CR LF, including the last; no bare LF or CR anywhere.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    const auto lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 110u);

    auto labelled = [&](int i, const std::string& label) {
        EXPECT_EQ(lines[i].rfind(label + "\t", 0), 0u) << "line " << i + 1 << ": " << lines[i];
        return lines[i].substr(std::min(lines[i].size(), label.size() + 1));
    };
    const std::string date = labelled(0, "Date:");
    EXPECT_EQ(date.size(), 10u);
    EXPECT_TRUE(date[2] == '-' && date[5] == '-') << date;  // MM-DD-YYYY
    const std::string time = labelled(1, "Time:");
    EXPECT_TRUE(time.size() == 8 && time[2] == ':' && time[5] == ':') << time;
    EXPECT_DOUBLE_EQ(std::atof(labelled(2, "Time-Increment[s]:").c_str()), 0.02);
    EXPECT_EQ(labelled(3, "Number of Samples:"), "100");
    const std::string mu = "\xB5";  // single byte, as in ISO 8859-1
    const int32_t setpoint = parameter.PARA0.MeasurementMode == 1 ? parameter.PARA0.umSetpoint : 0;
    EXPECT_EQ(labelled(4, "Setpoint-Value [" + mu + "m]:"), std::to_string(setpoint));
    EXPECT_EQ(labelled(5, "Offset-Master [" + mu + "m]:"), std::to_string(calibdata.master.offset));
    EXPECT_EQ(labelled(6, "Offset-Slave [" + mu + "m]:"), std::to_string(calibdata.slave.offset));
    EXPECT_EQ(labelled(7, "Range-Master [" + mu + "m]:"), std::to_string(calibdata.master.range));
    EXPECT_EQ(labelled(8, "Range-Slave [" + mu + "m]:"), std::to_string(calibdata.slave.range));
    EXPECT_EQ(lines[9], "MA[" + mu + "m]\tSL[" + mu + "m]\tVAL[" + mu +
                            "m]\tMA-E\tSL-E\tMA-PIX\tSL-PIX\tVAL-PIX");
    EXPECT_NE(calibdata.master.range, 0);  // the connection read the calibration

    for (size_t i = 10; i < lines.size(); ++i) {
        const auto cols = SplitTabs(lines[i]);
        ASSERT_EQ(cols.size(), 8u) << lines[i];
        for (const auto& c : cols) ASSERT_TRUE(IsInteger(c)) << lines[i];
        // MASTER mode: the value is the master's; pixel columns on the line.
        EXPECT_EQ(cols[2], cols[0]) << lines[i];
        for (int c = 3; c < 8; ++c) EXPECT_GE(std::atol(cols[c].c_str()), 0) << lines[i];
        EXPECT_LE(std::atol(cols[5].c_str()), 4096) << lines[i];
    }
    const auto last = SplitTabs(lines.back());
    EXPECT_EQ(last[0], std::to_string(umValA));
    EXPECT_EQ(last[5], std::to_string(Aval));
}

std::string CalibrationFixture(std::vector<uint16_t>* table) {
    std::string text =
        "[HEADER]\r\nHW-Info:\t1055\r\nCal-Word1:\t3\r\nRange:\t12000\r\nOffset:\t48000\r\n"
        "Cal-Word2:\t9\r\nLin-Length:\t2048\r\n[XFLASH]\r\n";
    table->clear();
    for (int i = 0; i < 2048; ++i) {
        table->push_back(static_cast<uint16_t>(i * 16 + (i % 7)));
        text += std::to_string(table->back()) + (i % 16 == 15 ? "\r\n" : "\t");
    }
    return text;
}

// Flash pages of one sensor from the sensor program's state file.
std::map<unsigned, std::vector<uint16_t>> FlashPages(const std::string& state,
                                                     const std::string& who) {
    std::map<unsigned, std::vector<uint16_t>> pages;
    for (const std::string& line : Lines(state)) {
        std::istringstream in(line);
        std::string kind, sensor, page;
        in >> kind >> sensor >> page;
        if (kind != "flash" || sensor != who) continue;
        std::vector<uint16_t> words;
        std::string w;
        while (in >> w) words.push_back(static_cast<uint16_t>(std::stoul(w, nullptr, 16)));
        pages[static_cast<unsigned>(std::stoul(page, nullptr, 16))] = words;
    }
    return pages;
}

// Expert mode by right double-click, a calibration file loaded through the dialog, the
// words and the table written to the master's flash with the progress on its bar graph.
TEST_F(Desktop, CalibrationFileIsLoadedAndWrittenToFlashWithProgress) {
    const std::string state = dir + "/sensor.state";
    Launch({"--unpaced", "--state-file", state});
    ASSERT_GE(connectResult, 0);
    std::vector<uint16_t> table;
    const std::string calib = dir + "/XF-LINEAR.DAT";
    std::ofstream(calib, std::ios::binary) << CalibrationFixture(&table);

    ShowPage(PA_TOGGBTN_CALIB);
    EXPECT_FALSE(W(pCalib, CALIB_CHKWRITETABLE)->isVisible());
    RightDoubleClick(pCalib, CALIB_TBOXCALIBRATION);
    ASSERT_TRUE(W(pCalib, CALIB_CHKWRITETABLE)->isVisible()) << "expert mode not entered";
    EXPECT_FALSE(W(pPA, PA_BTNSEND)->isEnabled());
    ASSERT_EQ(Num(pCalib, CALIB_BINSWMASTERSLAVE), 1);  // master

    bool answered = false;
    AnswerFileDialog(calib, &answered);
    Click(pCalib, CALIB_PICBTNSELECTCALIBFILE);
    ASSERT_TRUE(answered);
    EXPECT_EQ(Text(pCalib, CALIB_TBOXCALIBRATION), calib);
    EXPECT_EQ(Num(pCalib, CALIB_HWINFO_A), 1055);
    EXPECT_EQ(Num(pCalib, CALIB_RANGE_A), 12000);
    EXPECT_EQ(Num(pCalib, CALIB_OFFSET_A), 48000);

    Click(pCalib, CALIB_CHKWRITEWORDS);
    Click(pCalib, CALIB_CHKWRITETABLE);
    ASSERT_EQ(Num(pCalib, CALIB_CHKWRITEWORDS), 1);
    ASSERT_EQ(Num(pCalib, CALIB_CHKWRITETABLE), 1);

    // The progress bar while the table goes out: green bars reaching further each time.
    std::vector<double> progress;
    bool shot = false;
    Every(0.05, [&] {
        const auto& plots = Graph(pPA, PA_GRAPH_A)->plots();
        double reach = 0;
        for (const auto& p : plots)
            if (p.rectangle && p.fillColor == 0x00FF00) reach = std::max(reach, p.x2);
        if (reach > 0) progress.push_back(reach);
        if (reach > 0x1500 && !shot) {
            Shot(pPA, "08-calibration-progress");
            shot = true;
        }
        return true;
    });
    const double t0 = Timer();
    Click(pCalib, CALIB_BTNWRITECALIBXF);
    const double took = Timer() - t0;
    StopTimers();
    EXPECT_EQ(Status().find("ERROR"), std::string::npos) << Status();
    EXPECT_EQ(Status().find("Timeout"), std::string::npos) << Status();
    ASSERT_GE(progress.size(), 3u) << "write took " << took << " s";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.front(), progress.back());
    double reach = 0;
    for (const auto& p : Graph(pPA, PA_GRAPH_A)->plots())
        if (p.rectangle && p.fillColor == 0x00FF00) reach = std::max(reach, p.x2);
    EXPECT_EQ(reach, 0x1200 + 2040);  // the last block's address

    // The sensor's flash holds the table, page by page.
    Pump(0.2);
    const auto pages = FlashPages(ReadFile(state), "master");
    for (int p = 0; p < 8; ++p) {
        const unsigned page = 0x1200 + 0x100 * p;
        ASSERT_TRUE(pages.count(page)) << std::hex << page;
        const auto& words = pages.at(page);
        ASSERT_EQ(words.size(), 256u);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(words[i], table[256 * p + i]) << "page " << std::hex << page << " word " << i;
    }

    // Read back: the words come from the flash, not from the fields.
    SetCtrlVal(pCalib, CALIB_RANGE_A, 1);
    Click(pCalib, CALIB_BTNREADCALIBXF);
    EXPECT_EQ(Num(pCalib, CALIB_RANGE_A), 12000);
    EXPECT_EQ(Num(pCalib, CALIB_HWINFO_A), 1055);
}

// The rate change to 115200: the sensors answer at the new rate, the line works on and
// the settings keep the rate.
TEST_F(Desktop, BaudRateChangeTo115200SpeedsUpTheLine) {
    Launch({});  // paced: the sensors start at 19200
    ASSERT_GE(connectResult, 0);
    Click(pPA, PA_RBTRAM);
    // VIDEO passes carry 548 bytes of replies each: their count follows the sensors' rate.
    // Every pass replots both curves, and plot handles only grow.
    auto videoPasses = [&](double seconds) {
        GraphWidget* g = Graph(pPA, PA_GRAPHVIDEOMASTER);
        const int before = g->plots().empty() ? 0 : g->plots().back().handle;
        RunFor(PA_BTNVIDEO, seconds);
        const int after = g->plots().empty() ? 0 : g->plots().back().handle;
        // The operator's pause: the tail of a block cut short by STOP is still on the line.
        Pump(0.3);
        return (after - before) / 2;
    };
    const int slow = videoPasses(1.0);

    ShowPage(PA_TOGGBTNCONNECT);
    Choose(pConn, CONN_RINGBAUDRATE, 4);
    Click(pConn, CONN_BTNCHANGEBAUDRATE);
    EXPECT_EQ(Status(), "Baudrate-change OK!");
    Click(pConn, CONN_BTNTRYCONNECT);
    EXPECT_EQ(Status().rfind(kFirmwarePrefix, 0), 0u) << Status();
    Shot(pPA, "09-baudrate-115200");
    Click(pConn, CONN_BTNACCEPTCOM);

    const int fast = videoPasses(1.0);
    // About 3 against 15 passes; a busy machine still keeps them twice apart.
    EXPECT_GE(slow, 1);
    EXPECT_GT(fast, 2 * slow) << "19200: " << slow << " passes, 115200: " << fast;

    Click(pPA, PA_BTNGET);
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    After(0.3, [&] { Click(pPA, PA_BTNSTOP); });
    Click(pPA, PA_BTNRUN);
    EXPECT_EQ(Status(), "Line Ok!");

    CloseMainPanel();
    const std::string ini = ReadFile(IniPath());
    EXPECT_NE(ini.find("BAUDRATE = 4\r\n"), std::string::npos) << ini;
}

}  // namespace
}  // namespace e2e
