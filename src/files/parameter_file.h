// Parameter file: the three parameter sets as an INI text, sections PARA0 to PARA2.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace kvex {

// Writes the whole record to path, replacing the file as a whole (ReplaceFileContents).
// Returns 1 when the file was written; 0 when it could not be, with "Parameter saving to
// file failed!" in szStatus.
int SendParaToFile(const ParameterRecord& record, const std::string& path);

// The start of the status text for a file that was read but not taken.
constexpr const char* kParameterFileRefused = "Para-file refused: ";

// Reads path into the record when the file holds all forty keys, each a whole number in
// its field's range (0 to 65535, or the 32-bit signed range). Returns 1 when the record
// took the file. Returns 0 with the record unchanged when the file cannot be read
// ("Parameter not read from file!" in szStatus) or is refused (kParameterFileRefused and
// the first reason in szStatus, e.g. "PARA1 Power = 70000 not in 0..65535", "PARA0
// um-Setpoint missing", "not a parameter file").
int ReadParaFromFile(ParameterRecord& record, const std::string& path);

// The file text for a record, as SendParaToFile writes it.
std::string ParameterFileText(const ParameterRecord& record);
// Applies an already read file text to the record as ReadParaFromFile does: empty when
// it was taken, else the reason it was refused (the record then unchanged).
std::string ApplyParameterFileText(ParameterRecord& record, const std::string& text);

// One field of the record under its file key, in file order.
struct ParameterField {
    const char* section;  // "PARA0", "PARA1" or "PARA2"
    const char* key;      // as the file names it ("um-Setpoint", "Teach-Value [pix]")
    long value;
    bool micrometre;  // a 32-bit µm field (the panels show it in mm)
};
std::vector<ParameterField> ParameterFields(const ParameterRecord& record);

}  // namespace kvex
