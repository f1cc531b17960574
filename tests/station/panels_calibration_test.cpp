// The calibration panel: expert mode, master/slave fields, calibration file, flash
// writes and the read-back of both sensors' words.
#include "faces/common/panel_mapping.h"
#include "faces/desktop/calibration_panel.h"
#include "panels_fixture.h"

using namespace kvex;

namespace {

// Works the calibration panel as an operator would and checks its controls, the calibration
// record, the tables and the frames written to the simulated pair. A right double click on the
// text box toggles expert mode, which dclick_flag mirrors and which the file and flash tests enter
// first. The master/slave switch then decides whose fields a file fills and whose flash a write
// reaches, while the two check boxes choose between words and table. A read asks the master first
// and goes on to the slave only after an answer.
class CalibrationPanel : public PanelStation {
protected:
    // This toggles rather than sets, so a second call leaves expert mode. A failed assertion here
    // returns only from this helper, not from the calling test.
    void Expert() { ASSERT_TRUE(hp.rightDoubleClick(pCalib, CALIB_TBOXCALIBRATION)); }

    // A calibration file of n table values k * 3 for one sensor.
    std::string WriteCalibFile(int n, int hwInfo) {
        // The name is fixed, so a second call in the same project folder replaces the first file.
        const std::string path = projectDir + "/XF-LINEAR.DAT";
        std::ofstream out(path, std::ios::binary);
        out << "[HEADER]\r\nHW-Info:\t" << hwInfo << "\r\nCal-Word1:\t7\r\nRange:\t20000\r\n"
            << "Offset:\t40000\r\nCal-Word2:\t9\r\nLin-Length:\t" << n << "\r\n[XFLASH]\r\n";
        // Each value is three times its index, so a single entry shows whether the table landed in
        // the right place: entry 1023 must be 3069.
        for (int k = 0; k < n; ++k) out << (k * 3) << "\r\n";
        return path;
    }
};

TEST_F(CalibrationPanel, TwoRightDoubleClicksReturnToNormalMode) {
    ASSERT_EQ(dclick_flag, 0);
    EXPECT_TRUE(Visible(pCalib, CALIB_TBOXINFO));
    EXPECT_FALSE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
    EXPECT_TRUE(Dimmed(pCalib, CALIB_BTNREADCALIBXF));

    // Ticked beforehand, so the 0 checked below proves that entering expert mode clears the box.
    // The same is done again before leaving.
    SetCtrlVal(pCalib, CALIB_CHKWRITETABLE, 1);
    Expert();
    EXPECT_EQ(dclick_flag, 1);
    EXPECT_FALSE(Visible(pCalib, CALIB_TBOXINFO));
    for (int c : {CALIB_CHKWRITEWORDS, CALIB_CHKWRITETABLE, CALIB_BTNWRITECALIBXF,
                  CALIB_PICBTNSELECTCALIBFILE})
        EXPECT_TRUE(Visible(pCalib, c)) << c;
    EXPECT_FALSE(Dimmed(pCalib, CALIB_BTNREADCALIBXF));
    EXPECT_TRUE(Dimmed(pCalib, CALIB_NUMSETPOINT));
    EXPECT_TRUE(Dimmed(pCalib, CALIB_BINSWMMODE));
    // The calibration fields turn white in expert mode and go back to grey (0xE0E0E0) on leaving
    // it.
    EXPECT_EQ(hp.attr(pCalib, CALIB_RANGE_A, ATTR_TEXT_BGCOLOR), 0xFFFFFF);
    EXPECT_EQ(Int(pCalib, CALIB_CHKWRITETABLE), 0);

    SetCtrlVal(pCalib, CALIB_CHKWRITETABLE, 1);
    Expert();
    EXPECT_EQ(dclick_flag, 0);
    EXPECT_TRUE(Visible(pCalib, CALIB_TBOXINFO));
    EXPECT_FALSE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
    EXPECT_FALSE(Visible(pCalib, CALIB_PICBTNSELECTCALIBFILE));
    EXPECT_TRUE(Dimmed(pCalib, CALIB_BTNREADCALIBXF));
    EXPECT_FALSE(Dimmed(pCalib, CALIB_NUMSETPOINT));
    EXPECT_EQ(hp.attr(pCalib, CALIB_OFFSET_B, ATTR_TEXT_BGCOLOR), 0xE0E0E0);
    EXPECT_EQ(Int(pCalib, CALIB_CHKWRITETABLE), 0);
}

TEST_F(CalibrationPanel, ExpertModeDimsSendAndGetAndLeavingItEnablesThemAgain) {
    // All the transfer buttons start out dimmed, so the test can tell which ones leaving expert
    // mode enables: SEND and GET, but not RUN.
    DimmButtons(1);  // as after a failed line check
    Expert();
    EXPECT_TRUE(Dimmed(pPA, PA_BTNSEND));
    EXPECT_TRUE(Dimmed(pPA, PA_BTNGET));
    Expert();
    EXPECT_FALSE(Dimmed(pPA, PA_BTNSEND));
    EXPECT_FALSE(Dimmed(pPA, PA_BTNGET));
    EXPECT_TRUE(Dimmed(pPA, PA_BTNRUN));  // the other transfer buttons stay dimmed
}

TEST_F(CalibrationPanel, MasterSlaveSwitchShowsOneGroupOfFields) {
    // 0 shows the slave's fields (the _B controls) and 1 the master's (_A).
    ASSERT_TRUE(hp.enterValue(pCalib, CALIB_BINSWMASTERSLAVE, 0));
    EXPECT_FALSE(Visible(pCalib, CALIB_HWINFO_A));
    EXPECT_TRUE(Visible(pCalib, CALIB_HWINFO_B));
    ASSERT_TRUE(hp.enterValue(pCalib, CALIB_BINSWMASTERSLAVE, 1));
    EXPECT_TRUE(Visible(pCalib, CALIB_OFFSET_A));
    EXPECT_FALSE(Visible(pCalib, CALIB_OFFSET_B));
}

TEST_F(CalibrationPanel, WritingOnlyTheWordsLeavesTheTableAreaAlone) {
    Expert();
    SetCtrlVal(pCalib, CALIB_BINSWMASTERSLAVE, 1);
    SetCtrlVal(pCalib, CALIB_CHKWRITEWORDS, 1);
    SetCtrlVal(pCalib, CALIB_CHKWRITETABLE, 0);
    SetCtrlVal(pCalib, CALIB_CALWORD2_B, 77);  // the slave's fields reach the record too
    SetCtrlVal(pCalib, CALIB_RANGE_A, 12000);
    ASSERT_TRUE(hp.press(pCalib, CALIB_BTNWRITECALIBXF));
    // A single frame carries the words; any page erase or table write would add further commands
    // to this list.
    EXPECT_EQ(Commands(), std::vector<int>({23}));
    EXPECT_EQ(calibdata.master.range, 12000);
    EXPECT_EQ(calibdata.slave.calWord2, 77);
    EXPECT_EQ(Status(), "XF-write-master OK: PAGE1 ...");
    EXPECT_NE(hp.text(pTSD, TSD_STATUS), "XF-write-master OK: PAGE1 ...");  // a desktop panel
}

TEST_F(CalibrationPanel, ASlaveFileOf1024ValuesStillWritesAll256Blocks) {
    Expert();
    SetCtrlVal(pCalib, CALIB_BINSWMASTERSLAVE, 0);
    // The file holds half a table: 1024 values, while 256 blocks at steps of 8 cover 2048
    // addresses.
    const std::string path = WriteCalibFile(1024, 1200);
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
    ASSERT_TRUE(hp.press(pCalib, CALIB_PICBTNSELECTCALIBFILE));
    EXPECT_EQ(hp.textBoxLines(pCalib, CALIB_TBOXCALIBRATION).at(0), path);
    EXPECT_EQ(Int(pCalib, CALIB_HWINFO_B), 1200);
    EXPECT_EQ(Int(pCalib, CALIB_RANGE_B), 20000);
    EXPECT_EQ(Int(pCalib, CALIB_LINLENGTH_B), 1024);
    EXPECT_EQ(linArrayB[1023], 1023 * 3);

    // With the words unticked, command 23 must not appear among the frames counted below.
    SetCtrlVal(pCalib, CALIB_CHKWRITEWORDS, 0);
    SetCtrlVal(pCalib, CALIB_CHKWRITETABLE, 1);
    ASSERT_TRUE(hp.press(pCalib, CALIB_BTNWRITECALIBXF));
    EXPECT_EQ(CountCommand(100), 8);    // slave erases
    EXPECT_EQ(CountCommand(102), 256);  // slave word writes
    // Counts cannot be negative, so a sum of zero means that none of the three commands was sent.
    EXPECT_EQ(CountCommand(180) + CountCommand(182) + CountCommand(23), 0);
    // Pages in order, blocks at 0x1200 + 8k.
    std::vector<int> erased, addresses;
    for (const auto& w : hp.written(1)) {
        // The command sits in bytes 2 and 3 and the address in bytes 4 and 5, high byte first:
        // 0x12 and 0x00 give 0x1200.
        const int cmd = (w.bytes[2] << 8) | w.bytes[3];
        const int addr = (w.bytes[4] << 8) | w.bytes[5];
        if (cmd == 100) erased.push_back(addr);
        if (cmd == 102) addresses.push_back(addr);
    }
    // Eight pages of 0x100 make 0x800, or 2048 addresses, the same span the 256 blocks fill.
    EXPECT_EQ(erased,
              std::vector<int>({0x1200, 0x1300, 0x1400, 0x1500, 0x1600, 0x1700, 0x1800, 0x1900}));
    ASSERT_EQ(addresses.size(), 256u);
    EXPECT_EQ(addresses.front(), 0x1200);
    // The last block starts at 0x1200 + 2040 = 0x19F8 and ends at 0x19FF, still inside the last
    // erased page.
    EXPECT_EQ(addresses.back(), 0x1200 + 8 * 255);
}

// The panel asks for the file in the project folder; backing out keeps the file name,
// and neither backing out nor a file that is not there changes the fields or the table.
TEST_F(CalibrationPanel, TheFileIsAskedForInTheProjectFolderAndBackingOutChangesNothing) {
    Expert();
    SetCtrlVal(pCalib, CALIB_BINSWMASTERSLAVE, 1);
    // A good file is loaded first, so that the refused selections below have real fields, a table
    // and a name to leave alone.
    const std::string good = WriteCalibFile(2048, 1500);
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, good);
    ASSERT_TRUE(hp.press(pCalib, CALIB_PICBTNSELECTCALIBFILE));
    ASSERT_EQ(hp.popups().size(), 1u);
    EXPECT_EQ(hp.popups()[0].directory, projectDir);
    EXPECT_EQ(hp.popups()[0].defaultName, "XF-LINEAR.DAT");
    EXPECT_EQ(hp.popups()[0].filter, "*.dat");
    EXPECT_EQ(hp.popups()[0].title, "K-VEX-Calibration-File");
    EXPECT_EQ(calib_fname, good);
    EXPECT_EQ(Int(pCalib, CALIB_HWINFO_A), 1500);

    const std::string missing = projectDir + "/not-there.dat";
    // Each entry pairs a dialog answer with the file name expected afterwards. Backing out keeps
    // the good name, while a picked file that does not exist still replaces it.
    const struct {
        int answer;
        std::string path;
        std::string nameAfter;  // the picked name is kept even when the file is refused
    } refused[] = {{VAL_NO_FILE_SELECTED, "", good}, {VAL_NEW_FILE_SELECTED, missing, missing}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.answer);
        hp.scriptFileSelect(r.answer, r.path);
        ASSERT_TRUE(hp.press(pCalib, CALIB_PICBTNSELECTCALIBFILE));
        EXPECT_EQ(calib_fname, r.nameAfter);
        EXPECT_EQ(calibdata.master.hwInfo, 1500);
        // The last entry of the full table, 6141, shows that the refused selection did not clear
        // or shorten it.
        EXPECT_EQ(linArrayA[2047], 2047 * 3);
        EXPECT_EQ(Int(pCalib, CALIB_HWINFO_A), 1500);
        // The text box does change: its first line now carries the refusal in place of the path.
        EXPECT_EQ(hp.textBoxLines(pCalib, CALIB_TBOXCALIBRATION).at(0),
                  "No valid calib.-file selected!");
    }
}

TEST_F(CalibrationPanel, AnInvalidFileSaysSoAndKeepsTheFields) {
    Expert();
    SetCtrlVal(pCalib, CALIB_BINSWMASTERSLAVE, 1);
    // A value no file supplied, so finding it again shows that the refused file left the field
    // untouched.
    SetCtrlVal(pCalib, CALIB_HWINFO_A, 555);
    const std::string path = projectDir + "/bad.dat";
    std::ofstream(path) << "not a calibration file\n";
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
    ASSERT_TRUE(hp.press(pCalib, CALIB_PICBTNSELECTCALIBFILE));
    EXPECT_EQ(hp.textBoxLines(pCalib, CALIB_TBOXCALIBRATION).at(0),
              "No valid calib.-file selected!");
    EXPECT_EQ(Int(pCalib, CALIB_HWINFO_A), 555);
}

TEST_F(CalibrationPanel, ReadShowsTheMasterWhenOnlyTheMasterAnswers) {
    Expert();
    // Both fields get marker values, so it shows which of them the read overwrites.
    SetCtrlVal(pCalib, CALIB_HWINFO_A, 1);
    SetCtrlVal(pCalib, CALIB_HWINFO_B, 4242);
    kvexsim::FaultSpec cable;
    cable.kind = kvexsim::Fault::CablePulled;
    // The master's request is the one frame let through; the slave's is sent as well but gets no
    // answer.
    cable.afterFrames = 1;  // the master's request still gets through
    pair.injectFault(cable);
    ASSERT_TRUE(hp.press(pCalib, CALIB_BTNREADCALIBXF));
    EXPECT_EQ(Commands(), std::vector<int>({24, 24}));
    EXPECT_EQ(Int(pCalib, CALIB_HWINFO_A), calibdata.master.hwInfo);
    // Together with the line above, this shows that the field was really refilled from the reply
    // and did not just keep its marker.
    EXPECT_NE(Int(pCalib, CALIB_HWINFO_A), 1);
    EXPECT_EQ(Int(pCalib, CALIB_HWINFO_B), 4242);
}

TEST_F(CalibrationPanel, AFailingMasterReadSkipsTheSlave) {
    Expert();
    SetCtrlVal(pCalib, CALIB_HWINFO_A, 3);
    pair.pullCable();
    ASSERT_TRUE(hp.press(pCalib, CALIB_BTNREADCALIBXF));
    // One request only: after the master's timeout the slave is not asked, and the field keeps its
    // 3.
    EXPECT_EQ(Commands(), std::vector<int>({24}));
    EXPECT_EQ(Int(pCalib, CALIB_HWINFO_A), 3);
}

TEST_F(CalibrationPanel, TheServiceCodeRevealsTheHiddenControlsInNormalMode) {
    ASSERT_FALSE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
    // One below the code, to show that only the exact number entered as the recording time reveals
    // the controls.
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECTIME, 7314));
    EXPECT_FALSE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECTIME, 7315));
    EXPECT_TRUE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
    EXPECT_TRUE(Visible(pCalib, CALIB_PICBTNSELECTCALIBFILE));
    // The code shows the write and file buttons without switching to expert mode, so the check
    // boxes stay hidden.
    EXPECT_EQ(dclick_flag, 0);
    EXPECT_FALSE(Visible(pCalib, CALIB_CHKWRITEWORDS));
}

class CalibrationServiceCode : public CalibrationPanel {
protected:
    // The settings have to be on disk before the station starts, or it would come up without this
    // code.
    void BeforeStart() override { WriteSettings("[STATION]\r\nService code = 1234\r\n\r\n"); }
};

TEST_F(CalibrationServiceCode, TheCodeComesFromTheSettingsFile) {
    // The code that works without this setting must do nothing here: the entry in the file
    // replaces it and does not add a second one.
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECTIME, 7315));
    EXPECT_FALSE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECTIME, 1234));
    EXPECT_TRUE(Visible(pCalib, CALIB_BTNWRITECALIBXF));
}

}  // namespace
