// A cgroup of the bench's own with a processor quota: the station's process is moved
// into it for a measured loop and back out afterwards, so that a panel PC several
// times slower than this machine can be stood in for. cgroup v2 (`cpu.max`) is tried
// first, then v1's cpu controller (`cpu.cfs_quota_us` per `cpu.cfs_period_us`). Every
// failure says why, in words that tell a machine without a writable cpu controller
// from a bench fault.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace benchcg {

inline std::vector<std::string> SplitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes `text` to a control file in one write; "" on success, else the reason.
inline std::string WriteControl(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return path + ": " + std::strerror(errno);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (ok && closed) return "";
    return path + " <- \"" + text + "\": " + std::strerror(ok ? errno : writeErr);
}

// Mount points of cgroup file systems from /proc/self/mountinfo: (type, options, dir).
struct Mount {
    std::string type, superOptions, dir;
};
inline std::vector<Mount> CgroupMounts() {
    std::vector<Mount> mounts;
    std::ifstream f("/proc/self/mountinfo");
    std::string line;
    while (std::getline(f, line)) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        const std::vector<std::string> left = SplitOn(line.substr(0, dash), ' ');
        const std::vector<std::string> right = SplitOn(line.substr(dash + 3), ' ');
        if (left.size() < 5 || right.size() < 3) continue;
        if (right[0] == "cgroup" || right[0] == "cgroup2")
            mounts.push_back({right[0], right[2], left[4]});
    }
    return mounts;
}

// This process's group in the hierarchy whose controllers include `controller` ("" for
// the v2 hierarchy), from /proc/self/cgroup.
inline bool OwnGroup(const std::string& controller, std::string& path) {
    std::ifstream f("/proc/self/cgroup");
    std::string line;
    while (std::getline(f, line)) {
        const size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string list = line.substr(a + 1, b - a - 1);
        bool match = controller.empty() ? list.empty() : false;
        if (!controller.empty())
            for (const std::string& c : SplitOn(list, ','))
                if (c == controller) match = true;
        if (match) {
            path = line.substr(b + 1);
            if (path == "/") path.clear();
            return true;
        }
    }
    return false;
}

inline bool HasWord(const std::string& list, const std::string& word, char sep) {
    for (const std::string& w : SplitOn(list, sep))
        if (w == word || w == word + "\n") return true;
    return false;
}

class CpuQuotaGroup {
public:
    ~CpuQuotaGroup() { remove(); }

    // Makes the group with `fraction` of one core (per 10 ms). False, with `why`, when
    // neither hierarchy lets this process have one.
    bool create(double fraction, std::string& why) {
        const long period = 10000;  // us
        const long quota = std::lround(fraction * period);
        if (quota < 1000) {
            why = "a quota below 1 ms per 10 ms is not accepted by the kernel";
            return false;
        }
        std::string v2why, v1why;
        if (createV2(period, quota, v2why)) return true;
        if (createV1(period, quota, v1why)) return true;
        why = "neither cgroup v2 nor v1 allows a cpu quota here (v2: " + v2why + "; v1: " + v1why +
              ")";
        return false;
    }
    // Moves this whole process (every thread) in or back out.
    bool enter() { return WriteControl(dir_ + "/cgroup.procs", std::to_string(getpid())).empty(); }
    bool leave() { return WriteControl(home_ + "/cgroup.procs", std::to_string(getpid())).empty(); }
    void remove() {
        if (dir_.empty()) return;
        leave();
        rmdir(dir_.c_str());
        dir_.clear();
    }
    // How often the group was held back and for how long (s), from its cpu.stat.
    void throttled(long& periods, double& seconds) const {
        periods = 0;
        seconds = 0;
        std::istringstream in(ReadAll(dir_ + "/cpu.stat"));
        std::string key;
        long long v = 0;
        while (in >> key >> v) {
            if (key == "nr_throttled") periods = static_cast<long>(v);
            if (key == "throttled_usec") seconds = v * 1e-6;  // v2
            if (key == "throttled_time") seconds = v * 1e-9;  // v1, ns
        }
    }
    const std::string& kind() const { return kind_; }
    const std::string& dir() const { return dir_; }

private:
    std::string name() const { return "kvex-bench-" + std::to_string(getpid()); }

    // A bench that was killed inside its loop leaves its group behind: empty once its
    // process is gone, and removed by the next run.
    static void RemoveStale(const std::string& parent) {
        DIR* d = opendir(parent.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.rfind("kvex-bench-", 0) != 0) continue;
            const pid_t pid = std::atoi(n.c_str() + 11);
            if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) rmdir((parent + "/" + n).c_str());
        }
        closedir(d);
    }

    bool makeDir(const std::string& parent, std::string& why) {
        RemoveStale(parent);
        dir_ = parent + "/" + name();
        if (mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST) {
            why = dir_ + ": " + std::strerror(errno);
            dir_.clear();
            return false;
        }
        home_ = parent;
        return true;
    }

    bool createV2(long period, long quota, std::string& why) {
        std::string root, own;
        for (const Mount& m : CgroupMounts())
            if (m.type == "cgroup2" && root.empty()) root = m.dir;
        if (root.empty() || !OwnGroup("", own)) {
            why = "no cgroup2 file system mounted";
            return false;
        }
        const std::string parent = root + own;
        if (!HasWord(ReadAll(parent + "/cgroup.controllers"), "cpu", ' ')) {
            why = "the cpu controller is not enabled for " + parent;
            return false;
        }
        if (!HasWord(ReadAll(parent + "/cgroup.subtree_control"), "cpu", ' ')) {
            const std::string err = WriteControl(parent + "/cgroup.subtree_control", "+cpu");
            if (!err.empty()) {
                why = err;
                return false;
            }
        }
        if (!makeDir(parent, why)) return false;
        const std::string err =
            WriteControl(dir_ + "/cpu.max", std::to_string(quota) + " " + std::to_string(period));
        if (!err.empty()) {
            why = err;
            rmdir(dir_.c_str());
            dir_.clear();
            return false;
        }
        kind_ = "cgroup v2 cpu.max " + std::to_string(quota) + " " + std::to_string(period);
        return tryEnter(why);
    }

    bool createV1(long period, long quota, std::string& why) {
        std::string root, own;
        for (const Mount& m : CgroupMounts())
            if (m.type == "cgroup" && HasWord(m.superOptions, "cpu", ',') && root.empty())
                root = m.dir;
        if (root.empty() || !OwnGroup("cpu", own)) {
            why = "no cgroup v1 hierarchy with the cpu controller mounted";
            return false;
        }
        if (!makeDir(root + own, why)) return false;
        // The period first: a quota is checked against the period in force.
        std::string err = WriteControl(dir_ + "/cpu.cfs_period_us", std::to_string(period));
        if (err.empty()) err = WriteControl(dir_ + "/cpu.cfs_quota_us", std::to_string(quota));
        if (!err.empty()) {
            why = err;
            rmdir(dir_.c_str());
            dir_.clear();
            return false;
        }
        kind_ = "cgroup v1 cpu.cfs_quota_us " + std::to_string(quota) + " per " +
                std::to_string(period);
        return tryEnter(why);
    }

    // A group that cannot take this process is no use: found out now, not mid-run.
    bool tryEnter(std::string& why) {
        std::string err = WriteControl(dir_ + "/cgroup.procs", std::to_string(getpid()));
        if (err.empty()) err = WriteControl(home_ + "/cgroup.procs", std::to_string(getpid()));
        if (err.empty()) return true;
        why = err;
        rmdir(dir_.c_str());
        dir_.clear();
        return false;
    }

    std::string dir_, home_, kind_;
};

}  // namespace benchcg
