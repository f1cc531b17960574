// Reading a composed report back: sections by title, label/value rows, figures.
#pragma once

#include <string>
#include <vector>

#include "platform/document.h"
#include "report/report_model.h"

namespace reporttest {

// Looks up parts of a composed document for the report tests and builds the inputs those documents
// are composed from. A test starts from BaseInputs, adds samples or changes fields, composes,
// finds a section by its title and hands it to the other readers. These accept a null section, so
// a missing one shows up as a failed comparison instead of a crash. The pointers returned point
// into the document, which must stay alive and unchanged while they are used.
inline const kvex::DocSection* Section(const kvex::Document& d, const std::string& title) {
    for (const kvex::DocSection& s : d.sections)
        if (s.title == title) return &s;
    return nullptr;
}

// The value beside `label` in the section's label/value tables; "<none>" when absent.
inline std::string Value(const kvex::DocSection* s, const std::string& label) {
    if (!s) return "<no section>";
    for (const kvex::DocBlock& b : s->blocks) {
        // Text and figure blocks are skipped. The first row with this label wins, across all
        // tables of the section.
        if (b.kind != kvex::DocBlock::Kind::Table) continue;
        for (const auto& row : b.table.rows)
            if (row.size() >= 2 && row[0] == label) return row[1];
    }
    return "<none>";
}

// Figures keep the order of their blocks, so tests can address them by index.
inline std::vector<const kvex::DocFigure*> Figures(const kvex::DocSection* s) {
    std::vector<const kvex::DocFigure*> out;
    if (s)
        for (const kvex::DocBlock& b : s->blocks)
            if (b.kind == kvex::DocBlock::Kind::Figure) out.push_back(&b.figure);
    return out;
}

// Each text block ends with a newline here, so a section with a single note compares equal to that
// note plus "\n".
inline std::string Texts(const kvex::DocSection* s) {
    std::string out;
    if (s)
        for (const kvex::DocBlock& b : s->blocks)
            if (b.kind == kvex::DocBlock::Kind::Text) out += b.text + "\n";
    return out;
}

// A table of the section whose header starts with `first`.
inline const kvex::DocTable* TableHeaded(const kvex::DocSection* s, const std::string& first) {
    // Tables without a header are passed over, since there is no first cell to compare.
    if (s)
        for (const kvex::DocBlock& b : s->blocks)
            if (b.kind == kvex::DocBlock::Kind::Table && !b.table.header.empty() &&
                b.table.header[0] == first)
                return &b.table;
    return nullptr;
}

// A station with an identified pair and a window of 49.000 ... 51.000 mm around 50.000.
inline kvex::ReportInputs BaseInputs() {
    // Samples, line counters and EEPROM state are left at their defaults; the tests fill in what
    // they need.
    kvex::ReportInputs in;
    in.program = "K-VEX-ZR-MS-Scope V3.14";
    in.source = "desktop face";
    in.writtenAt = 1797562800;  // 2026-12-18
    in.host = "line7-station";
    in.settingsFile = "/opt/kvex/ZR-MS-Scope.ini";
    in.port = 3;
    in.device = "/dev/ttyUSB0";
    in.stableName = "/dev/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0";
    in.baud = 115200;
    in.identified = true;
    in.ccdType = 1;
    in.masterModel = 1055;
    in.slaveModel = 1055;
    in.hardwareText[0] = "CCD-LINE-SENSOR";
    in.hardwareText[1] = "4096-subpixel";
    in.hardwareText[2] = "MASTER: ZR-MS 50";
    in.hardwareText[3] = "SLAVE: ZR-MS 50";
    in.firmwareText = "K-VEX-ZR V2.07";
    in.calibrationRead = true;
    // Thresholds and setpoint are whole micrometres: 50000 is shown as 50.000 mm.
    in.setpoint = 50000;
    in.upperThd = 51000;
    in.lowerThd = 49000;
    in.ramSource = "Read from the sensors' RAM for this report.";
    return in;
}

// Samples 0.1 s apart at the window's thresholds.
inline std::vector<kvex::ReportSample> Samples(const std::vector<int32_t>& um) {
    std::vector<kvex::ReportSample> out;
    // Both clocks advance together: the third sample lies at 10.2 on the first and 0.2 s after the
    // start on the second.
    for (size_t i = 0; i < um.size(); ++i)
        out.push_back({10.0 + 0.1 * static_cast<double>(i),
                       1797562800.0 + 0.1 * static_cast<double>(i), um[i], 51000, 49000});
    return out;
}

}  // namespace reporttest
