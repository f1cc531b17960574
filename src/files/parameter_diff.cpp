/*
 * Compares two parameter records field by field and turns the differing fields into display text.
 * DiffParameters lists both records through ParameterFields, keeps the pairs whose numbers differ
 * and formats both sides with Shown; DiffText then joins the changes into one text.
 */
#include "files/parameter_diff.h"

#include <cstdio>
#include <cstdlib>

#include "files/parameter_file.h"

namespace kvex {

namespace {

// µm fields read in mm with three decimals, as on the panels; the rest as integers.
std::string Shown(long value, bool micrometre) {
    char buf[48];
    if (micrometre) {
        // The sign is printed apart from the digits, because -500 / 1000 is 0 and would lose it:
        // -500 becomes "-0.500 mm".
        const long whole = std::labs(value);
        std::snprintf(buf, sizeof buf, "%s%ld.%03ld mm", value < 0 ? "-" : "", whole / 1000,
                      whole % 1000);
    } else {
        std::snprintf(buf, sizeof buf, "%ld", value);
    }
    return buf;
}

}  // namespace

std::vector<ParameterChange> DiffParameters(const ParameterRecord& target,
                                            const ParameterRecord& proposed) {
    const std::vector<ParameterField> before = ParameterFields(target);
    const std::vector<ParameterField> after = ParameterFields(proposed);
    std::vector<ParameterChange> changes;
    // ParameterFields lists every record in the same fixed order, so index i is the same field on
    // both sides.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i].value == after[i].value) continue;
        changes.push_back({before[i].section, before[i].key,
                           Shown(before[i].value, before[i].micrometre),
                           Shown(after[i].value, after[i].micrometre)});
    }
    return changes;
}

std::string DiffText(const std::vector<ParameterChange>& changes) {
    if (changes.empty()) return "No differences.";
    std::string text;
    for (const ParameterChange& c : changes) {
        if (!text.empty()) text += "\n";
        text += c.section + " " + c.key + ": " + c.before + " -> " + c.after;
    }
    return text;
}

}  // namespace kvex
