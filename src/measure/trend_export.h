// What the operator takes away from the trend: its samples as comma-separated text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "measure/thresholds.h"

namespace kvex {

// One trend sample as it was measured: when, the value and the thresholds it was
// judged against, all in µm.
struct TrendRecord {
    double time = 0;  // s, the station's clock
    int32_t value = 0;
    int32_t upperThd = 0;
    int32_t lowerThd = 0;
    int32_t reference = 0;
    ReferenceSource referenceSource = ReferenceSource::Setpoint;
    bool tolerancesFromParameters = true;
};

// The last samples of the trend, oldest first, at most as many as the chart shows.
class TrendRecords {
public:
    explicit TrendRecords(size_t capacity);
    void Add(const TrendRecord& r);
    void Clear() { records_.clear(); }
    const std::vector<TrendRecord>& All() const { return records_; }

private:
    size_t capacity_;
    std::vector<TrendRecord> records_;
};

// A header line and one line per record, CR LF each: seconds from the first record
// (3 decimals), value and thresholds in mm (3 decimals, exact from µm), 1 when the
// value lies within the thresholds (a value on a threshold is in), else 0, then the
// reference with its source and the thresholds' source, named as the faces name them.
std::string TrendCsv(const std::vector<TrendRecord>& records);

}  // namespace kvex
