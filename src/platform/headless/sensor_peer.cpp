/*
 * Lets the simulated sensor pair sit at the far end of a serial line by forwarding each call with
 * its virtual time unchanged. The pair is borrowed and must outlive the adapter; a null pair
 * behaves like a silent line.
 */
#include "platform/headless/headless.h"
#include "sensor/sensor_pair.h"

namespace kvex {

namespace {

class SensorPairPeer : public SerialPeer {
public:
    explicit SensorPairPeer(kvexsim::SensorPair* pair) : pair_(pair) {}
    void setLineBaud(long baud) override {
        if (pair_) pair_->setLineBaud(baud);
    }
    void write(const uint8_t* data, size_t count, double now) override {
        if (pair_) pair_->write(data, count, now);
    }
    double nextArrival() const override {
        // Infinity means nothing is due, so a missing pair never cuts a wait short.
        return pair_ ? pair_->nextArrival() : std::numeric_limits<double>::infinity();
    }
    size_t read(double now, std::vector<uint8_t>* out) override {
        return pair_ ? pair_->read(now, out) : 0;
    }
    void advance(double now) override {
        if (pair_) pair_->advance(now);
    }

private:
    kvexsim::SensorPair* pair_;
};

}  // namespace

std::unique_ptr<SerialPeer> MakeSensorPairPeer(kvexsim::SensorPair* pair) {
    return std::make_unique<SensorPairPeer>(pair);
}

}  // namespace kvex
