// The whole station started on the headless provider, as the program starts it, with
// the simulated sensor pair on port 1 (or no sensor at all).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "platform/headless/headless.h"
#include "platform/layout.h"
#include "platform/platform.h"
#include "sensor/sensor_pair.h"
#include "station/callbacks.h"
#include "station/startup.h"
#include "text_file.h"

using namespace kvex;

class PanelStation : public ::testing::Test {
protected:
    explicit PanelStation(kvexsim::Options options = kvexsim::Options()) : pair(options) {}

    void SetUp() override {
        hp.install();
        RegisterStationCallbacks();
        projectDir = GetProjectDir();
        BeforeStart();
        if (withSensor) hp.attachSensorPair(1, &pair);
        ASSERT_EQ(StartStation(kLayoutResourceName, &connectResult), 0) << hp.lastError();
        started = true;
        // These scenarios are about the transfers themselves; the preview before SEND
        // has its own tests.
        SetSendPreview(false);
        hp.clearWritten(1);
    }

    void TearDown() override {
        if (started) EndStation();
    }

    // Runs before the start: write a settings file, choose whether a sensor answers.
    virtual void BeforeStart() {}

    void WriteSettings(const std::string& text) const {
        std::ofstream(projectDir + "/ZR-MS-Scope.ini", std::ios::binary) << text;
    }

    int Int(int panel, int ctrl) const { return static_cast<int>(hp.value(panel, ctrl)); }
    double Value(int panel, int ctrl) const { return hp.value(panel, ctrl); }
    bool Dimmed(int panel, int ctrl) const { return hp.attr(panel, ctrl, ATTR_DIMMED) != 0; }
    bool Visible(int panel, int ctrl) const { return hp.attr(panel, ctrl, ATTR_VISIBLE) != 0; }
    std::string Text(int panel, int ctrl) const { return hp.text(panel, ctrl); }
    std::string Status() const { return hp.text(pPA, PA_STATUS); }

    // Commands of the frames written to port 1, in order.
    std::vector<int> Commands() const {
        std::vector<int> c;
        for (const auto& w : hp.written(1))
            if (w.bytes.size() >= 4) c.push_back((w.bytes[2] << 8) | w.bytes[3]);
        return c;
    }
    int CountCommand(int command) const {
        int n = 0;
        for (int c : Commands()) n += c == command;
        return n;
    }

    // The device on port 1 goes away and stays away for `seconds`: opens fail meanwhile.
    void LosePortFor(double seconds) {
        hp.losePort(1);
        hp.setPortOpenError(1, kComErrCannotOpenPort, "no such device");
        hp.after(seconds, [this] { hp.setPortOpenError(1, 0); });
    }

    // The two ways a line goes away: its device (a lost port) or its cable (time-outs).
    struct LineLoss {
        const char* name;
        bool pull;
    };
    static constexpr LineLoss kLineLosses[] = {{"lost port", false}, {"pulled cable", true}};
    // The line goes away as `loss` says and comes back after `away` seconds.
    void LoseLine(const LineLoss& loss, double away) {
        if (!loss.pull) return LosePortFor(away);
        pair.pullCable();
        hp.after(away, [this] { pair.plugCable(); });
    }

    static std::string ReadFile(const std::string& path) { return testtext::ReadFile(path); }
    static std::vector<std::string> Lines(const std::string& text) { return testtext::Lines(text); }

    kvexsim::SensorPair pair;  // outlives the provider that talks to it
    HeadlessProvider hp;
    std::string projectDir;
    bool withSensor = true;
    bool started = false;
    int connectResult = 0;
};
