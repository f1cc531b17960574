// Settings file reader: any text must read without harm, the accepted values must lie in
// their ranges, and a rewrite must carry every other section over unchanged.
#include <cstdint>
#include <string>

#include "files/ini.h"
#include "files/settings_file.h"
#include "fuzz/fuzz_check.h"

using namespace kvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniText ini;
    ini.Parse(std::string(reinterpret_cast<const char*>(data), size));

    const AppSettingsIn in = InterpretAppSettings(ini);
    FUZZ_CHECK(!in.comPort || (*in.comPort >= 1 && *in.comPort <= 255));
    FUZZ_CHECK(!in.baudrate || (*in.baudrate >= 0 && *in.baudrate <= 4));
    FUZZ_CHECK(in.posX.has_value() == in.posY.has_value());
    FUZZ_CHECK(in.width.has_value() == in.height.has_value());
    FUZZ_CHECK(!in.maximise || (!in.posX && !in.width));

    AppSettingsOut out;
    out.comPort = 7;
    IniText rewritten;
    rewritten.Parse(AppSettingsText(out, &ini));
    int port = 0;
    FUZZ_CHECK(rewritten.GetInt("CONNECTION", "COM Port", &port) && port == 7);
    for (const IniText::Section& s : ini.Sections()) {
        if (IniNamesMatch(s.name, "CONNECTION") || IniNamesMatch(s.name, "APPLICATION")) continue;
        FUZZ_CHECK(rewritten.HasSection(s.name));
        for (const IniText::Item& item : s.items) {
            std::string value;
            FUZZ_CHECK(rewritten.GetString(s.name, item.key, &value) && value == item.value);
        }
    }
    return 0;
}
