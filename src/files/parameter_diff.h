// What a transfer would change: the fields of two parameter records that differ, by
// their file keys, with old and new values in the units the panels show.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"

namespace kvex {

struct ParameterChange {
    std::string section;  // "PARA0" .. "PARA2"
    std::string key;
    std::string before;  // as the target holds it now
    std::string after;   // as the transfer would leave it
};

// Fields of `target` and `proposed` that differ, in file order.
std::vector<ParameterChange> DiffParameters(const ParameterRecord& target,
                                            const ParameterRecord& proposed);

// A readable list, one change a line ("PARA0 um-Setpoint: 50.000 mm -> 50.100 mm"),
// or "No differences." when there are none.
std::string DiffText(const std::vector<ParameterChange>& changes);

}  // namespace kvex
