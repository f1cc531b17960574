// Parameter file reader: any text must read without harm, a refused text must leave the
// record alone, and what the record holds afterwards must survive a write and a read.
#include <cstdint>
#include <string>

#include "files/parameter_file.h"
#include "fuzz/fuzz_check.h"

using namespace kvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParameterRecord record;
    const std::string before = ParameterFileText(record);
    const std::string why = ApplyParameterFileText(record, text);
    FUZZ_CHECK(record.sync == 0x0055 && record.command == 1 && record.index == 0);
    if (!why.empty()) FUZZ_CHECK(ParameterFileText(record) == before);

    const std::string written = ParameterFileText(record);
    ParameterRecord back;
    back.PARA0.umSetpoint = record.PARA0.umSetpoint + 1;  // must be overwritten
    FUZZ_CHECK(ApplyParameterFileText(back, written).empty());
    FUZZ_CHECK(ParameterFileText(back) == written);
    FUZZ_CHECK(back.PARA0.umSetpoint == record.PARA0.umSetpoint);
    return 0;
}
