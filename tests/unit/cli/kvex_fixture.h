// Runs kvex command lines in-process on one console provider, so that the simulated
// pair (and what was written into it) lasts over several runs of a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/kvex.h"
#include "platform/console/console_provider.h"
#include "sensor/sensor_pair.h"

using namespace kvex;

namespace clitest {

struct Result {
    int code = -1;
    std::string out, err;
};

class KvexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvex-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // An empty settings file: no port mapping of this machine leaks into a test.
        settings = dir + "/ZR-MS-Scope.ini";
        std::ofstream(settings) << "[CONNECTION]\r\n";
        provider.setProjectDir(dir);
        provider.setSimulatorHook([this](kvexsim::SensorPair& pair) {
            this->pair = &pair;
            if (onPair) onPair(pair);
        });
        ClearKvexStop();
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) std::filesystem::remove_all(dir, ec);
    }

    // kvex --settings <empty file> --port simulator --baud 115200 <args>
    Result Run(std::vector<std::string> args, const std::string& port = "simulator") {
        std::vector<std::string> full = {"kvex", "--settings", settings, "--port",
                                         port,   "--baud",     "115200"};
        full.insert(full.end(), args.begin(), args.end());
        return RunRaw(full);
    }
    Result RunRaw(const std::vector<std::string>& full) {
        std::ostringstream out, err;
        Result r;
        r.code = RunKvex(full, out, err, &provider);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir, settings;
    ConsoleProvider provider;
    kvexsim::SensorPair* pair = nullptr;
    std::function<void(kvexsim::SensorPair&)> onPair;
};

}  // namespace clitest
