/*
 * Converts parameter records to and from INI text, driven by one table of file keys per kind of
 * set. Writing goes from the record through BuildIni and PutKey into an IniText and out as text.
 * Reading goes through ApplyIni, where Judge checks a key and Assign stores it in a copy, which
 * replaces the record only when every key has passed. ParameterFields walks the same tables, so a
 * comparison of records uses the file's names and order.
 */
#include "files/parameter_file.h"

#include <algorithm>
#include <cstdint>

#include "files/ini.h"

namespace kvex {

namespace {

// One key of a set: either a 16-bit or a 32-bit field of the set's struct.
template <typename Set>
struct Key {
    const char* name;
    // Exactly one of the two member pointers is set; which one it is decides the field's range,
    // its cast and whether it counts as micrometres.
    uint16_t Set::*u16;
    int32_t Set::*i32;
};

using G = ParaGeneral;
using S = ParaSensor;

// File order. The lower tolerance comes before the upper one here, unlike on the wire.
const Key<G> kGeneralKeys[] = {
    {"Eval-Mode", &G::EvalMode, nullptr},
    {"Trigger-Mode", &G::TriggerMode, nullptr},
    {"Analog-Out-Mode", &G::AnalogOutMode, nullptr},
    {"Hardware-Mode", &G::HardwareMode, nullptr},
    {"Average", &G::Average, nullptr},
    {"Polarity", &G::Polarity, nullptr},
    {"Analog-Out-Zoom", &G::AnalogOutZoom, nullptr},
    {"Measurement-Mode", &G::MeasurementMode, nullptr},
    {"Operation-Mode", &G::OperationMode, nullptr},
    {"um-Lower-Tolerance", nullptr, &G::umLowerTolerance},
    {"um-Upper-Tolerance", nullptr, &G::umUpperTolerance},
    {"um-Setpoint", nullptr, &G::umSetpoint},
};

// Words 8 and 9 are named differently in the master and the slave set.
Key<S> SensorKey(int word, bool master) {
    // The word must stay within 0 to 13, the rows of this table. Rows 8 and 9 carry no name here
    // and get theirs on the copy below, so the shared table stays unchanged.
    static const Key<S> common[] = {
        {"Power", &S::Power, nullptr},
        {"Power-Mode", &S::PowerMode, nullptr},
        {"Video-Threshold", &S::VideoThreshold, nullptr},
        {"Teach-Value [pix]", &S::TeachValue, nullptr},
        {"Eval-Begin [pix]", &S::EvalBegin, nullptr},
        {"Eval-End [pix]", &S::EvalEnd, nullptr},
        {"Edge-Detection-Mode", &S::EdgeDetectionMode, nullptr},
        {"CCD-OP-Mode", &S::CCDOPMode, nullptr},
        {nullptr, &S::RS232Mode, nullptr},
        {nullptr, &S::RS232Baudrate, nullptr},
        {"Para10", &S::Para10, nullptr},
        {"Para11", &S::Para11, nullptr},
        {"Para12", &S::Para12, nullptr},
        {"um-Teach-Value", nullptr, &S::umTeachValue},
    };
    Key<S> k = common[word];
    if (word == 8) k.name = master ? "RS-232-Mode" : "Para8";
    if (word == 9) k.name = master ? "RS-232-Baudrate" : "Para9";
    return k;
}
// Must equal the number of rows in SensorKey's table. With the 12 general keys this gives 12 + 2 *
// 14 = 40 keys in a file.
constexpr int kSensorKeys = 14;

template <typename Set>
void PutKey(IniText& ini, const char* section, const Key<Set>& k, const Set& set) {
    if (k.u16) {
        ini.PutInt(section, k.name, static_cast<long>(set.*(k.u16)));
    } else {
        ini.PutInt(section, k.name, static_cast<long>(set.*(k.i32)));
    }
}

// A key's value as the field takes it, or why it cannot: the file is taken whole or not
// at all, so that a typing error never reaches a sensor as some other number.
template <typename Set>
std::string Judge(const IniText& ini, const char* section, const Key<Set>& k, long long* value) {
    const std::string where = std::string(section) + " " + k.name;
    std::string text;
    if (!ini.GetString(section, k.name, &text)) return where + " missing";
    if (text.empty()) return where + " has no value";
    // Digits only, with an optional sign; the size is kept only up to where it matters.
    std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const bool negative = text[0] == '-';
    // A lone sign leaves i at the end of the text, so "-" is refused as not a whole number.
    bool whole = i < text.size();
    unsigned long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            whole = false;
            break;
        }
        // The cap of 2^40 keeps the next multiplication by ten from overflowing, however many
        // digits follow, and still lies beyond both field ranges: "99999999999999" ends as
        // 1099511627776 and is refused below.
        magnitude = std::min(magnitude * 10 + static_cast<unsigned>(text[i] - '0'), 1ULL << 40);
    }
    // What the status line shows of the value: short, and printable whatever the file held.
    std::string shown;
    for (std::size_t j = 0; j < text.size() && j < 16; ++j)
        shown += text[j] >= 0x20 && text[j] < 0x7F ? text[j] : '?';
    if (text.size() > 16) shown += "...";
    if (!whole) return where + " = " + shown + " not a whole number";
    // Kept wider than either field, so that the range checks see the true number: "-5" for a
    // 16-bit field is refused as -5 instead of wrapping to 65531.
    const long long v =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (k.u16 && (v < 0 || v > 0xFFFF)) return where + " = " + shown + " not in 0..65535";
    if (!k.u16 && (v < INT32_MIN || v > INT32_MAX))
        return where + " = " + shown + " beyond 32 bits";
    *value = v;
    return {};
}

// Judge must have accepted the value for the same key first, since these casts narrow without a
// check of their own.
template <typename Set>
void Assign(const Key<Set>& k, long long value, Set& set) {
    if (k.u16) {
        set.*(k.u16) = static_cast<uint16_t>(value);
    } else {
        set.*(k.i32) = static_cast<int32_t>(value);
    }
}

// The flag given to SensorKey picks the names, so row 8 is "RS-232-Mode" in PARA1 but "Para8" in
// PARA2. ApplyIni has to pair flag and section the same way, or a written file could not be read
// back.
IniText BuildIni(const ParameterRecord& record) {
    IniText ini;
    for (const auto& k : kGeneralKeys) PutKey(ini, "PARA0", k, record.PARA0);
    for (int w = 0; w < kSensorKeys; ++w) PutKey(ini, "PARA1", SensorKey(w, true), record.PARA1);
    for (int w = 0; w < kSensorKeys; ++w) PutKey(ini, "PARA2", SensorKey(w, false), record.PARA2);
    return ini;
}

// The record with the file's forty values, or the first reason the file is refused.
std::string ApplyIni(ParameterRecord& record, const IniText& ini) {
    // One of the three sections is enough to get past this test; an absent section is then
    // reported through its first missing key.
    if (!ini.HasSection("PARA0") && !ini.HasSection("PARA1") && !ini.HasSection("PARA2"))
        return "not a parameter file";
    // Starting from the present record keeps whatever the file's keys do not cover.
    ParameterRecord read = record;
    long long v = 0;
    for (const auto& k : kGeneralKeys) {
        std::string why = Judge(ini, "PARA0", k, &v);
        if (!why.empty()) return why;
        Assign(k, v, read.PARA0);
    }
    for (int set = 1; set <= 2; ++set) {
        const char* section = set == 1 ? "PARA1" : "PARA2";
        ParaSensor& sensor = set == 1 ? read.PARA1 : read.PARA2;
        for (int w = 0; w < kSensorKeys; ++w) {
            const Key<S> k = SensorKey(w, set == 1);
            std::string why = Judge(ini, section, k, &v);
            if (!why.empty()) return why;
            Assign(k, v, sensor);
        }
    }
    record = read;
    return {};
}

// The 32-bit fields in both tables are the um- ones, so the choice of pointer also settles the
// micrometre flag. The key name points to a string literal and stays valid after the record is
// gone.
template <typename Set>
ParameterField FieldOf(const char* section, const Key<Set>& k, const Set& set) {
    if (k.u16) return {section, k.name, static_cast<long>(set.*(k.u16)), false};
    return {section, k.name, static_cast<long>(set.*(k.i32)), true};
}

}  // namespace

std::vector<ParameterField> ParameterFields(const ParameterRecord& record) {
    std::vector<ParameterField> fields;
    for (const auto& k : kGeneralKeys) fields.push_back(FieldOf("PARA0", k, record.PARA0));
    for (int w = 0; w < kSensorKeys; ++w)
        fields.push_back(FieldOf("PARA1", SensorKey(w, true), record.PARA1));
    for (int w = 0; w < kSensorKeys; ++w)
        fields.push_back(FieldOf("PARA2", SensorKey(w, false), record.PARA2));
    return fields;
}

std::string ParameterFileText(const ParameterRecord& record) { return BuildIni(record).ToText(); }

std::string ApplyParameterFileText(ParameterRecord& record, const std::string& text) {
    IniText ini;
    // The outcome of parsing is not looked at here; ApplyIni refuses a text without the expected
    // sections and keys.
    ini.Parse(text);
    return ApplyIni(record, ini);
}

int SendParaToFile(const ParameterRecord& record, const std::string& path) {
    // The text is complete before the file is touched. Zero means success for ReplaceFileContents,
    // while this function returns 1 for it.
    if (ReplaceFileContents(path, ParameterFileText(record)) != 0) {
        SetStatus("Parameter saving to file failed!");
        return 0;
    }
    return 1;
}

int ReadParaFromFile(ParameterRecord& record, const std::string& path) {
    IniText ini;
    if (!ini.ReadFromFile(path)) {
        SetStatus("Parameter not read from file!");
        return 0;
    }
    const std::string why = ApplyIni(record, ini);
    if (!why.empty()) {
        // The status then reads, for example, "Para-file refused: PARA0 Average missing".
        SetStatus(kParameterFileRefused + why);
        return 0;
    }
    return 1;
}

}  // namespace kvex
