#include "files/parameter_file.h"

#include <cstdint>

#include "files/ini.h"

namespace kvex {

namespace {

// One key of a set: either a 16-bit or a 32-bit field of the set's struct.
template <typename Set>
struct Key {
    const char* name;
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
constexpr int kSensorKeys = 14;

template <typename Set>
void PutKey(IniText& ini, const char* section, const Key<Set>& k, const Set& set) {
    if (k.u16) {
        ini.PutInt(section, k.name, static_cast<long>(set.*(k.u16)));
    } else {
        ini.PutInt(section, k.name, static_cast<long>(set.*(k.i32)));
    }
}

template <typename Set>
void GetKey(const IniText& ini, const char* section, const Key<Set>& k, Set& set) {
    int v = 0;
    if (!ini.GetInt(section, k.name, &v)) return;
    if (k.u16) {
        set.*(k.u16) = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
    } else {
        set.*(k.i32) = static_cast<int32_t>(v);
    }
}

IniText BuildIni(const ParameterRecord& record) {
    IniText ini;
    for (const auto& k : kGeneralKeys) PutKey(ini, "PARA0", k, record.PARA0);
    for (int w = 0; w < kSensorKeys; ++w) PutKey(ini, "PARA1", SensorKey(w, true), record.PARA1);
    for (int w = 0; w < kSensorKeys; ++w) PutKey(ini, "PARA2", SensorKey(w, false), record.PARA2);
    return ini;
}

void ApplyIni(ParameterRecord& record, const IniText& ini) {
    for (const auto& k : kGeneralKeys) GetKey(ini, "PARA0", k, record.PARA0);
    for (int w = 0; w < kSensorKeys; ++w) GetKey(ini, "PARA1", SensorKey(w, true), record.PARA1);
    for (int w = 0; w < kSensorKeys; ++w) GetKey(ini, "PARA2", SensorKey(w, false), record.PARA2);
}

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

void ApplyParameterFileText(ParameterRecord& record, const std::string& text) {
    IniText ini;
    ini.Parse(text);
    ApplyIni(record, ini);
}

int SendParaToFile(const ParameterRecord& record, const std::string& path) {
    if (!BuildIni(record).WriteToFile(path)) {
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
    ApplyIni(record, ini);
    return 1;
}

}  // namespace kvex
