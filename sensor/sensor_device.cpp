/*
 * Simulates a two-line laser edge sensor that answers framed commands. A request enters through
 * `handle`, which unpacks the command, index and payload words, changes or reads the device state,
 * and packs the reply bytes. Measuring commands go through `evaluate`, which turns the time passed
 * in, plus seeded noise, into edge positions, micrometre values and running extremes. Settings
 * live in `ram_`, with `eeprom_` and two flash images as the lasting copies. A command that
 * changes a lasting copy calls `save`, which rewrites the state file, and the constructor reads
 * that file back over the factory defaults.
 */
#include "sensor_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "models/model_table.h"

namespace kvexsim {
namespace detail {
namespace {

constexpr double kPi = 3.14159265358979323846;
// One pixel line is sent as 128 samples; `videoBlock` delivers 64 of them per request.
constexpr int kVideoSamples = 128;
// Counts the closing zero byte, so the text itself has 71 characters.
constexpr size_t kFirmwareBytes = 72;

// Stores the high word first, at `at` and `at + 1`: 70000 becomes 1 and 4464. Going through
// uint32_t keeps the bit pattern of negative values, which `GetHiLo` restores.
void PutHiLo(Set* s, int at, int32_t v) {
    (*s)[at] = static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16);
    (*s)[at + 1] = static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}

int32_t GetHiLo(const uint16_t* w) {
    return static_cast<int32_t>((static_cast<uint32_t>(w[0]) << 16) | w[1]);
}

// Measurement replies carry 32-bit values low word first.
void PutLoHi(std::vector<uint8_t>* v, int32_t x) {
    PutWord(v, static_cast<uint16_t>(static_cast<uint32_t>(x) & 0xFFFF));
    PutWord(v, static_cast<uint16_t>(static_cast<uint32_t>(x) >> 16));
}

// The negated test also sends NaN to 0, which `v <= 0` would let through to the rounding. Both
// limits are applied before the cast, so large values saturate instead of wrapping.
uint16_t Clamp16(double v) {
    if (!(v > 0)) return 0;
    if (v > 65535) return 65535;
    return static_cast<uint16_t>(std::lround(v));
}

// Builds the common reply: sync, command, index, then `kWords` payload words. A null `words` gives
// a payload of zeros, as the baud command uses.
std::vector<uint8_t> Ordinary(uint16_t cmd, uint16_t index, const uint16_t* words) {
    std::vector<uint8_t> v;
    v.reserve(kFrameBytes);
    PutWord(&v, kReplySync);
    PutWord(&v, cmd);
    PutWord(&v, index);
    for (int i = 0; i < kWords; ++i) PutWord(&v, words ? words[i] : 0);
    return v;
}

const char* ModelName(int code) {
    const kvexmodels::Model* m = kvexmodels::FindModel(static_cast<uint16_t>(code));
    return m ? m->name : "UNKNOWN";
}

}  // namespace

Device::Device(const Options& options, int baudIndex)
    : opt_(options), baudIndex_(baudIndex), rng_(options.seed) {
    // `evaluate` divides by the pixel count, so zero or less must be replaced before anything is
    // measured.
    if (opt_.profile.virtualPixels <= 0) opt_.profile.virtualPixels = 4096;
    if (opt_.profile.adcFullScale <= 0) opt_.profile.adcFullScale = 256;
    defaults();
    // `defaults` has to run first: `load` changes nothing when it fails, so the factory state
    // stands and is then written out. This also replaces an existing file that `load` rejects.
    if (!opt_.stateFile.empty() && !load()) save();
}

void Device::defaults() {
    const uint16_t virt = Clamp16(opt_.profile.virtualPixels);
    Set p0{1, 0, 0, 1, 1, 1, 0, 0, 0};
    PutHiLo(&p0, 9, 1000);
    PutHiLo(&p0, 11, 1000);
    PutHiLo(&p0, 13, 50000);
    // Word 0 is the laser power and word 1 the dynamic power switch that `evaluate` reads; word 3
    // is the teach position that command 6 overwrites. Word 9 holds the baud index, which is
    // cleared in the copy for set 2.
    Set p1{500, 1, 50, 512, 1, virt, 0, 0, 0, static_cast<uint16_t>(baudIndex_)};
    PutHiLo(&p1, 13, 55000);
    Set p2 = p1;
    p2[9] = 0;
    ram_ = {p0, p1, p2};
    eeprom_ = ram_;

    // Erased flash reads as all ones, and the write commands accept only words in that state.
    flashM_.assign(kFlashPages * kPageWords, 0xFFFF);
    flashS_.assign(kFlashPages * kPageWords, 0xFFFF);
    Set cal{1055, 1, 0, 2048};
    PutHiLo(&cal, 11, 10000);
    PutHiLo(&cal, 13, 50000);
    for (int i = 0; i < kWords; ++i) {
        // Both calibration sets are kept in the master's flash, which is where `calibSet` looks
        // for them.
        flashWord(flashM_, kCalibMaster + i) = cal[i];
        flashWord(flashM_, kCalibSlave + i) = cal[i];
    }
    flashWord(flashM_, kVirtOffsetAddr) = 0;
    flashWord(flashM_, kVirtOffsetAddr + 1) = 0;
    // A straight linearisation table in pages 2 to 9 of both sensors.
    for (int k = 0; k < 2048; ++k) {
        // The largest entry is 2047 * 32 = 65504, so the table still fits 16 bits.
        flashWord(flashM_, 0x1200 + k) = static_cast<uint16_t>(k * 32);
        flashWord(flashS_, 0x1200 + k) = static_cast<uint16_t>(k * 32);
    }
}

// State file: a header line, three "eeprom <set> <15 words>" lines and one
// "flash <master|slave> <page address> <256 hex words>" line per page.
bool Device::load() {
    std::ifstream in(opt_.stateFile);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line) || line != "kvex-sensor-state 1") return false;
    // Parsing works on copies that are committed only after the last line, so a bad line halfway
    // leaves the device untouched. A set or page that the file does not mention keeps its present
    // value.
    auto eeprom = eeprom_;
    Flash fm = flashM_, fs = flashS_;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        if (!(ls >> kind)) continue;
        if (kind == "eeprom") {
            int set = -1;
            if (!(ls >> set) || set < 0 || set > 2) return false;
            for (int i = 0; i < kWords; ++i) {
                unsigned long w = 0;
                // EEPROM words are decimal, while flash addresses and words are hexadecimal;
                // `save` must keep to the same bases.
                if (!(ls >> w) || w > 0xFFFF) return false;
                eeprom[set][i] = static_cast<uint16_t>(w);
            }
        } else if (kind == "flash") {
            std::string who;
            unsigned long page = 0;
            if (!(ls >> who >> std::hex >> page)) return false;
            // The address must be the start of an existing page, because it becomes an index into
            // the flash vector below.
            if ((who != "master" && who != "slave") || page < kFlashBase ||
                page >= kFlashBase + kFlashPages * kPageWords || page % kPageWords != 0)
                return false;
            Flash& f = who == "master" ? fm : fs;
            for (int i = 0; i < kPageWords; ++i) {
                unsigned long w = 0;
                if (!(ls >> std::hex >> w) || w > 0xFFFF) return false;
                f[page - kFlashBase + i] = static_cast<uint16_t>(w);
            }
        } else {
            return false;
        }
    }
    eeprom_ = eeprom;
    // The working sets start from the stored ones, so changes made only in `ram_` do not survive a
    // restart.
    ram_ = eeprom_;
    flashM_ = fm;
    flashS_ = fs;
    return true;
}

// Writes the complete state each time. Failures are not reported to the caller; if the temporary
// file cannot be opened or flushed, the previous state file stays in place.
void Device::save() const {
    if (opt_.stateFile.empty()) return;
    const std::string tmp = opt_.stateFile + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return;
        out << "kvex-sensor-state 1\n";
        for (int s = 0; s < 3; ++s) {
            out << "eeprom " << s;
            for (uint16_t w : eeprom_[s]) out << ' ' << w;
            out << '\n';
        }
        char buf[8];
        for (int who = 0; who < 2; ++who) {
            const Flash& f = who == 0 ? flashM_ : flashS_;
            for (int p = 0; p < kFlashPages; ++p) {
                out << "flash " << (who == 0 ? "master" : "slave") << ' ' << std::hex
                    << (kFlashBase + p * kPageWords) << std::dec;
                for (int i = 0; i < kPageWords; ++i) {
                    // A blank, four hex digits and the terminator take 6 of the 8 bytes.
                    std::snprintf(buf, sizeof buf, " %04x", f[p * kPageWords + i]);
                    out << buf;
                }
                out << '\n';
            }
        }
        if (!out.flush()) return;
    }
    // Replace in one step so a crash never leaves half a file behind.
    std::rename(tmp.c_str(), opt_.stateFile.c_str());
}

// Does no range check: `addr` must leave `kWords` words inside the flash image. The callers pass
// only the two calibration addresses.
Set Device::calibSet(uint16_t addr) const {
    Set s{};
    for (int i = 0; i < kWords; ++i) s[i] = flashM_[addr - kFlashBase + i];
    return s;
}

// Not a pure read: each call draws from the noise generator and updates the extremes, so the
// number and order of calls affect later results.
Sample Device::evaluate(double now) {
    Sample s;
    const double virt = opt_.profile.virtualPixels;
    const double swing = opt_.edgeSwingFraction * virt;
    auto edge = [&](double centre, double period, double phase) {
        double e = centre + swing * std::sin(2 * kPi * now / period + phase) +
                   opt_.edgeNoisePixels * noise_(rng_);
        // Keeps the edge on the pixel line, for example within 1 to 4095 when there are 4096
        // pixels.
        return std::min(std::max(e, 1.0), virt - 1);
    };
    // The differing periods and phases keep the two edges from moving in step. With 4096 pixels
    // they swing around 1720 and 2376.
    s.edgeA = edge(0.42 * virt, 17.0, 0.0);
    s.edgeB = edge(0.58 * virt, 23.0, 1.3);

    // The calibration sets give each pixel line its range and offset in µm; an empty
    // page measures with the factory values so the numbers stay sane.
    auto rangeOffset = [&](uint16_t addr, int32_t* range, int32_t* offset) {
        Set c = calibSet(addr);
        *range = GetHiLo(&c[11]);
        *offset = GetHiLo(&c[13]);
        // An erased page has 65535 in word 0. The range must also be positive, since it ends up in
        // the divisor for `mvalue`.
        if (c[0] > 65000 || *range <= 0) {
            *range = 10000;
            *offset = 50000;
        }
    };
    int32_t ra, oa, rb, ob;
    rangeOffset(kCalibMaster, &ra, &oa);
    rangeOffset(kCalibSlave, &rb, &ob);

    if (laserOn_) {
        s.aval = Clamp16(s.edgeA);
        s.bval = Clamp16(s.edgeB);
        s.edcntA = s.edcntB = 1;
        s.peakwA = Clamp16(virt / 64 + 2 * noise_(rng_));
        s.peakwB = Clamp16(virt / 64 + 2 * noise_(rng_));
    }
    // Scales pixels to micrometres: pixel 2048 of 4096 with range 10000 and offset 50000 gives
    // 55000. The product is formed in 64 bits because a 16-bit position times the range can exceed
    // 32.
    s.umA =
        oa + static_cast<int32_t>(static_cast<int64_t>(s.aval) * ra / static_cast<int64_t>(virt));
    s.umB =
        ob + static_cast<int32_t>(static_cast<int64_t>(s.bval) * rb / static_cast<int64_t>(virt));

    // Evaluated value in µm, and the window [lo, lo + range) that maps it onto the line.
    int64_t um = 0, lo = 0, range = 1;
    // Word 0 of the general set picks the evaluation: 0 is line B, 2 the sum, 3 the mean, 4 the
    // difference, and everything else, including the default 1, line A.
    switch (ram_[0][0]) {
        case 0:
            um = s.umB, lo = ob, range = rb;
            break;
        case 2:
            um = int64_t(s.umA) + s.umB, lo = int64_t(oa) + ob, range = int64_t(ra) + rb;
            break;
        case 3:
            um = (int64_t(s.umA) + s.umB) / 2, lo = (int64_t(oa) + ob) / 2,
            range = (int64_t(ra) + rb) / 2;
            break;
        case 4:
            // The smallest difference is A at its start minus B at its end, hence `oa - ob - rb`.
            // With factory values the window starts at -10000 and spans 20000, so equal readings
            // give 0 and land mid-line at 2048 of 4096.
            um = int64_t(s.umA) - s.umB, lo = int64_t(oa) - ob - rb, range = int64_t(ra) + rb;
            break;
        default:
            um = s.umA, lo = oa, range = ra;
            break;
    }
    // Taken before the virtual offset is added, so that offset shifts `umValue` but not `mvalue`.
    s.mvalue = Clamp16(static_cast<double>(um - lo) * virt / static_cast<double>(range));
    s.umValue = static_cast<int32_t>(um + virtOffsetRam_);

    // The first value after a start or reset seeds both extremes.
    if (!haveExtremes_) {
        umMax_ = umMin_ = s.umValue;
        haveExtremes_ = true;
    }
    umMax_ = std::max(umMax_, s.umValue);
    umMin_ = std::min(umMin_, s.umValue);

    auto dynpow = [&](int set, double phase) -> uint16_t {
        if (!laserOn_) return 0;
        const double power = ram_[set][0];
        // Power is constant unless word 1 is 1; then it swings between 0.82 and 0.98 of the
        // setting, so 500 reads as 410 to 490.
        if (ram_[set][1] != 1) return Clamp16(power);
        return Clamp16(power * (0.9 + 0.08 * std::sin(0.9 * now + phase)));
    };
    s.dynpowA = dynpow(1, 0.0);
    s.dynpowB = dynpow(2, 2.0);
    s.poti = 1024;
    // Input 0 is on for the second half of each 6-unit cycle of `now`. Bit 1 of the state follows
    // the laser.
    const bool in0 = std::fmod(std::max(now, 0.0), 6.0) >= 3.0;
    s.instate = static_cast<uint16_t>((in0 ? 1 : 0) | (laserOn_ ? 2 : 0));
    return s;
}

// Returns 64 raw samples from index `first`, with no header. `first` may be at most 64, which the
// caller checks.
std::vector<uint8_t> Device::videoBlock(int sensor, int first, double now) {
    const Sample s = evaluate(now);
    const double virt = opt_.profile.virtualPixels;
    const double full = opt_.profile.adcFullScale;
    const double edge = sensor == 0 ? s.edgeA : s.edgeB;
    const double hi = 0.92 * (full - 1), lo = 0.04 * full;
    const double width = virt / 256;  // soft shoulder, about half a sample wide
    std::vector<uint8_t> out;
    out.reserve(2 * 64);
    for (int i = first; i < first + 64; ++i) {
        const double x = i * virt / kVideoSamples;
        double v = lo + 0.01 * full * noise_(rng_);
        // A falling logistic step: bright below the edge, dark above it, and halfway exactly on
        // it. With the laser off only the noisy dark level remains.
        if (laserOn_) v += (hi - lo) / (1 + std::exp((x - edge) / width));
        // Noise can push a sample past either end of the converter's range, so it is limited after
        // the noise is added.
        v = std::min(std::max(v, 0.0), full - 1);
        PutWord(&out, static_cast<uint16_t>(std::lround(v)));
    }
    return out;
}

// Sets the command number itself, because `handle` replaces its whole reply with this one.
Reply Device::recorderReply(double now) {
    const Sample s = evaluate(now);
    Reply r;
    r.command = 19;
    PutWord(&r.bytes, kReplySync);
    PutWord(&r.bytes, 19);
    PutLoHi(&r.bytes, s.umA);
    PutLoHi(&r.bytes, s.umB);
    PutLoHi(&r.bytes, s.umValue);
    for (uint16_t w : {s.edcntA, s.edcntB, s.aval, s.bval, s.mvalue}) PutWord(&r.bytes, w);
    // Pads the 26 bytes written so far with zeros to the common frame length.
    r.bytes.resize(kFrameBytes, 0);
    return r;
}

// Returns true when `reply` is to be sent; false means no answer, both for refused requests and
// for the set writes, which are never acknowledged. `frame` must hold three header words and
// `kWords` payload words, since no length is passed in. The first word is not examined here.
bool Device::handle(const uint8_t* frame, double now, Reply* reply) {
    const uint16_t cmd = GetWord(frame + 2);
    const uint16_t index = GetWord(frame + 4);
    Set payload;
    for (int i = 0; i < kWords; ++i) payload[i] = GetWord(frame + 6 + 2 * i);
    reply->command = cmd;
    // -1 means the baud rate stays as it is; command 190 is the one that sets it.
    reply->newBaudIndex = -1;
    reply->bytes.clear();
    auto ordinary = [&](const uint16_t* words) {
        reply->bytes = Ordinary(cmd, index, words);
        return true;
    };

    switch (cmd) {
        case 1:
        case 3:
            if (index <= 2) {
                ram_[index] = payload;
                if (cmd == 3) {
                    eeprom_[index] = payload;
                    save();
                }
            }
            return false;
        case 2:
        case 4:
            if (index > 2) return false;
            return ordinary((cmd == 2 ? ram_ : eeprom_)[index].data());
        case 5:
            return ordinary(payload.data());
        case 6: {
            // The request carries the general set from the panels; take it, then
            // make the present edges the teach positions and the value the setpoint.
            ram_[0] = payload;
            // Sampled after the set is stored, because its first word decides how `umValue` is
            // formed. The taught values go to `ram_` only.
            const Sample s = evaluate(now);
            ram_[1][3] = s.aval;
            ram_[2][3] = s.bval;
            PutHiLo(&ram_[1], 13, s.umA);
            PutHiLo(&ram_[2], 13, s.umB);
            PutHiLo(&ram_[0], 13, s.umValue);
            return ordinary(ram_[0].data());
        }
        case 7: {
            char text[kFirmwareBytes];
            std::snprintf(text, sizeof text, "K-VEX-ZR-MS SIM V%d.%02d  MASTER:%s SLAVE:%s",
                          opt_.profile.firmwareVersion / 100, opt_.profile.firmwareVersion % 100,
                          ModelName(opt_.profile.modelMaster), ModelName(opt_.profile.modelSlave));
            std::string t(text);
            // Longer text was already cut by snprintf and shorter text is filled with blanks, so
            // the reply is 72 bytes whatever the model names are.
            t.resize(kFirmwareBytes - 1, ' ');
            reply->bytes.assign(t.begin(), t.end());
            reply->bytes.push_back(0);
            return true;
        }
        case 8: {
            const Sample s = evaluate(now);
            PutWord(&reply->bytes, kReplySync);
            PutWord(&reply->bytes, 8);
            for (uint16_t w : {s.aval, s.bval, s.mvalue}) PutWord(&reply->bytes, w);
            // The 32-bit value goes low word first, although the sets hold such values high word
            // first.
            PutLoHi(&reply->bytes, s.umValue);
            for (uint16_t w : {s.poti, s.edcntA, s.edcntB, s.peakwA, s.peakwB, s.dynpowA, s.dynpowB,
                               ram_[1][3], ram_[2][3], uint16_t(0), s.instate})
                PutWord(&reply->bytes, w);
            return true;
        }
        case 18: {
            const Sample s = evaluate(now);
            PutWord(&reply->bytes, kReplySync);
            PutWord(&reply->bytes, 18);
            for (int32_t v : {s.umA, s.umB, s.umValue, GetHiLo(&ram_[1][13]), GetHiLo(&ram_[2][13]),
                              umMax_, umMin_})
                PutLoHi(&reply->bytes, v);
            reply->bytes.resize(kFrameBytes, 0);
            return true;
        }
        case 19:
            *reply = recorderReply(now);
            return true;
        case 9:
            // A start above 64 would run past the 128 samples; payload word 0 selects the line.
            if (index > 64 || payload[0] > 1) return false;
            reply->bytes = videoBlock(payload[0], index, now);
            return true;
        case 10: {
            const Profile& p = opt_.profile;
            Set w{};
            const int fields[] = {p.pcbType,     p.realPixels,      p.virtualPixels, 1,
                                  p.realPixels,  p.firmwareVersion, p.modelMaster,   p.modelSlave,
                                  p.adcFullScale};
            for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
                w[i] = static_cast<uint16_t>(fields[i]);
            // The index field carries the CCD type here instead of echoing the request.
            reply->bytes = Ordinary(cmd, static_cast<uint16_t>(p.ccdType), w.data());
            return true;
        }
        case 11:
            // Clearing the flag first lets `evaluate` restart both extremes from a fresh value.
            haveExtremes_ = false;
            evaluate(now);
            return ordinary(payload.data());
        case 12:
            if (index > 1) return false;
            laserOn_ = index == 1;
            return ordinary(payload.data());
        case 23:
        case 24: {
            if (index != kCalibMaster && index != kCalibSlave) return false;
            if (cmd == 23) {
                // `evaluate` reads the calibration from flash each time, so the new set applies
                // from the next measurement.
                for (int i = 0; i < kWords; ++i) flashWord(flashM_, index + i) = payload[i];
                save();
                return ordinary(payload.data());
            }
            return ordinary(calibSet(index).data());
        }
        case 25:
            // The flash and RAM offsets are separate: `evaluate` adds only the RAM one, and
            // command 26 reports flash in words 0 and 1 and RAM in words 2 and 3.
            if (index == kCalibMaster) {
                flashWord(flashM_, kVirtOffsetAddr) = payload[0];
                flashWord(flashM_, kVirtOffsetAddr + 1) = payload[1];
                save();
            } else if (index == 1) {
                virtOffsetRam_ = GetHiLo(&payload[0]);
            } else {
                return false;
            }
            return ordinary(payload.data());
        case 26: {
            Set w{};
            w[0] = flashWord(flashM_, kVirtOffsetAddr);
            w[1] = flashWord(flashM_, kVirtOffsetAddr + 1);
            PutHiLo(&w, 2, virtOffsetRam_);
            return ordinary(w.data());
        }
        case 100:
        case 180: {
            // Whole pages only, and only the ten that exist.
            if (index < kFlashBase || index >= kFlashBase + kFlashPages * kPageWords ||
                index % kPageWords != 0)
                return false;
            Flash& f = cmd == 180 ? flashM_ : flashS_;
            std::fill_n(f.begin() + (index - kFlashBase), kPageWords, uint16_t(0xFFFF));
            save();
            return ordinary(payload.data());
        }
        case 102:
        case 182: {
            // Up to 8 words inside one page, and only onto erased words: flash cannot
            // set bits back, so writing over old data would store garbage.
            const unsigned count = payload[0];
            // The limit of 8 also keeps `payload[1 + i]` inside the set. With 256-word pages, 8
            // words from word 250 would end at 258, so that request is refused.
            if (count < 1 || count > 8 || index < kFlashBase ||
                index + count > kFlashBase + kFlashPages * kPageWords ||
                (index % kPageWords) + count > static_cast<unsigned>(kPageWords))
                return false;
            Flash& f = cmd == 182 ? flashM_ : flashS_;
            // Every word is checked before the first is written, so a refused request changes
            // nothing.
            for (unsigned i = 0; i < count; ++i)
                if (flashWord(f, index + i) != 0xFFFF) return false;
            for (unsigned i = 0; i < count; ++i) flashWord(f, index + i) = payload[1 + i];
            save();
            return ordinary(payload.data());
        }
        case 190:
            if (index > 4) return false;
            // Only the working set records the new index; the caller learns of the change through
            // `newBaudIndex`.
            ram_[1][9] = index;
            reply->newBaudIndex = index;
            return ordinary(nullptr);
        default:
            return false;
    }
}

}  // namespace detail
}  // namespace kvexsim
