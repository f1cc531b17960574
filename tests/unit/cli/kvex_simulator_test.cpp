// Every sub-command in-process against the simulated pair: output against the station's
// own writers, the records the link filled, and each error exit with its message.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>

#include "core/records.h"
#include "files/ini.h"
#include "files/parameter_file.h"
#include "files/recorder_file.h"
#include "kvex_fixture.h"
#include "link/evaluation.h"
#include "link/flash_transfer.h"
#include "link/link_counters.h"
#include "link/measurement.h"
#include "measure/thresholds.h"
#include "measure/units.h"
#include "publish/payloads.h"
#include "text_file.h"

using namespace kvex;

namespace {

using clitest::KvexTest;
using clitest::Result;
using testtext::Lines;
using testtext::ReadFile;

// std::getline yields no field after a trailing separator, so "a,,b" gives three fields but "a,b,"
// only two, and an empty line gives none. The field counts checked below rely on this: a line torn
// right after a separator comes out one field short.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    return out;
}

// "2026-12-18T03:08:43.628Z"
bool IsIsoUtc(const std::string& s) {
    // Static, so the expression is compiled once for all calls. regex_match has to cover the whole
    // string, so extra text before or after the time fails. The fixed width it enforces is what
    // lets the record test compare two times as plain strings.
    static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    return std::regex_match(s, iso);
}

// Three decimals give one digit per micrometre, so the text can be compared exactly with a CSV
// field and no rounding tolerance is needed.
std::string Mm3(int32_t um) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", UmToMm(um));
    return buf;
}

// Looks only at the names directly in dir, not in its subfolders. The tests call it after a get,
// finished or failed, to show that no file with ".part-" in its name stays behind.
bool HasPartFile(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".part-") != std::string::npos) return true;
    return false;
}

TEST_F(KvexTest, RecordCsvWritesAHeaderAndOneLinePerSampleWithTheLastSampleAsTheRecordsHoldIt) {
    // Taken before the run starts, so that each sample's UTC time can be bounded from below by
    // this moment and from above by the moment of the check.
    const int64_t before = NowMsUtc();
    const Result r = Run({"record", "--samples", "100", "--format", "csv"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0],
              "sample,time_s,eval_mode,value_mm,master_mm,slave_mm,setpoint_mm,upper_mm,lower_mm,"
              "in_tolerance,time_utc");
    double lastTime = -1;
    std::string lastUtc;
    // Index 0 is the header, so starting at 1 makes i equal to the sample number expected in the
    // first column.
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto f = Split(lines[i], ',');
        ASSERT_EQ(f.size(), 11u) << lines[i];
        EXPECT_EQ(f[0], std::to_string(i));
        // Equal times pass, since two samples may print the same rounded time. The start value of
        // -1 lets a first sample at 0 s through.
        EXPECT_GE(std::stod(f[1]), lastTime) << "time runs forward";
        lastTime = std::stod(f[1]);
        EXPECT_EQ(f[2], "MASTER");
        EXPECT_TRUE(IsIsoUtc(f[10])) << f[10];
        // Comparing as strings is valid because the format has a fixed width and runs from year
        // down to millisecond. The empty start value sorts before every time, so the first sample
        // passes.
        EXPECT_GE(f[10], lastUtc) << "the UTC time runs forward";
        EXPECT_GE(f[10], IsoTimeUtc(before));
        EXPECT_LE(f[10], IsoTimeUtc(NowMsUtc()));
        lastUtc = f[10];
    }
    // The last line is the last sample the link took into the records.
    const auto last = Split(lines.back(), ',');
    // kvex runs inside this process, so the global records still hold what its last reply put
    // there. Another Run before these lines would overwrite them and the comparison would fail.
    EXPECT_EQ(last[3], Mm3(umValue));
    EXPECT_EQ(last[4], Mm3(umValA));
    EXPECT_EQ(last[5], Mm3(umValB));
    // The expected window is worked out here from the records the run left behind, in the
    // evaluation mode that the parameter set holds, and then compared with the setpoint, upper and
    // lower columns.
    const ThresholdResult t = ComputeThresholds(CurrentThresholdInput(parameter.PARA0.EvalMode));
    EXPECT_EQ(last[6], Mm3(t.umTeach));
    EXPECT_EQ(last[7], Mm3(t.umupTHD));
    EXPECT_EQ(last[8], Mm3(t.umloTHD));
    // The column says "in tolerance" while the function says "out of tolerance", so the expected
    // digits are the other way round: out gives "0", in gives "1".
    EXPECT_EQ(last[9], IsOutOfTolerance(umValue, t.umupTHD, t.umloTHD) ? "0" : "1");
}

TEST_F(KvexTest, RecordJsonlJudgesEachSampleByTheToleranceWindowOfTheSensorsSets) {
    // A wide window from the parameter set: every sample inside, then a window
    // beside the values: every sample outside.
    struct Case {
        // Shift of the window's centre from the measured value, in micrometres. With tolerances of
        // 5000 each way, an offset of 0 puts the value in the middle; -20000 puts the upper limit
        // at measured - 15000, so the value lies 15 mm above it.
        int32_t setpointOffset;
        bool inside;
    };
    // One sample is recorded first only to fill umValA. The value is then copied, because the
    // later runs overwrite the global while both cases must be placed around the same measurement.
    ASSERT_EQ(Run({"record", "--samples", "1"}).code, 0);
    const int32_t measured = umValA;
    for (const Case c : {Case{0, true}, Case{-20000, false}}) {
        // The file is read from the pair afresh in each round, then changed and sent back, so that
        // the fields not set below keep the values the sensor holds.
        ASSERT_EQ(Run({"get", "-o", Path("p.ini")}).code, 0);
        ParameterRecord rec;
        ASSERT_EQ(ReadParaFromFile(rec, Path("p.ini")), 1);
        rec.PARA0.HardwareMode = 0;  // tolerances from the set, not the potentiometer
        rec.PARA0.EvalMode = 1;
        // The reference of the master mode: its teach value (or the setpoint, relative).
        rec.PARA0.umSetpoint = measured + c.setpointOffset;
        rec.PARA1.umTeachValue = measured + c.setpointOffset;
        rec.PARA0.umUpperTolerance = 5000;
        rec.PARA0.umLowerTolerance = 5000;
        ASSERT_EQ(SendParaToFile(rec, Path("p.ini")), 1);
        // The new set reaches the following record run because the simulated pair lives on between
        // runs. Without this send the run would still judge by the old window.
        ASSERT_EQ(Run({"send", Path("p.ini"), "--to", "ram"}).code, 0);

        const Result r = Run({"record", "--samples", "5", "--format", "jsonl"});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 5u);
        for (const std::string& line : lines) {
            const auto j = nlohmann::json::parse(line);
            EXPECT_EQ(j["eval_mode"], "MASTER");
            EXPECT_EQ(j["in_tolerance"], c.inside) << line;
            EXPECT_TRUE(IsIsoUtc(j["time_utc"].get<std::string>())) << line;
            // The width does not depend on where the centre lies: 5000 + 5000 micrometres is 10 mm
            // in both cases. This shows that the tolerances came from the set sent above.
            EXPECT_NEAR(j["upper_mm"].get<double>() - j["lower_mm"].get<double>(), 10.0, 1e-9);
        }
    }
}

TEST_F(KvexTest, RecordTakesTheWindowFromThePotentiometerWhenTheHardwareModeSaysSo) {
    // The simulated housing knob stands at half way: half the master's range each side.
    ASSERT_EQ(Run({"get", "-o", Path("p.ini")}).code, 0);
    ParameterRecord rec;
    ASSERT_EQ(ReadParaFromFile(rec, Path("p.ini")), 1);
    rec.PARA0.HardwareMode = 1;
    rec.PARA0.EvalMode = 1;
    ASSERT_EQ(SendParaToFile(rec, Path("p.ini")), 1);
    ASSERT_EQ(Run({"send", Path("p.ini"), "--to", "ram"}).code, 0);

    const Result r = Run({"record", "--samples", "3", "--format", "jsonl"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The factor 1024 / 2048 is one half, and trunc cuts to whole micrometres before the change to
    // millimetres. A range of 25001 would give 12500.5, cut to 12500, which is 12.5 mm; without
    // trunc the comparison to 1e-9 would miss by half a micrometre.
    const double halfWindowMm = std::trunc(calibdata.master.range * 1024 / 2048.0) / 1000.0;
    // With a range of 0 both limits could equal the setpoint and the checks below would pass
    // without proving anything.
    ASSERT_GT(halfWindowMm, 0.0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_NEAR(j["upper_mm"].get<double>() - j["setpoint_mm"].get<double>(), halfWindowMm,
                    1e-9)
            << line;
        EXPECT_NEAR(j["setpoint_mm"].get<double>() - j["lower_mm"].get<double>(), halfWindowMm,
                    1e-9)
            << line;
    }
}

TEST_F(KvexTest, RecordDatIsTheRecorderFileOfTheDesktopRecorder) {
    const Result r = Run({"record", "--samples", "20", "--format", "dat", "-o", Path("r.dat")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    // The recorder's own writer with the records kvex read from the pair.
    ASSERT_EQ(WriteRecorderHeaderTo(Path("expected.dat"), 0, false, 0.0, 20), 1);
    ASSERT_EQ(AppendRecorderSample(Path("expected.dat"), SampleOfRecords()), 1);
    const auto got = Lines(ReadFile(Path("r.dat")));
    const auto want = Lines(ReadFile(Path("expected.dat")));
    // Ten header lines and one sample make the 11 lines of the reference; the recorded file has
    // the same ten and then 20 samples.
    ASSERT_EQ(want.size(), 11u);
    ASSERT_EQ(got.size(), 10u + 20u);
    // The first two lines hold the date and time of writing, which may differ between the two
    // files, so only their six-character labels are compared.
    EXPECT_EQ(got[0].substr(0, 6), "Date:\t");
    EXPECT_EQ(got[1].substr(0, 6), "Time:\t");
    for (size_t i = 2; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(got.back(), want.back());  // the last sample, as the recorder writes it
    // CR LF throughout, as the recorder writes.
    const std::string bytes = ReadFile(Path("r.dat"));
    // The file is counted as raw bytes, because splitting it into lines could hide a missing CR.
    // One line that ended in LF alone would make the two counts differ.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'),
              std::count(bytes.begin(), bytes.end(), '\r'));

    // On standard output the same bytes but the time of day.
    const Result s = Run({"record", "--samples", "1", "--format", "dat"});
    ASSERT_EQ(s.code, 0) << s.err;
    const auto outLines = Lines(s.out);
    ASSERT_EQ(outLines.size(), 11u);
    for (size_t i = 2; i < 10; ++i) {
        if (i != 3) {
            EXPECT_EQ(outLines[i], want[i]) << i;
        }
    }
    EXPECT_EQ(outLines[3], "Number of Samples:\t1");
}

// A disk that fills up during the recording, as a real small file system (tmpfs, which
// needs root to mount) and as a file-size limit: every format ends on a whole line, and
// the lines that found no room are counted and reported with exit code 4.
TEST_F(KvexTest, RecordOnAFullDiskEndsOnAWholeLineAndCountsTheLostLines) {
    const struct Limit {
        const char* name;
        bool tmpfs;
        // The errno the failing write is expected to report. Its strerror text is part of both
        // messages checked at the end, so the two limits must not be mixed up.
        int error;
    } limits[] = {{"full tmpfs", true, ENOSPC}, {"file-size limit", false, EFBIG}};
    const struct Format {
        const char* name;
        // Number of lines before the first sample: they are skipped when the data lines are
        // checked, and they count as lines that should have been written when the lost ones are
        // worked out.
        size_t headerLines;
        std::function<bool(const std::string&)> whole;  // a data line as it must be
    } formats[] = {
        {"csv", 1, [](const std::string& l) { return Split(l, ',').size() == 11; }},
        {"jsonl", 0,
         [](const std::string& l) {
             // The false switches exceptions off: a torn line gives a discarded value, which
             // becomes a failed check for that line instead of an exception that ends the test.
             const auto j = nlohmann::json::parse(l, nullptr, false);
             return !j.is_discarded() && j.contains("in_tolerance");
         }},
        {"dat", 10, [](const std::string& l) { return Split(l, '\t').size() == 8; }},
    };
    // Both limits leave room for 4096 bytes. 150 lines go beyond that as soon as they average 28
    // bytes, since 150 * 28 is 4200. A smaller number could let a format fit, and then nothing
    // would be lost.
    constexpr int kSamples = 150;  // more than 4 KiB in every format
    int runs = 0;
    for (const Limit& limit : limits) {
        for (const Format& format : formats) {
            // The name depends on the format alone, so the second limit uses the same folders
            // again. create_directory does not throw when the folder is already there, and the
            // files of the first round went away with their mount.
            const std::string folder = Path(std::string("small-") + format.name);
            std::filesystem::create_directory(folder);
            // The && keeps mount from being called for the file-size limit, so mounted is true
            // only when there is something to unmount later.
            const bool mounted =
                limit.tmpfs && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") == 0;
            if (limit.tmpfs && !mounted) {
                std::cerr << "full tmpfs not tried: mounting needs root (" << std::strerror(errno)
                          << ")\n";
                // Leaves the loop over the formats only. Mounting would fail for the others too,
                // and the file-size limit still gets its turn.
                break;
            }
            const std::string out = folder + "/r." + format.name;
            const std::vector<std::string> args = {
                "record", "--samples", std::to_string(kSamples), "--format", format.name,
                "-o",     out};
            Result r;
            if (limit.tmpfs) {
                r = Run(args);
            } else {
                // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it
                // lets the write fail with EFBIG, which is the error kvex is expected to report.
                const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                rlimit old{};
                ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
                rlimit small = old;
                // Only the soft limit is lowered; the hard one stays, so the old value can be set
                // again without root. The limit holds for the whole process, test output to files
                // included, which is why it is lifted right after the run.
                small.rlim_cur = 4096;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
                r = Run(args);
                ::setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, oldHandler);
            }
            // The file has to be read before the unmount, as the contents of a tmpfs are gone once
            // it is detached.
            const std::string bytes = ReadFile(out);
            if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
            ++runs;
            const std::string what = std::string(limit.name) + ", " + format.name;

            ASSERT_FALSE(bytes.empty()) << what;
            EXPECT_EQ(bytes.back(), '\n') << what << ": the file ends in a torn line";
            const auto lines = Lines(bytes);
            ASSERT_GT(lines.size(), format.headerLines) << what;
            for (size_t i = format.headerLines; i < lines.size(); ++i)
                EXPECT_TRUE(format.whole(lines[i])) << what << ": line " << i << ": " << lines[i];
            // Lines that should be there less lines that are. For CSV with 60 lines found this is
            // 1 + 150 - 60 = 91. The same number must appear in kvex's closing message, so a line
            // that was dropped but not counted would show.
            const size_t lost = format.headerLines + kSamples - lines.size();
            EXPECT_GT(lost, 0u) << what;
            EXPECT_EQ(r.code, 4) << what << ": " << r.err;
            const std::string reason = std::strerror(limit.error);
            // Said once, at the first line that finds no room. Together with the closing count it
            // must make up the whole of standard error, so a message repeated for each lost line
            // would fail the comparison.
            const std::string said = "kvex: " + out + ": " + reason +
                                     ": lines not written are counted, the recording goes on\n";
            const std::string count = "kvex: " + out + ": " + std::to_string(lost) +
                                      " lines not written: " + reason + " (" +
                                      std::to_string(kSamples) + " samples taken)\n";
            EXPECT_EQ(r.err, said + count) << what;
        }
    }
    // Three runs when the tmpfs cannot be mounted, six when it can. The check keeps the test from
    // passing without having tried any limit.
    EXPECT_GE(runs, 3);
}

TEST_F(KvexTest, RecordForADurationStopsInTimeAndKeepsTheInterval) {
    const Result r = Run({"record", "--duration", "0.5", "--interval", "0.1"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    // At 0.1 s apart, about five samples fit into 0.5 s. One more or one fewer is allowed, because
    // the start and the end need not fall exactly on an interval.
    ASSERT_GE(lines.size(), 1u + 4u);
    ASSERT_LE(lines.size(), 1u + 6u);
    const double t1 = std::stod(Split(lines[1], ',')[1]);
    const double t2 = std::stod(Split(lines[2], ',')[1]);
    // The 30 ms of slack takes up the scheduling of a busy machine, yet is small enough to notice
    // an interval that is ignored or doubled.
    EXPECT_NEAR(t2 - t1, 0.1, 0.03);
}

// A sample's line is written while the next sample's request is on its way, not between
// the reply and that request; the last line waits for nothing.
TEST_F(KvexTest, RecordWritesEachLineOnceTheNextRequestHasGone) {
    // Frames sent so far, at the end of each line written.
    struct FramesAtLineEnd : std::streambuf {
        std::vector<long> sent;
        // The buffer has no put area, so every character comes through here, and the counter is
        // read at the very moment a line ends. Returning c tells the stream that the character was
        // taken; returning EOF would put the stream into an error state.
        int overflow(int c) override {
            if (c == '\n') sent.push_back(ReadLinkCounters().session.framesSent);
            return c;
        }
    } buf;
    std::ostream out(&buf);
    std::ostringstream err;
    // The command line is spelled out and passed to RunKvex directly, because the output has to go
    // into the counting stream.
    const std::vector<std::string> args = {"kvex",      "--settings", settings,   "--port",
                                           "simulator", "--baud",     "115200",   "record",
                                           "--samples", "5",          "--format", "csv"};
    ASSERT_EQ(RunKvex(args, out, err, &provider), 0) << err.str();
    ASSERT_EQ(buf.sent.size(), 1u + 5u);  // the header and five samples
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_EQ(buf.sent[k], buf.sent[5] - static_cast<long>(4 - k)) << "line " << k;
}

TEST_F(KvexTest, GetWritesTheFileTheStationsParameterWriterWrites) {
    for (const std::string from : {"ram", "eeprom"}) {
        const Result r = Run({"get", "--from", from, "-o", Path("got.ini")});
        ASSERT_EQ(r.code, 0) << r.err;
        // The get just before has filled the global parameter record, so writing that record with
        // the station's function gives the reference for the memory read in this round.
        ASSERT_EQ(SendParaToFile(parameter, Path("station.ini")), 1);
        EXPECT_EQ(ReadFile(Path("got.ini")), ReadFile(Path("station.ini"))) << from;
        const Result s = Run({"get", "--from", from});
        EXPECT_EQ(s.out, ReadFile(Path("station.ini"))) << from;
    }
    EXPECT_FALSE(HasPartFile(dir));
}

// A device node beside the test's files (root only: mknod), else the system's own when
// its folder takes no new file; empty when neither is possible.
std::string DeviceNode(const std::string& path, unsigned major, unsigned minor,
                       const char* system) {
    // mknod also fails when the path exists already, so the name must be new. The major and minor
    // numbers make the node behave like the system's device of the same kind.
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0) return path;
    // Where /dev is writable, a write that replaced the node instead of going into it would hit
    // the machine's own device. An empty string tells the caller to leave the case out.
    return ::access("/dev", W_OK) != 0 ? system : "";
}

// -o writes into what stands at the path: a regular file is replaced whole (through a
// link, keeping its permissions), a device or a FIFO gets the text, a directory is refused.
TEST_F(KvexTest, GetWritesIntoWhatStandsAtThePath) {
    // Run first to fill the parameter record. The expected text is then kept as a copy, so the
    // later runs, which read the record again, cannot change it.
    ASSERT_EQ(Run({"get"}).code, 0);
    const std::string text = ParameterFileText(parameter);
    std::filesystem::create_directory(Path("real"));
    std::filesystem::create_directory(Path("adir"));

    struct Case {
        const char* name;
        std::string path;
        int code;
        const char* error;            // in the message when the code is 4
        // Called right after the case's own run. The lambdas capture local variables by reference,
        // so the cases must be used within this function.
        std::function<void()> check;  // what stands there afterwards
    };
    auto mode = [](const std::string& p) {
        struct stat st {};
        // lstat describes a link itself and not its target, so a link that was replaced by a file
        // would be seen. A path where nothing stands gives 0, which matches none of the expected
        // modes.
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0u;
    };
    std::vector<Case> cases;

    std::ofstream(Path("kept.ini")) << "old";
    ::chmod(Path("kept.ini").c_str(), 0640);
    cases.push_back({"file of mode 0640", Path("kept.ini"), 0, nullptr, [&] {
                         EXPECT_EQ(ReadFile(Path("kept.ini")), text);
                         // The mode from lstat includes the file type, hence S_IFREG beside the
                         // permission bits.
                         EXPECT_EQ(mode(Path("kept.ini")), S_IFREG | 0640u);
                     }});

    std::ofstream(Path("real/target.ini")) << "old";
    ::chmod(Path("real/target.ini").c_str(), 0600);
    // A relative target is resolved from the link's own folder and not from the working directory.
    // The dangling link below has an absolute target, so both kinds are followed.
    std::filesystem::create_symlink("real/target.ini", Path("link.ini"));
    cases.push_back({"symbolic link", Path("link.ini"), 0, nullptr, [&] {
                         EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
                         EXPECT_EQ(ReadFile(Path("real/target.ini")), text);
                         EXPECT_EQ(mode(Path("real/target.ini")), S_IFREG | 0600u);
                     }});

    std::filesystem::create_symlink(Path("real/new.ini"), Path("dangling.ini"));
    cases.push_back({"link to a file not yet there", Path("dangling.ini"), 0, nullptr, [&] {
                         EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.ini")));
                         EXPECT_EQ(ReadFile(Path("real/new.ini")), text);
                     }});

    // The reader is there before kvex opens the FIFO; its pipe holds the short text.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer, and the writer is kvex, started later
    // by this same test, so it would hang. Having a reader in place also keeps kvex's own open
    // from waiting.
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    cases.push_back({"FIFO", Path("fifo"), 0, nullptr, [&] {
                         // The buffer is larger than twice the text, so a text written twice would
                         // be read in full and fail the comparison instead of being cut to the
                         // right length.
                         std::string got(2 * text.size() + 1, '\0');
                         const ssize_t n = ::read(reader, got.data(), got.size());
                         got.resize(n > 0 ? static_cast<size_t>(n) : 0);
                         EXPECT_EQ(got, text);
                         EXPECT_TRUE(S_ISFIFO(mode(Path("fifo"))));
                     }});

    // Standard output redirected into a log (>>), named as /dev/fd/N: appended to.
    std::ofstream(Path("log.txt")) << "earlier\n";
    // The descriptor has to stay open until the case has run, since /dev/fd/N names it. Replacing
    // or truncating the log would lose its earlier line, which the check expects in front of the
    // new text.
    const int logFd = ::open(Path("log.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(logFd, 0);
    cases.push_back({"open descriptor", "/dev/fd/" + std::to_string(logFd), 0, nullptr,
                     [&] { EXPECT_EQ(ReadFile(Path("log.txt")), "earlier\n" + text); }});

    const std::string null = DeviceNode(Path("null"), 1, 3, "/dev/null");
    if (!null.empty())
        cases.push_back(
            {"null device", null, 0, nullptr, [&] { EXPECT_TRUE(S_ISCHR(mode(null))); }});
    // Each write to this device fails with ENOSPC, so it shows the failure path without filling a
    // disk. The check then makes sure the node itself still stands.
    const std::string full = DeviceNode(Path("full"), 1, 7, "/dev/full");
    if (!full.empty())
        cases.push_back({"full device", full, 4, "No space left on device",
                         [&] { EXPECT_TRUE(S_ISCHR(mode(full))); }});
    // The folder must also be empty afterwards, which rules out a file that was started inside it
    // before the refusal.
    cases.push_back({"directory", Path("adir"), 4, "Is a directory", [&] {
                         EXPECT_TRUE(std::filesystem::is_directory(Path("adir")));
                         EXPECT_TRUE(std::filesystem::is_empty(Path("adir")));
                     }});

    for (Case& c : cases) {
        const Result r = Run({"get", "-o", c.path});
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        // error is a null pointer in the cases that succeed, so the message may be put together
        // only for code 4.
        if (c.code == 4) {
            EXPECT_EQ(r.err,
                      "kvex: " + c.path + ": Parameter saving to file failed! (" + c.error + ")\n")
                << c.name;
        }
        EXPECT_TRUE(r.out.empty()) << c.name;
        c.check();
    }
    ::close(reader);
    ::close(logFd);
    // Nothing left beside the files but what the test made.
    std::set<std::string> names;
    // directory_iterator does not go down into subfolders, so "real" is listed separately below.
    // Comparing complete sets shows a file left behind as well as one that went missing.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    for (const auto& e : std::filesystem::directory_iterator(Path("real")))
        names.insert("real/" + e.path().filename().string());
    std::set<std::string> made = {"ZR-MS-Scope.ini", "real",         "adir", "kept.ini",
                                  "link.ini",        "dangling.ini", "fifo", "real/target.ini",
                                  "real/new.ini",    "log.txt"};
    // The two nodes belong to the expected names only if mknod could make them here; otherwise the
    // system's own or none was used.
    if (null == Path("null")) made.insert("null");
    if (full == Path("full")) made.insert("full");
    EXPECT_EQ(names, made);
}

// One key set for the parameter sets in JSON: the parameter file's, as the publisher's
// `params` payload has it.
TEST_F(KvexTest, GetJsonIsThePublishersParamsPayloadUnderTheParameterFileKeys) {
    const Result r = Run({"get", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Parsed values are compared, so spacing and the order of the keys play no part here. The
    // order is checked separately further down.
    EXPECT_EQ(j, nlohmann::json::parse(ParamsJson(parameter)));
    EXPECT_EQ(j["schema"], kPayloadSchema);
    // These lines tie keys to record fields by hand. The comparison above could not show a key
    // bound to the wrong field if both texts had the same mistake.
    EXPECT_EQ(j["PARA0"]["um-Setpoint"], parameter.PARA0.umSetpoint);
    EXPECT_EQ(j["PARA0"]["um-Upper-Tolerance"], parameter.PARA0.umUpperTolerance);
    EXPECT_EQ(j["PARA0"]["Eval-Mode"], parameter.PARA0.EvalMode);
    EXPECT_EQ(j["PARA1"]["um-Teach-Value"], parameter.PARA1.umTeachValue);
    EXPECT_EQ(j["PARA2"]["Para9"], parameter.PARA2.RS232Baudrate);
    // Every field of the parameter file, by its key, in the file's order.
    const std::vector<ParameterField> fields = ParameterFields(parameter);
    EXPECT_EQ(j["PARA0"].size() + j["PARA1"].size() + j["PARA2"].size(), fields.size());
    // nlohmann::json sorts its keys, so the order in the text is visible only through
    // ordered_json. The index i runs on across the three sets, as the list of fields does. With
    // the equal totals above, this leaves no room for a missing or an extra key.
    const auto ordered = nlohmann::ordered_json::parse(r.out);
    size_t i = 0;
    for (const char* set : {"PARA0", "PARA1", "PARA2"}) {
        for (const auto& [key, value] : ordered[set].items()) {
            ASSERT_LT(i, fields.size());
            EXPECT_EQ(key, fields[i].key);
            EXPECT_EQ(value.get<long>(), fields[i].value) << key;
            ++i;
        }
    }
}

TEST_F(KvexTest, GetThatFailsLeavesNoFileAndAnOldFileUntouched) {
    // The hook gets the simulated pair when it is made, so it has to be set before the first run
    // that opens the port. On a pair that exists already, the fault must be injected directly.
    onPair = [](kvexsim::SensorPair& p) {
        kvexsim::FaultSpec f;
        f.kind = kvexsim::Fault::NoReply;
        f.command = 2;  // every set read, for both runs
        p.injectFault(f);
    };
    Result r = Run({"get", "-o", Path("new.ini")});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Timeout-RS-232..."), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("new.ini")));

    // The second run aims at a file that exists. Its old text must survive, which would not be so
    // if the output were opened for writing before the sets have been read.
    std::ofstream(Path("old.ini")) << "kept";
    r = Run({"get", "-o", Path("old.ini")});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(ReadFile(Path("old.ini")), "kept");
    EXPECT_FALSE(HasPartFile(dir));
}

TEST_F(KvexTest, SendShowsEachChangeAndWritesOnlyWithoutDryRun) {
    ASSERT_EQ(Run({"get", "-o", Path("p.ini")}).code, 0);
    const int32_t before = parameter.PARA0.umSetpoint;
    ParameterRecord rec;
    ASSERT_EQ(ReadParaFromFile(rec, Path("p.ini")), 1);
    rec.PARA0.umSetpoint = before + 1234;
    // Adding 1 to a uint16_t gives an int, hence the cast. At 65535 the value wraps to 0, which is
    // still a change, so the second line of the output is there in any case.
    rec.PARA2.Power = static_cast<uint16_t>(rec.PARA2.Power + 1);
    ASSERT_EQ(SendParaToFile(rec, Path("p.ini")), 1);

    const std::string setpointLine =
        "PARA0 um-Setpoint: " + std::to_string(before) + " -> " + std::to_string(before + 1234);
    Result r = Run({"send", Path("p.ini"), "--to", "ram", "--dry-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], setpointLine);
    EXPECT_EQ(lines[1].substr(0, 12), "PARA2 Power:");
    // The get reads the record from the sensor again. Without it the check below would look at the
    // copy from before the send and would pass even if the dry run had written.
    ASSERT_EQ(Run({"get"}).code, 0);
    EXPECT_EQ(parameter.PARA0.umSetpoint, before) << "a dry run writes nothing";

    r = Run({"send", Path("p.ini"), "--to", "ram"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out), lines);
    ASSERT_EQ(Run({"get", "--from", "ram"}).code, 0);
    EXPECT_EQ(parameter.PARA0.umSetpoint, before + 1234);
    // The value in before was read from the RAM, so this check also relies on both memories
    // starting with the same setpoint.
    ASSERT_EQ(Run({"get", "--from", "eeprom"}).code, 0);
    EXPECT_EQ(parameter.PARA0.umSetpoint, before) << "RAM only";

    // The RAM now holds what the file says, so the same file sent again has no difference left to
    // show.
    r = Run({"send", Path("p.ini"), "--to", "ram"});
    EXPECT_EQ(r.out, "no changes\n");
}

TEST_F(KvexTest, SendRejectsAFileTheStationRejectsWithItsReasonBeforeOpeningTheLine) {
    // One byte above the limit, so the size alone is reason enough to refuse the file.
    std::ofstream(Path("huge.ini")) << std::string(IniText::kMaxFileSize + 1, ';');
    std::filesystem::create_directory(Path("adir.ini"));
    ASSERT_EQ(Run({"get", "-o", Path("good.ini")}).code, 0);
    const std::string good = ReadFile(Path("good.ini"));
    // The good file with one line replaced.
    auto with = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        // Binary mode keeps the CR LF pairs as get wrote them, so the replaced line is the only
        // difference from the good file.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    };
    std::string random(4096, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 bytes(29);
    for (char& c : random) c = static_cast<char>(bytes());
    std::ofstream(Path("random.bin"), std::ios::binary) << random;
    std::ofstream(Path("empty.ini")).flush();
    // The line end belongs to the search text: without it "Power = 12" would also match the start
    // of "Power = 120" and leave a stray digit behind the new line.
    const std::string power = "Power = " + std::to_string(parameter.PARA1.Power) + "\r\n";
    const std::string mode = "Eval-Mode = " + std::to_string(parameter.PARA0.EvalMode) + "\r\n";
    const std::string setpoint =
        "um-Setpoint = " + std::to_string(parameter.PARA0.umSetpoint) + "\r\n";
    const std::string why = ": Para-file refused: ";
    // Each value misses its rule by a known step: 70000 is above the 16-bit maximum of 65535,
    // 4294967296 is 2 to the power of 32 and so the first number beyond 32 bits, and 5e4 is a
    // number but not written as a whole one.
    const struct Case {
        std::string file;
        std::string message;
    } cases[] = {
        {Path("missing.ini"), ": Parameter not read from file!"},
        {Path("huge.ini"), ": Parameter not read from file!"},
        {Path("adir.ini"), ": Parameter not read from file!"},
        {with("power.ini", power, "Power = 70000\r\n"),
         why + "PARA1 Power = 70000 not in 0..65535"},
        {with("mode.ini", mode, "Eval-Mode = -3\r\n"),
         why + "PARA0 Eval-Mode = -3 not in 0..65535"},
        {with("big.ini", setpoint, "um-Setpoint = 4294967296\r\n"),
         why + "PARA0 um-Setpoint = 4294967296 beyond 32 bits"},
        {with("exp.ini", setpoint, "um-Setpoint = 5e4\r\n"),
         why + "PARA0 um-Setpoint = 5e4 not a whole number"},
        {with("lack.ini", setpoint, ""), why + "PARA0 um-Setpoint missing"},
        {Path("random.bin"), why + "not a parameter file"},
        {Path("empty.ini"), why + "not a parameter file"},
    };
    for (const Case& c : cases) {
        // The port does not exist: the file is judged first, and nothing is sent.
        for (const char* memory : {"ram", "eeprom"}) {
            const Result r = Run({"send", c.file, "--to", memory}, dir + "/no-such-tty");
            // A port that cannot be opened would end with code 5. Code 4 therefore shows that the
            // file was refused before the port was tried.
            EXPECT_EQ(r.code, 4) << c.file;
            EXPECT_EQ(r.err, "kvex: " + c.file + c.message + "\n");
            EXPECT_TRUE(r.out.empty());
        }
    }
    // The file as get wrote it is taken.
    const Result r = Run({"send", Path("good.ini"), "--to", "ram"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "no changes\n");
}

TEST_F(KvexTest, IdentifyPrintsTheIdentificationTextsAndTheFirmwareLine) {
    const Result r = Run({"identify"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "CCD-LINE-SENSOR");
    // The sub-pixel count comes from the global that the run has just filled, so the text is
    // compared with what the link read and not with a fixed number.
    EXPECT_EQ(lines[1], std::to_string(ccdvirtpixel) + "-subpixel");
    EXPECT_EQ(lines[2].substr(0, 8), "MASTER: ");
    EXPECT_EQ(lines[3].substr(0, 7), "SLAVE: ");
    EXPECT_FALSE(lines[4].empty());
    EXPECT_NE(lines[4].back(), ' ');
}

TEST_F(KvexTest, IdentifyOfAnEmptyCalibrationPageSaysNoInfo) {
    onPair = [](kvexsim::SensorPair& p) {
        kvexsim::FaultSpec f;
        f.kind = kvexsim::Fault::EmptyCalibPage;
        p.injectFault(f);
    };
    const Result r = Run({"identify"});
    // An empty page is not a failed read: the command still ends with code 0 and prints all five
    // lines, with the notice in place of the two models.
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "MASTER: No info avialable!");
    EXPECT_EQ(lines[3], "SLAVE: No info avialable!");
}

// The publisher's identity payload, and the device and firmware text beside it.
TEST_F(KvexTest, IdentifyJsonNamesTheFieldsAsThePublishersIdentityDoes) {
    const Result text = Run({"identify"});
    ASSERT_EQ(text.code, 0) << text.err;
    const Result r = Run({"identify", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["schema"], kPayloadSchema);
    EXPECT_EQ(j["station"], "kvex");
    EXPECT_EQ(j["device"], "simulator");
    EXPECT_EQ(j["baud"], 115200);
    EXPECT_EQ(j["virtual_pixels"], ccdvirtpixel);
    EXPECT_EQ(j["ccd_type"], ccdtype);
    EXPECT_EQ(j["pcb_type"], pcbtype);
    EXPECT_EQ(j["firmware"], softversion);
    const auto lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ("MASTER: " + j["master"]["model"].get<std::string>(), lines[2]);
    EXPECT_EQ("SLAVE: " + j["slave"]["model"].get<std::string>(), lines[3]);
    EXPECT_EQ(j["master"]["hardware"], hwtypeA);
    EXPECT_EQ(j["firmware_text"], lines[4]);
    // Every key of the publisher's payload is there.
    const auto payload = nlohmann::json::parse(IdentityJson(IdentityValues()));
    for (const auto& [key, value] : payload.items()) EXPECT_TRUE(j.contains(key)) << key;
}

TEST_F(KvexTest, VideoGivesBothSensorsSamplesOfOneCycle) {
    Result r = Run({"video"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u + MAXPOINT);
    EXPECT_EQ(lines[0], "sample,pixel,master,slave");
    for (int i = 0; i < MAXPOINT; ++i) {
        const auto f = Split(lines[1 + i], ',');
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(std::stoi(f[2]), adcbufA[i]) << i;
        EXPECT_EQ(std::stoi(f[3]), adcbufB[i]) << i;
    }
    r = Run({"video", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["master"].size(), static_cast<size_t>(MAXPOINT));
    // The second run has read a new cycle into the buffers, so the JSON must be checked against
    // them now and not against the CSV lines above.
    EXPECT_EQ(j["slave"][5], adcbufB[5]);
    EXPECT_EQ(j["adc_full_scale"], ADCMAX);
}

TEST_F(KvexTest, TeachPrintsTheTaughtSetpointThatTheSensorNowHolds) {
    const Result r = Run({"teach"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("New setpoint value teached!"), std::string::npos);
    // Reads the set back from the sensor, so the printed setpoint is compared with what is stored
    // there. The notice goes to standard error, which leaves the value as the only text on
    // standard output.
    ASSERT_EQ(Run({"get"}).code, 0);
    char want[64];
    std::snprintf(want, sizeof want, "setpoint_mm %.3f\n",
                  StoredUmToMm(parameter.PARA0.umSetpoint));
    EXPECT_EQ(r.out, want);
}

TEST_F(KvexTest, BaudSwitchesTheSensorSoThatTheNextRunAtTheNewRateIsAnswered) {
    // The rate as --baud takes it, or its index.
    Result r = Run({"baud", "38400"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Baudrate-change OK!"), std::string::npos);
    ASSERT_NE(pair, nullptr);
    // The index counts the rates 9600, 19200, 38400, 57600 and 115200 from 0, so 38400 is 2 and
    // 57600 is 3.
    EXPECT_EQ(pair->sensorBaudIndex(), 2);
    // From here on the command line names the rate itself, because the sensor now listens at
    // 38400. Each run has to use the rate the run before it has set, so the order of these steps
    // matters.
    r = RunRaw(
        {"kvex", "--settings", settings, "--port", "simulator", "--baud", "38400", "baud", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pair->sensorBaudIndex(), 3);
    r = RunRaw({"kvex", "--settings", settings, "--port", "simulator", "--baud", "57600", "baud",
                "38400"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pair->sensorBaudIndex(), 2);
    r = RunRaw(
        {"kvex", "--settings", settings, "--port", "simulator", "--baud", "38400", "identify"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = Run({"identify"});  // 115200: the sensor no longer listens there
    EXPECT_EQ(r.code, 3);
}

TEST_F(KvexTest, FlashCalibWritesWordsAndTableAndChecksThemBack) {
    // The path starts from the source folder given at build time, so the test does not depend on
    // the directory it is started in.
    const std::string file =
        std::string(KVEX_SOURCE_DIR) + "/tests/fuzz/corpus/calibration_file/table-2048.dat";
    Result r = Run({"flash-calib", file, "--sensor", "slave"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "slave calibration written: 256 table blocks\n");
    // A copy, since the identify below reads both calibration sets into calibdata again. With a
    // reference the comparison would hold the new values against themselves.
    const CalibSet written = calibdata.slave;
    ASSERT_EQ(Run({"identify"}).code, 0);  // reads both calibration sets again
    EXPECT_EQ(calibdata.slave.range, written.range);
    EXPECT_EQ(calibdata.slave.offset, written.offset);
}

TEST_F(KvexTest, FlashCalibRefusesAnIncompleteFileAndReportsFailedBlocks) {
    const std::string bad =
        std::string(KVEX_SOURCE_DIR) + "/tests/fuzz/corpus/calibration_file/short-table.dat";
    Result r = Run({"flash-calib", bad, "--sensor", "master"});
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("not a complete calibration file"), std::string::npos);

    const std::string good =
        std::string(KVEX_SOURCE_DIR) + "/tests/fuzz/corpus/calibration_file/table-2048.dat";
    onPair = [](kvexsim::SensorPair& p) {
        kvexsim::FaultSpec f;
        f.kind = kvexsim::Fault::NoReply;
        f.command = 182;  // table words into the master's flash
        // Two replies are withheld. The command must report the failure with code 3 and must not
        // print the line that a finished download ends with.
        f.count = 2;
        p.injectFault(f);
    };
    r = Run({"flash-calib", good, "--sensor", "master"});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_TRUE(r.out.empty()) << "no success line for a failed download";
}

TEST_F(KvexTest, UnpluggedMidRecordKeepsEverySampleReceivedAndEndsWithNoReply) {
    onPair = [](kvexsim::SensorPair& p) {
        kvexsim::FaultSpec f;
        f.kind = kvexsim::Fault::CablePulled;
        f.afterFrames = 20;  // the connection takes a dozen, the rest are samples
        p.injectFault(f);
    };
    // Written to a file, so that the number of lines saved can be held against the number in the
    // error message: a sample that was received but not saved would make them differ.
    const Result r = Run({"record", "--samples", "100", "-o", Path("r.csv")});
    EXPECT_EQ(r.code, 3);
    const auto lines = Lines(ReadFile(Path("r.csv")));
    ASSERT_GE(lines.size(), 2u);
    const size_t samples = lines.size() - 1;
    // The fault comes after 20 frames and connecting uses up some of them, so fewer than 20 can
    // have been samples.
    EXPECT_LT(samples, 20u);
    EXPECT_NE(r.err.find("after " + std::to_string(samples) + " samples"), std::string::npos)
        << r.err;
}

TEST_F(KvexTest, NoReplyAtAllEndsEveryCommandWithCode3AndTheLinksText) {
    // No command is set in this fault, in contrast to the tests that aim at a single read, so each
    // command in the list fails at its first request.
    onPair = [](kvexsim::SensorPair& p) {
        kvexsim::FaultSpec f;
        f.kind = kvexsim::Fault::NoReply;
        p.injectFault(f);
    };
    // Only the first element names its type. The compiler takes the type of the whole list from
    // it; a list made of bare braces would not compile here.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"identify"},
                                                 {"get"},
                                                 {"record", "--samples", "1"},
                                                 {"video"},
                                                 {"teach"},
                                                 {"reset"},
                                                 {"baud", "1"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 3) << args[0];
        EXPECT_EQ(r.err, "kvex: simulator: Timeout-RS-232...\n") << args[0];
        EXPECT_TRUE(r.out.empty()) << args[0];
    }
}

// A device read that fails alone ends kvex with code 3 and that read's own text.
TEST_F(KvexTest, EachFailingDeviceReadEndsWithItsOwnText) {
    struct Case {
        std::vector<std::string> args;
        kvexsim::Fault fault;
        int command;
        const char* message;
    } const cases[] = {
        {{"identify"}, kvexsim::Fault::NoReply, 10, "Error reading HARDWARE-info!"},
        {{"identify"}, kvexsim::Fault::WrongCommand, 10, "Error reading HARDWARE-info!"},
        {{"identify"}, kvexsim::Fault::NoReply, 24, "Error reading MASTER-CALIB-data!"},
        {{"identify"}, kvexsim::Fault::ShortFrame, 7, "Error reading firmware-info!"},
        {{"get"}, kvexsim::Fault::NoReply, 2, "Timeout-RS-232... (parameter set 0)"},
        {{"video"}, kvexsim::Fault::NoReply, 8, "Timeout RS232-Line! (video cycle)"},
        {{"video"},
         kvexsim::Fault::NoReply,
         9,
         "Timeout-RS232 while reading 64 data-words! (video cycle)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Captures the case by reference, which is valid only during this round of the loop. That
        // is why onPair is set back to nullptr after the run.
        const auto inject = [&c](kvexsim::SensorPair& p) {
            kvexsim::FaultSpec f;
            f.kind = c.fault;
            f.command = c.command;
            // One lost or broken reply must be enough to end the command, with the text of the
            // very read that failed.
            f.count = 1;
            p.injectFault(f);
        };
        // The simulated pair lives on between runs once it is made.
        if (pair) {
            // Clears what an earlier case may have left, so that one fault at most is waiting when
            // the run starts.
            pair->clearFaults();
            inject(*pair);
        } else {
            onPair = inject;
        }
        const Result r = Run(c.args);
        onPair = nullptr;
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(r.err, std::string("kvex: simulator: ") + c.message + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Each bad argument ends with code 2 before any port opens, and the message names the
// option and what it takes.
TEST_F(KvexTest, BadArgumentsEndWithCode2AndAMessageThatNamesTheOptionAndItsRange) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // the first line of standard error
    };
    const std::string commands =
        "ports, identify, get, send, record, video, teach, reset, baud, flash-calib";
    const std::string rates = "9600, 19200, 38400, 57600 or 115200 (or the index 0 to 4)";
    const std::string samples = "is not a whole number from 1 to 65535";
    const std::string duration = "is not a number of seconds above 0 and up to 31536000 (a year)";
    const std::string interval = "is not a number of seconds from 0 to 3600";
    const std::string timeout = "is not a number of seconds above 0 and up to 3600";
    // The numbers lie just outside their limits, such as 65536 and 31536001. The odd ones have
    // their own traps: nan is neither below nor above any bound, 1e400 is too large for a double,
    // and 0.5s begins like a valid number.
    const std::vector<Case> cases = {
        {{}, "kvex: a command is required: " + commands},
        {{"frobnicate"}, "kvex: 'frobnicate' is not a command; commands: " + commands},
        {{"recrod", "--samples", "5"}, "kvex: 'recrod' is not a command; did you mean 'record'?"},
        {{"idnetify"}, "kvex: 'idnetify' is not a command; did you mean 'identify'?"},
        {{"record", "--samples", "0"}, "kvex: --samples: '0' " + samples},
        {{"record", "--samples", "65536"}, "kvex: --samples: '65536' " + samples},
        {{"record", "--samples", "-3"}, "kvex: --samples: '-3' " + samples},
        {{"record", "--samples", "1.5"}, "kvex: --samples: '1.5' " + samples},
        {{"record", "--samples", "99999999999999999999"},
         "kvex: --samples: '99999999999999999999' " + samples},
        {{"record", "--duration", "nan"}, "kvex: --duration: 'nan' " + duration},
        {{"record", "--duration", "inf"}, "kvex: --duration: 'inf' " + duration},
        {{"record", "--duration", "0"}, "kvex: --duration: '0' " + duration},
        {{"record", "--duration", "1e400"}, "kvex: --duration: '1e400' " + duration},
        {{"record", "--duration", "31536001"}, "kvex: --duration: '31536001' " + duration},
        {{"record", "--interval", "nan"}, "kvex: --interval: 'nan' " + interval},
        {{"record", "--interval", "-1"}, "kvex: --interval: '-1' " + interval},
        {{"record", "--interval", "3601"}, "kvex: --interval: '3601' " + interval},
        {{"record", "--interval", "0.5s"}, "kvex: --interval: '0.5s' " + interval},
        {{"record", "--samples", "5", "--duration", "1"}, "kvex: --samples excludes --duration"},
        {{"record", "--format", "xlsx"}, "kvex: --format: xlsx not in {csv,jsonl,dat}"},
        {{"--timeout", "-1", "get"}, "kvex: --timeout: '-1' " + timeout},
        {{"get", "--timeout"}, "kvex: --timeout: 1 required SECONDS missing"},
        {{"--timeout", "nan", "get"}, "kvex: --timeout: 'nan' " + timeout},
        {{"--baud", "12345", "get"}, "kvex: --baud: '12345' is not one of " + rates},
        {{"baud", "9"}, "kvex: RATE: '9' is not one of " + rates},
        {{"baud", "115201"}, "kvex: RATE: '115201' is not one of " + rates},
        {{"get", "--from", "flash"}, "kvex: --from: flash not in {ram,eeprom}"},
        {{"get", "--format", "xml"}, "kvex: --format: xml not in {ini,json}"},
        {{"identify", "--format", "xml"}, "kvex: --format: xml not in {text,json}"},
        {{"send", "p.ini"}, "kvex: --to is required"},
        {{"flash-calib", "x.dat", "--sensor", "both"},
         "kvex: --sensor: both not in {master,slave}"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(r.code, 2) << line << "\n" << r.err;
        // Only the first line is compared, so further help text may follow it without breaking the
        // test.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message) << line;
        EXPECT_TRUE(r.out.empty()) << line;
    }
    // The pair is made when the simulator port is opened, so a null pointer after all these runs
    // shows that every command line was refused earlier.
    EXPECT_EQ(pair, nullptr) << "no port was opened";

    // An empty port name is refused, not taken for the default device.
    const Result r = RunRaw({"kvex", "--settings", settings, "--port", "", "identify"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "kvex: --port: an empty name is no port: give COMn, a device path or simulator");
}

TEST_F(KvexTest, ValuesAtTheEndsOfTheirRangesAreTaken) {
    // An interval of 3600 s with one sample must end at once, because there is no next sample to
    // wait for. If kvex waited after the last one, this test would take an hour.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"record", "--samples", "1", "--interval", "3600"},
          {"record", "--duration", "0.05", "--interval", "0"},
          {"--timeout", "3600", "record", "--samples", "1"}}) {
        const Result r = Run(args);
        // Printing args[1] and args[2] needs at least three words in each command line of the
        // list.
        EXPECT_EQ(r.code, 0) << args[1] << " " << args[2] << "\n" << r.err;
        EXPECT_GE(Lines(r.out).size(), 2u);
    }
}

// --help shows what each option takes when it is not given.
TEST_F(KvexTest, HelpShowsTheDefaults) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {{"--help"},
         {"default: the settings file's port, else COM1", "default: the settings file's rate",
          "default: ZR-MS-Scope.ini beside the program"}},
        {{"record", "--help"},
         {"--format TEXT:{csv,jsonl,dat}=csv", "--interval SECONDS=0",
          "1 to 65535 (default: no limit)", "output file (default: standard output)"}},
        {{"get", "--help"}, {"--from TEXT:{ram,eeprom}=ram", "--format TEXT:{ini,json}=ini"}},
        {{"identify", "--help"}, {"--format TEXT:{text,json}=text"}},
        {{"video", "--help"}, {"--format TEXT:{csv,json}=csv"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> full = {"kvex"};
        full.insert(full.end(), c.args.begin(), c.args.end());
        const Result r = RunRaw(full);
        EXPECT_EQ(r.code, 0) << c.args[0];
        // The texts are searched for anywhere in the help, so its layout may change, but each
        // fragment must stand on one line to be found.
        for (const std::string& text : c.shown)
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
}

// The simulated pair carries requests and replies at the line's rate, as a real line
// does: no more samples than 72 bytes of 10 bits each allow (with a margin for timing).
TEST_F(KvexTest, TheSimulatedPairIsNoFasterThanTheLine) {
    for (const char* baud : {"19200", "115200"}) {
        ConsoleProvider fresh;  // a pair that starts at this rate
        std::ostringstream out, err;
        ASSERT_EQ(RunKvex({"kvex", "--settings", settings, "--port", "simulator", "--baud", baud,
                           "record", "--duration", "0.6"},
                          out, err, &fresh),
                  0)
            << err.str();
        const auto lines = Lines(out.str());
        // A header and three samples at least, so that first and last are different samples and
        // the division below has a time span to work with.
        ASSERT_GE(lines.size(), 4u) << baud;
        const double first = std::stod(Split(lines[1], ',')[1]);
        const double last = std::stod(Split(lines.back(), ',')[1]);
        // Without the header there are lines - 1 samples and one fewer gaps between them: 17 lines
        // are 16 samples and 15 gaps. Dividing by the samples would give too high a rate.
        const double rate = (lines.size() - 2) / (last - first);
        // A sample takes 720 bits on the line, so 19200 Bd allows about 26.7 samples a second and
        // 115200 Bd allows 160. The margin of a tenth raises these bounds to about 29.3 and 176.
        const double lineRate = std::stod(baud) / (72 * 10);
        EXPECT_LE(rate, lineRate * 1.1) << baud << " Bd: " << rate << " samples/s";
    }
}

TEST_F(KvexTest, HelpOnEverySubCommandAndVersionEndWithCode0) {
    for (const std::string sub : {"ports", "identify", "get", "send", "record", "video", "teach",
                                  "reset", "baud", "flash-calib"}) {
        const Result r = RunRaw({"kvex", sub, "--help"});
        EXPECT_EQ(r.code, 0) << sub;
        // The name in the text shows that the help of this sub-command was printed; the exit code
        // alone would be the same for any help.
        EXPECT_NE(r.out.find(sub), std::string::npos) << sub;
    }
    const Result v = RunRaw({"kvex", "--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.substr(0, 5), "kvex ");
}

TEST_F(KvexTest, APortThatCannotBeOpenedEndsWithCode5AndTheReason) {
    Result r = Run({"get", "-o", Path("p.ini")}, dir + "/no-such-tty");
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.err, "kvex: cannot open " + dir +
                         "/no-such-tty: no such device: is the adapter "
                         "plugged in?\n");
    // The output path must stay free when the port fails, so no empty file is left that could pass
    // for a parameter set.
    EXPECT_FALSE(std::filesystem::exists(Path("p.ini")));

    // A plain file is no serial device.
    std::ofstream(Path("plain")) << "x";
    // Here the path exists and the reason must be a different one, so the two failures can be told
    // apart although both end with code 5.
    r = Run({"identify"}, Path("plain"));
    EXPECT_EQ(r.code, 5);
    EXPECT_NE(r.err.find("not a serial device"), std::string::npos) << r.err;

    // COMn goes through the settings file's [PORTS] section.
    std::ofstream(settings) << "[PORTS]\r\nCOM7 = " << dir << "/mapped-tty\r\n";
    r = Run({"identify"}, "COM7");
    EXPECT_EQ(r.code, 5);
    EXPECT_NE(r.err.find(dir + "/mapped-tty: no such device"), std::string::npos) << r.err;
}

}  // namespace
