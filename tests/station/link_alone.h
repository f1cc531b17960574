// The link on its own over the headless provider: the simulated pair on port 1, the
// connection sequence run, `events` listening. No panel is loaded.
#pragma once

#include <gtest/gtest.h>

#include "core/records.h"
#include "link/com232.h"
#include "link/link_events.h"
#include "platform/headless/headless.h"
#include "sensor/sensor_pair.h"

using namespace kvex;

inline void ConnectLinkAlone(HeadlessProvider& hp, kvexsim::SensorPair& pair, LinkEvents* events) {
    InitRecordDefaults();
    hp.install();
    SetLinkEvents(events);
    hp.attachSensorPair(1, &pair);
    ASSERT_GE(InitRS232(1, 1), 0) << szStatus;
    ASSERT_EQ(InitRS232DataExchange(1), 1) << szStatus;
}
