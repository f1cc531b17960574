// Parameter transfers, teach, reset and laser power against the simulated pair.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "files/parameter_file.h"
#include "link/parameter_transfer.h"
#include "link_station_fixture.h"

using namespace kvex;

namespace {

using kvexsim::Fault;

// Presses the station's buttons and calls its transfer functions against a simulated sensor pair,
// then checks the frames written, the shared parameter record, the panels and the status line. The
// global target picks where GET and SEND go: 1 is RAM, 2 is EEPROM and 3 is a file. Scripted
// dialog answers and faults must be in place before the press, because the press runs the whole
// transfer. Values planted in the record or a panel beforehand show which side a result came from.
TEST_F(LinkStation, GetFromEepromSendsPresentValuesAndRefillsPanelsEvenWhenAllTimeOut) {
    target = 2;
    parameter.PARA0.Average = 17;
    parameter.PARA1.Power = 321;
    parameter.PARA2.umTeachValue = 70000;
    pair.pullCable();
    ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
    std::vector<Frame> f = Frames();
    // All three EEPROM reads go out after the leading command 0, so a timeout on one set does not
    // stop the next.
    ASSERT_EQ(Commands(), (std::vector<int>{0, 4, 4, 4}));
    EXPECT_EQ(f[1].index, 0);
    EXPECT_EQ(f[2].index, 1);
    EXPECT_EQ(f[3].index, 2);
    EXPECT_EQ(f[1].word(4), 17);
    EXPECT_EQ(f[2].word(0), 321);
    // 70000 does not fit in 16 bits and travels as two words, high word first: 1 * 65536 + 0x1170
    // (4464) = 70000.
    EXPECT_EQ(f[3].word(13), 0x0001);
    EXPECT_EQ(f[3].word(14), 0x1170);
    EXPECT_GE(f[1].time - f[0].time, 0.05);
    EXPECT_EQ(Status(), "Timeout-RS-232...");
    // Records kept, and shown on the panels after the third read.
    EXPECT_EQ(parameter.PARA1.Power, 321);
    // The test never wrote 321 to the panel, so it can only have come from the record when the
    // panels were refilled.
    EXPECT_EQ(hp.value(pPara1, PARA1_NUMPOWER), 321);
    EXPECT_EQ(stop_flag, 1);
}

TEST_F(LinkStation, GetFromRamTakesTheSensorsSets) {
    target = 1;
    // A planted 1 differs from the sensor's 500, so the last check cannot pass on a value left in
    // the record.
    parameter.PARA1.Power = 1;
    ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
    ASSERT_EQ(Commands(), (std::vector<int>{0, 2, 2, 2}));
    EXPECT_EQ(Status(), "Parameter-frame received! - Line Ok!");
    EXPECT_EQ(parameter.PARA1.Power, 500);  // the sensor's start value
}

TEST_F(LinkStation, SendToRamWritesThreeFramesAboutATenthApartWithoutWaiting) {
    target = 1;
    // Only the panel is changed, not the record, so 432 in the frame shows that SEND collects the
    // panel values first.
    SetCtrlVal(pPara1, PARA1_NUMPOWER, 432);
    double start = hp.now();
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    std::vector<Frame> f = Frames();
    // Unlike GET, SEND to RAM puts no command 0 ahead of its writes.
    ASSERT_EQ(Commands(), (std::vector<int>{1, 1, 1}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f[i].index, i);
    EXPECT_EQ(f[1].word(0), 432);
    EXPECT_NEAR(f[1].time - f[0].time, 0.1, 0.01);
    EXPECT_NEAR(f[2].time - f[1].time, 0.1, 0.01);
    // Two gaps of 0.1 s make about 0.2 s, so the bound of 0.5 s would catch a wait for replies
    // after each frame.
    EXPECT_LT(hp.now() - start, 0.5);
    EXPECT_EQ(Status(), "Line Ok!");
    EXPECT_EQ(TouchStatus(), "Line Ok!");

    // The sensor's RAM holds it now.
    hp.clearWritten(1);
    // Zeroed so that the 432 below must come back from the sensor.
    parameter.PARA1.Power = 0;
    PushGET(1, 1);
    EXPECT_EQ(parameter.PARA1.Power, 432);
}

TEST_F(LinkStation, SavingOverAnExistingParameterFileAnsweredNoLeavesItAlone) {
    std::string path = std::string(KVEX_BINARY_DIR) + "/link_station_existing.ini";
    {
        std::ofstream out(path);
        out << "keep me\n";
    }
    target = 3;
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
    // The answer 0 is No to the overwrite question, which follows the file selection.
    hp.scriptConfirm(0);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    EXPECT_EQ(Status(), "Parameter not saved to file!");
    EXPECT_NE(TouchStatus(), "Parameter not saved to file!");  // only the desktop offers files
    ASSERT_EQ(hp.popups().size(), 2u);
    EXPECT_EQ(hp.popups()[0].defaultName, "K-VEX-PARA.ini");
    EXPECT_EQ(hp.popups()[0].title, "K-VEX-ZR-MASTER/SLAVE-Series Parameter File");
    EXPECT_EQ(hp.popups()[1].title, "ATTENTION!");
    EXPECT_EQ(hp.popups()[1].question, "Parameter-File already exists - overwrite ?");
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "keep me\n");
    EXPECT_TRUE(Commands().empty());
    std::remove(path.c_str());
}

// GET from a file that is not taken whole: the status line names the key and the
// reason, and neither the records nor the panels change.
TEST_F(LinkStation, GetFromAParameterFileThatIsRefusedNamesTheKeyAndChangesNothing) {
    const std::string path = std::string(KVEX_BINARY_DIR) + "/link_station_refused.ini";
    ParameterRecord onDisk;
    // 700 gives the PARA1 power line a text of its own for the replacement below to find.
    onDisk.PARA1.Power = 700;
    const std::string good = ParameterFileText(onDisk);
    // Replaces the first match only. If the text is not found the good file comes back unchanged,
    // and the case then fails because that file is accepted.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The cases cover a value above and one below the 16-bit range, a number in exponent form, a
    // missing key, binary data and an empty file. The binary text needs its explicit length of 16,
    // since it holds zero bytes that would otherwise end the string early.
    const struct Case {
        std::string text;
        const char* status;
    } cases[] = {
        {replaced("Power = 700", "Power = 70000"),
         "Para-file refused: PARA1 Power = 70000 not in 0..65535"},
        {replaced("Eval-Mode = 1", "Eval-Mode = -3"),
         "Para-file refused: PARA0 Eval-Mode = -3 not in 0..65535"},
        {replaced("um-Setpoint = 50000", "um-Setpoint = 5e4"),
         "Para-file refused: PARA0 um-Setpoint = 5e4 not a whole number"},
        {replaced("um-Setpoint = 50000\r\n", ""), "Para-file refused: PARA0 um-Setpoint missing"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "Para-file refused: not a parameter file"},
        {"", "Para-file refused: not a parameter file"},
    };
    target = 3;
    parameter.PARA1.Power = 321;
    SetCtrlVal(pPara1, PARA1_NUMPOWER, 321);
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // GET reads it. Binary mode keeps the CR LF line ends as they are.
        std::ofstream(path, std::ios::binary) << c.text;
        hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
        ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(parameter.PARA1.Power, 321) << c.status;
        EXPECT_EQ(parameter.PARA0.EvalMode, 1) << c.status;
        EXPECT_EQ(parameter.PARA0.umSetpoint, 50000) << c.status;
        EXPECT_EQ(hp.value(pPara1, PARA1_NUMPOWER), 321) << c.status;
    }
    // The same file as the station writes it is taken.
    std::ofstream(path, std::ios::binary) << good;
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
    ASSERT_TRUE(hp.press(pPA, PA_BTNGET));
    EXPECT_EQ(Status(), "Parameter read from file!");
    EXPECT_EQ(parameter.PARA1.Power, 700);
    EXPECT_TRUE(Commands().empty());
    std::remove(path.c_str());
}

TEST_F(LinkStation, AParameterFileNamedWithoutSuffixIsSavedAsIni) {
    const std::string base = std::string(KVEX_BINARY_DIR) + "/link_station_bare";
    // Leftovers under both names are removed first, so the existence checks below speak only of
    // this run.
    std::remove((base + ".ini").c_str());
    std::remove(base.c_str());
    target = 3;
    hp.scriptFileSelect(VAL_NEW_FILE_SELECTED, base);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    EXPECT_EQ(Status(), "Parameter saved to file!");
    // One popup means the file selection alone, with no overwrite question for a new file.
    ASSERT_EQ(hp.popups().size(), 1u);
    EXPECT_EQ(hp.popups()[0].filter, "*.ini");
    EXPECT_TRUE(std::ifstream(base + ".ini").good());
    EXPECT_FALSE(std::ifstream(base).good());
    std::remove((base + ".ini").c_str());
}

TEST_F(LinkStation, TeachWithReplyReadsTheSetsBackMovesCursorsAndResets) {
    ASSERT_TRUE(hp.press(pPA, PA_BUTTONTEACH));
    // Command 6 teaches, the three 2s read the sets back from RAM, and 11 resets max/min. The
    // status keeps the teach message although the reset comes last.
    ASSERT_EQ(Commands(), (std::vector<int>{0, 6, 2, 2, 2, 11}));
    EXPECT_EQ(Status(), "New setpoint value teached!");
    auto c1 = hp.cursor(pPA, PA_GRAPH_A, 1);
    auto c2 = hp.cursor(pPA, PA_GRAPH_B, 2);
    EXPECT_EQ(c1.x, parameter.PARA1.TeachValue);
    // The cursor heights are fixed; only x follows the teach values, cursor 1 on graph A for PARA1
    // and cursor 2 on graph B for PARA2.
    EXPECT_EQ(c1.y, 0.75);
    EXPECT_EQ(c2.x, parameter.PARA2.TeachValue);
    EXPECT_EQ(c2.y, 0.25);
}

TEST_F(LinkStation, TeachWithoutReplySkipsTheReadBackButStillResets) {
    // Only command 6 goes unanswered, so the missing 2s in the list below follow from the failed
    // teach and not from a dead line.
    Inject(Fault::NoReply, 6);
    parameter.PARA1.TeachValue = 1234;
    SetCtrlVal(pPara1, PARA1_NUMTEACHA, 1234);
    // Cleared so that the 1 checked below is set by this press.
    stop_flag = 0;
    ASSERT_TRUE(hp.press(pPA, PA_BUTTONTEACH));
    ASSERT_EQ(Commands(), (std::vector<int>{0, 6, 11}));
    EXPECT_EQ(Status(), "Timeout-RS-232...");
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(hp.cursor(pPA, PA_GRAPH_A, 1).x, 1234);
}

TEST_F(LinkStation, ResetAndLaserPower) {
    ASSERT_TRUE(hp.press(pPA, PA_BUTTONRESET));
    EXPECT_EQ(Commands(), (std::vector<int>{0, 11}));
    EXPECT_EQ(Status(), "Reset Max/Min OK!");

    hp.clearWritten(1);
    PowerOnOff(0);
    PowerOnOff(1);
    std::vector<Frame> f = Frames();
    // The direct calls send no command 0 first, and the frame index carries the wanted state: 0,
    // then 1.
    ASSERT_EQ(Commands(), (std::vector<int>{12, 12}));
    EXPECT_EQ(f[0].index, 0);
    EXPECT_EQ(f[1].index, 1);
    EXPECT_EQ(Status(), "Power ON/OFF OK!");

    Inject(Fault::NoReply, 11);
    ResetMaxMin();
    EXPECT_EQ(Status(), "Timeout-RS-232...");
    EXPECT_EQ(timeout_flag, 1);
}

TEST_F(LinkStation, HelpNotesOfTheTransferButtonsToggle) {
    ASSERT_TRUE(hp.rightClick(pPA, PA_BTNSEND));
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT1, ATTR_VISIBLE), 1);
    EXPECT_EQ(hp.text(pPA, PA_HELPTEXT1), kHelpSend);
    ASSERT_TRUE(hp.rightClick(pPA, PA_BTNSEND));
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT1, ATTR_VISIBLE), 0);
}

// One line fault and its expected outcome: whether the record takes the reply, and the status
// text.
struct ReadFault {
    Fault kind;
    bool changes;
    const char* text;
};

TEST_F(LinkStation, FaultsDuringAParameterReadLeaveTheSetAsItWas) {
    const ReadFault cases[] = {
        {Fault::NoReply, false, "Timeout-RS-232..."},
        {Fault::LateReply, false, "Timeout-RS-232..."},
        {Fault::ShortFrame, false, "Timeout-RS-232..."},
        {Fault::LongFrame, true, "Parameter-frame received! - Line Ok!"},
    };
    for (const ReadFault& c : cases) {
        // 77 differs from the sensor's start value of 500, so a reply that is taken shows up as a
        // change.
        parameter.PARA1.Power = 77;
        pair.clearFaults();
        // Lets anything still under way from the case before, such as a late reply, pass before
        // the next read.
        hp.runFor(3.0);
        Inject(c.kind, 2, 1);
        PushGET(1, 1);
        EXPECT_EQ(szStatus, c.text) << static_cast<int>(c.kind);
        // The record must keep 77 exactly when no change is expected. A frame that is too long is
        // still taken, while a short one ends as a timeout.
        EXPECT_EQ(parameter.PARA1.Power == 77, !c.changes) << static_cast<int>(c.kind);
    }
}

}  // namespace
