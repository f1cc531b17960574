// A station on the headless provider with the simulated sensor pair on port 1: the
// panels loaded, the link's callbacks bound, the port open.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/panel_mapping.h"
#include "link/com232.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sensor/sensor_pair.h"
#include "station/callbacks.h"
#include "station/face.h"

using namespace kvex;

// Gives each test a connected station with an empty write log, so Frames() and Commands() show
// what the test itself sent. The constructor sets up the simulated pair, and SetUp then works in a
// fixed order: records and provider, callbacks, panels, and last the port. Tests call the link
// directly, use Inject to disturb replies, and read the outcome from the log or from the two
// status lines.
class LinkStation : public ::testing::Test {
protected:
    static constexpr const char* kResource = "K-VEX-ZR-MS-ScopeV314-TSD.uir";

    explicit LinkStation(kvexsim::Options options = kvexsim::Options()) : pair(options) {}

    void SetUp() override {
        InitRecordDefaults();
        hp.install();
        ConnectFacesToLink();
        // Callbacks are registered under their names before any panel is loaded, so the names are
        // known by then.
        RegisterCtrlCallback("CC_BTNSend", CC_BTNSend);
        RegisterCtrlCallback("CC_BTNGet", CC_BTNGet);
        RegisterCtrlCallback("CC_ButtonTeach", CC_ButtonTeach);
        RegisterCtrlCallback("CC_ButtonReset", CC_ButtonReset);
        RegisterCtrlCallback("CC_BTNTryConnect", CC_BTNTryConnect);
        RegisterCtrlCallback("CC_BTNAcceptCom", CC_BTNAcceptCom);
        RegisterCtrlCallback("CC_BTNDiscardCom", CC_BTNDiscardCom);
        RegisterCtrlCallback("CC_BTNChangeBaudrate", CC_BTNChangeBaudrate);
        RegisterCtrlCallback("CC_NUMComPort", CC_NUMComPort);

        // Loaded first, because its handle is the parent of pTSD and the desktop panels; pTSD in
        // turn is the parent of the touch panels.
        pPA = LoadPanel(0, kResource, PNL_PA);
        ASSERT_GT(pPA, 0) << hp.lastError();
        pTSD = LoadPanel(pPA, kResource, PNL_TSD);
        // The pairs hold addresses, so the loop stores each handle in its global variable.
        for (auto [handle, number] : {std::pair{&pCalib, PNL_CALIB},
                                      {&pConn, PNL_CONN},
                                      {&pPara0, PNL_PARA0},
                                      {&pPara1, PNL_PARA1},
                                      {&pPara2, PNL_PARA2},
                                      {&pRec, PNL_REC}})
            *handle = LoadPanel(pPA, kResource, number);
        for (auto [handle, number] : {std::pair{&pTConn, PNL_TCONN},
                                      {&pTGraph, PNL_TGRAPH},
                                      {&pTMval, PNL_TMVAL},
                                      {&pTNum, PNL_TNUM},
                                      {&pTPara0, PNL_TPARA0},
                                      {&pTPara1, PNL_TPARA1},
                                      {&pTPara2, PNL_TPARA2},
                                      {&pTRec, PNL_TREC},
                                      {&pTVideo, PNL_TVIDEO}})
            *handle = LoadPanel(pTSD, kResource, number);
        ASSERT_GT(pTConn, 0) << hp.lastError();

        // The pair has to be on the port before InitRS232 opens it, since connecting already
        // exchanges frames.
        hp.attachSensorPair(1, &pair);
        ASSERT_GE(InitRS232(1, 1), 0) << szStatus;
        // Drops the frames of the connection, so index 0 in Frames() is the first request of the
        // test.
        hp.clearWritten(1);
    }

    struct Frame {
        double time;
        int command, index;
        std::vector<uint8_t> bytes;
        // Payload words start at byte 6, high byte first: word(1) is bytes 8 and 9. There is no
        // length check, so the caller must know that the frame is long enough.
        int word(int i) const { return (bytes[6 + 2 * i] << 8) | bytes[7 + 2 * i]; }
    };
    std::vector<Frame> Frames() const {
        std::vector<Frame> out;
        for (const auto& w : hp.written(1)) {
            Frame f{w.time, -1, -1, w.bytes};
            // Shorter writes stay in the list with command and index at -1, so the count of writes
            // remains right.
            if (w.bytes.size() >= 6) {
                f.command = (w.bytes[2] << 8) | w.bytes[3];
                f.index = (w.bytes[4] << 8) | w.bytes[5];
            }
            out.push_back(f);
        }
        return out;
    }
    std::vector<int> Commands() const {
        std::vector<int> c;
        for (const Frame& f : Frames()) c.push_back(f.command);
        return c;
    }
    // Reads the text shown on the desktop panel; TouchStatus does so for the touch panel. Some
    // requests write only one of them.
    std::string Status() const { return hp.text(pPA, PA_STATUS); }
    std::string TouchStatus() const { return hp.text(pTSD, TSD_STATUS); }

    // A line fault on the sensor pair's replies to `command` (count -1: every one).
    void Inject(kvexsim::Fault kind, int command, int count = -1) {
        kvexsim::FaultSpec spec;
        spec.kind = kind;
        spec.command = command;
        spec.count = count;
        pair.injectFault(spec);
    }

    kvexsim::SensorPair pair;  // outlives the provider that talks to it
    HeadlessProvider hp;
};
