// The whole station started on the headless provider with the touch face open, the
// simulated sensor pair on port 1.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "faces/touch/touch_displays.h"
#include "faces/touch/touch_navigation.h"
#include "faces/touch/touch_recorder.h"
#include "panels_fixture.h"

using namespace kvex;

class TouchStation : public PanelStation {
protected:
    void SetUp() override {
        PanelStation::SetUp();
        if (HasFatalFailure()) return;
        ResetTouchRecorder();
        pKeyboard = 0;
        ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
        ASSERT_EQ(tsd_flag, 1);
        hp.clearWritten(1);
    }

    bool Shown(int panel) const { return hp.panelShown(panel); }
    std::string TouchStatus() const { return hp.text(pTSD, TSD_STATUS); }
    std::vector<std::string> RecLines() const { return hp.textBoxLines(pTRec, TREC_TBOXSTATUS); }
    std::string RecLine(int i) const {
        auto l = RecLines();
        return i < static_cast<int>(l.size()) ? l[i] : std::string();
    }
    int LedColour(int panel, int led) const {
        return static_cast<int>(hp.attr(panel, led, ATTR_ON_COLOR));
    }
    int RunColour() const {
        return static_cast<int>(hp.attr(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR));
    }

    // Requests on the wire, without the dummy frames of button presses.
    std::vector<int> Requests() const {
        std::vector<int> out;
        for (int c : Commands())
            if (c != 0) out.push_back(c);
        return out;
    }

    // Runs `fn` every `dt` seconds of virtual time from now on, until it returns false.
    void Every(double dt, std::function<bool()> fn) {
        hp.after(dt, [this, dt, fn] {
            if (fn()) Every(dt, fn);
        });
    }

    // Recorder page, output file on or off, interval `seconds`, start pressed.
    void StartRecorder(bool fileOutput, double seconds = 1.0) {
        ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
        SetCtrlVal(pTRec, TREC_RBTOUTFILE, fileOutput ? 1 : 0);
        SetCtrlVal(pTRec, TREC_NUMINCTIME, seconds);
        SetCtrlVal(pTRec, TREC_NUMINCTIMEADD, 0.0);
        ASSERT_TRUE(hp.press(pTRec, TREC_TBTN_TSDSTARTRECORD));
        ASSERT_EQ(tmr_flag, 1);
    }
};
