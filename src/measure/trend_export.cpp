/*
 * Keeps the latest trend samples up to a fixed capacity and writes samples as CSV. TrendCsv works
 * on any record list and relies on its order, because times count from the first record.
 */
#include "measure/trend_export.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace kvex {

namespace {

// µm as mm with three decimals, formatted from the integer so no rounding creeps in.
std::string Mm(int32_t um) {
    // Widened before negating, since the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t whole = um < 0 ? -static_cast<int64_t>(um) : um;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%" PRId64 ".%03" PRId64, um < 0 ? "-" : "", whole / 1000,
                  whole % 1000);
    return buf;
}

}  // namespace

TrendRecords::TrendRecords(size_t capacity) : capacity_(capacity) { records_.reserve(capacity); }

void TrendRecords::Add(const TrendRecord& r) {
    // Without this, a capacity of 0 would pass the full check below and erase from an empty
    // vector.
    if (capacity_ == 0) return;
    // Dropping the front moves all remaining records, so an Add at full capacity costs time
    // proportional to the capacity.
    if (records_.size() == capacity_) records_.erase(records_.begin());
    records_.push_back(r);
}

std::string TrendCsv(const std::vector<TrendRecord>& records) {
    std::string out =
        "time [s],value [mm],upper threshold [mm],lower threshold [mm],in tolerance,"
        "reference [mm],reference source,threshold source\r\n";
    const double t0 = records.empty() ? 0.0 : records.front().time;
    for (const TrendRecord& r : records) {
        char t[32];
        // Milliseconds rounded once, so 0.1 + 0.2 reads 0.300 and not 0.299.
        const long long ms = std::llround((r.time - t0) * 1000.0);
        // The sign comes from the rounded value, so -0.0004 s prints as 0.000 without a minus.
        std::snprintf(t, sizeof t, "%s%lld.%03lld", ms < 0 ? "-" : "", std::llabs(ms) / 1000,
                      std::llabs(ms) % 1000);
        const bool in = r.value <= r.upperThd && r.value >= r.lowerThd;
        out += std::string(t) + "," + Mm(r.value) + "," + Mm(r.upperThd) + "," + Mm(r.lowerThd) +
               "," + (in ? "1" : "0") + "," + Mm(r.reference) + "," +
               ReferenceSourceName(r.referenceSource) + "," +
               ToleranceSourceName(r.tolerancesFromParameters) + "\r\n";
    }
    return out;
}

}  // namespace kvex
