/*
 * Collects a report's values into one ReportInputs and prints it as a PDF. TakeStationState,
 * TakeParameterSets and TakeRecording each fill their own group of fields in the same struct,
 * while StatisticsWindowSamples returns the samples for the caller to store. The values are copied
 * at the moment of each call, so WriteReport prints what the struct holds and reads no station
 * record itself. The program and source texts are left to the caller.
 */
#include "report/report_sources.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/records.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "link/evaluation.h"
#include "link/identification.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "link/parameter_transfer.h"
#include "link/trend_statistics.h"
#include "measure/thresholds.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"
#include "report/sha256.h"

namespace kvex {

namespace {

// A path as a report names it: whole, wherever the program ran.
std::string Absolute(const std::string& path) {
    // The error_code overload reports failure in ec instead of throwing, and the path is then
    // named as given. lexically_normal works on the text alone: "/data/../a.csv" becomes "/a.csv"
    // without a look at the disk.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

void TakeStationState(ReportInputs* in, const std::string& settingsPath, int port) {
    in->writtenAt = WallClock();
    in->host = HostName();
    in->settingsFile = Absolute(settingsPath);
    in->port = port;
    in->device = ComDeviceName(port);
    // The port may be configured under either name of a device, so a match on one fills in both.
    // Without a match the device keeps the name from ComDeviceName.
    for (const ComDeviceInfo& d : ListComDevices()) {
        if (in->device != d.device && in->device != d.stableName) continue;
        in->stableName = d.stableName;
        if (in->device == d.stableName) in->device = d.device;
        break;
    }
    // A negative index from OpenBaudIndex gives way to rs232baudrate; both are indexes, which
    // BaudRateOf turns into the rate.
    const int baud = OpenBaudIndex() >= 0 ? OpenBaudIndex() : rs232baudrate;
    in->baud = BaudRateOf(baud);
    in->operatorName = SettingsOperator();
    in->order = SettingsOrder();

    // Only the flags and information lines depend on an identification. The types, models and
    // calibration below are copied either way, so a reader must check identified and
    // calibrationRead first.
    if (const Identity* id = LastDeviceIdentity()) {
        in->identified = true;
        for (int i = 0; i < 4; ++i) in->hardwareText[i] = id->infoLines[i];
        in->calibrationRead = true;
    }
    in->ccdType = ccdtype;
    in->boardType = pcbtype;
    in->softwareVersion = softversion;
    in->virtualPixels = ccdvirtpixel;
    in->masterModel = hwtypeA;
    in->slaveModel = hwtypeB;
    in->firmwareText = FirmwareText();
    in->masterCalibration = calibdata.master;
    in->slaveCalibration = calibdata.slave;

    in->evalMode = parameter.PARA0.EvalMode;
    in->setpoint = umTeach;
    in->upperThd = umupTHD;
    in->lowerThd = umloTHD;

    in->line = ReadLinkCounters().session;
    in->faultMinutes = SessionFaultMinutes();
}

std::vector<ReportSample> StatisticsWindowSamples() {
    std::vector<ReportSample> out;
    // The braces fill ReportSample by position, so its field order must stay time, wall, value,
    // upperThd, lowerThd.
    for (const StatisticsSample& s : StatisticsSamples())
        out.push_back({s.time, s.wall, s.value, s.upperThd, s.lowerThd});
    return out;
}

void TakeParameterSets(ReportInputs* in, bool lineFree, const std::string& busyNote) {
    // Set first, so that each early return below still leaves a RAM set to print, and a reused
    // struct does not keep an old eepromRead.
    in->ram = parameter;
    in->eepromRead = false;
    if (!lineFree) {
        in->ramSource = "As last read from or sent to the sensors.";
        in->eepromNote = busyNote;
        return;
    }
    // The reads go into local copies, so a failed one leaves nothing half-read in the report.
    ParameterRecord ram = parameter, eeprom = parameter;
    // Target 1 is the RAM and 2 the EEPROM. When the RAM does not answer, the EEPROM is not asked.
    if (!ReadTargetSets(1, &ram)) {
        in->ramSource = "As last read from or sent to the sensors (RAM did not answer now).";
        in->eepromNote = "the sensors did not answer";
        return;
    }
    in->ram = ram;
    in->ramSource = "Read from the sensors' RAM for this report.";
    if (ReadTargetSets(2, &eeprom)) {
        in->eeprom = eeprom;
        in->eepromRead = true;
    } else {
        in->eepromNote = "the sensors did not answer";
    }
}

bool FileDigest(const std::string& path, std::string* sha256, long long* bytes, long* lines) {
    // Binary mode keeps the bytes as stored, so size and digest match the file on every system.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    Sha256 digest;
    unsigned char buf[65536];
    long long total = 0;
    long ends = 0;
    unsigned char last = '\n';
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
        digest.Update(buf, n);
        for (size_t i = 0; i < n; ++i) ends += buf[i] == '\n' ? 1 : 0;
        total += static_cast<long long>(n);
        last = buf[n - 1];
    }
    // fread returns 0 at the end of the file and on an error alike; without this test the digest
    // of a part would pass for the whole. The results are written only after it. A file "a\nb"
    // gives 3 bytes and 1 + 1 = 2 lines, an empty one 0 lines.
    if (std::ferror(f.get())) return false;
    *sha256 = digest.HexDigest();
    *bytes = total;
    *lines = ends + (total > 0 && last != '\n' ? 1 : 0);
    return true;
}

bool TakeRecording(ReportInputs* in, const std::string& path) {
    in->recordingPath = Absolute(path);
    in->recordingRead =
        FileDigest(path, &in->recordingSha256, &in->recordingBytes, &in->recordingLines);
    if (!in->recordingRead)
        in->recordingNote = "The file could not be read when the report was written.";
    return in->recordingRead;
}

int WriteReport(const ReportInputs& in, const std::string& path, std::string* problem) {
    return WriteDocumentPdf(ComposeReport(in), path, problem);
}

}  // namespace kvex
