// Parameter file: the three parameter sets as an INI text, sections PARA0 to PARA2.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace kvex {

// Writes the whole record to path, replacing the file. Returns 1 when the file was
// written; 0 when it could not be, with "Parameter saving to file failed!" in szStatus.
int SendParaToFile(const ParameterRecord& record, const std::string& path);

// Reads path into the record: each key found in its section with an integer value is
// assigned (16-bit fields take its low 16 bits); other fields keep their values.
// Returns 1 when the file was read; 0 when it could not be, with
// "Parameter not read from file!" in szStatus and the record unchanged.
int ReadParaFromFile(ParameterRecord& record, const std::string& path);

// The file text for a record, as SendParaToFile writes it.
std::string ParameterFileText(const ParameterRecord& record);
// Applies an already read file text to the record (what ReadParaFromFile does after reading).
void ApplyParameterFileText(ParameterRecord& record, const std::string& text);

// One field of the record under its file key, in file order.
struct ParameterField {
    const char* section;  // "PARA0", "PARA1" or "PARA2"
    const char* key;      // as the file names it ("um-Setpoint", "Teach-Value [pix]")
    long value;
    bool micrometre;  // a 32-bit µm field (the panels show it in mm)
};
std::vector<ParameterField> ParameterFields(const ParameterRecord& record);

}  // namespace kvex
