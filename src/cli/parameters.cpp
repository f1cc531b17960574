// get and send: the three parameter sets between the sensors and a parameter file.
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/kvex.h"
#include "core/records.h"
#include "files/ini.h"
#include "files/parameter_file.h"
#include "link/parameter_transfer.h"
#include "publish/payloads.h"

namespace kvex {

namespace {

int TargetOf(const std::string& where) { return where == "eeprom" ? 2 : 1; }

// The publisher's `params` payload, laid out for reading: one key set for both.
std::string ParameterJsonText(const ParameterRecord& r) {
    return nlohmann::ordered_json::parse(ParamsJson(r)).dump(2) + "\n";
}

// "key = value" lines of a parameter file text, with their section.
struct FileLine {
    std::string section, key, value;
};
std::vector<FileLine> KeyLines(const std::string& text) {
    std::vector<FileLine> lines;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos)
            lines.push_back({section, line.substr(0, eq), line.substr(eq + 3)});
    }
    return lines;
}

// The fields that differ, each as "PARA0 um-Setpoint: 50000 -> 51000". Both texts come
// from the same writer, so their keys stand in the same order.
std::vector<std::string> Changes(const ParameterRecord& from, const ParameterRecord& to) {
    const std::vector<FileLine> a = KeyLines(ParameterFileText(from));
    const std::vector<FileLine> b = KeyLines(ParameterFileText(to));
    std::vector<std::string> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].value != b[i].value)
            out.push_back(a[i].section + " " + a[i].key + ": " + a[i].value + " -> " + b[i].value);
    }
    return out;
}

}  // namespace

int CmdGet(Session& session, const GetOptions& options, std::ostream& out) {
    session.Open();
    session.ReadSets(TargetOf(options.from));
    const ParameterRecord got = parameter;
    const bool json = options.format == "json";
    if (options.output.empty()) {
        out << (json ? ParameterJsonText(got) : ParameterFileText(got)) << std::flush;
        return kExitOk;
    }
    // As the station saves its files: a regular file appears only when complete, a
    // device or a FIFO gets the text itself.
    const int error =
        ReplaceFileContents(options.output, json ? ParameterJsonText(got) : ParameterFileText(got));
    if (error != 0)
        throw KvexFailure(kExitFile, options.output + ": Parameter saving to file failed! (" +
                                         std::strerror(error) + ")");
    return kExitOk;
}

int CmdSend(Session& session, const SendOptions& options, std::ostream& out) {
    // The file first: a file the station would not read never opens the line.
    ParameterRecord probe;
    if (ReadParaFromFile(probe, options.file) != 1)
        throw KvexFailure(kExitFile, options.file + ": " + szStatus);

    const int target = TargetOf(options.to);
    session.Open();
    session.ReadSets(target);
    const ParameterRecord current = parameter;
    // The file names every field; the header words stay the link's.
    ParameterRecord wanted = current;
    if (ReadParaFromFile(wanted, options.file) != 1)
        throw KvexFailure(kExitFile, options.file + ": " + szStatus);

    const std::vector<std::string> changes = Changes(current, wanted);
    for (const std::string& c : changes) out << c << '\n';
    if (changes.empty()) out << "no changes\n";
    out.flush();
    if (options.dryRun) return kExitOk;

    parameter = wanted;
    kvex::target = target;
    SendParameters();
    // SEND has no reply of its own: read the sets back to see that they arrived.
    session.ReadSets(target);
    const std::vector<std::string> left = Changes(parameter, wanted);
    if (!left.empty())
        throw KvexFailure(kExitNoReply, session.device() + ": the sensor did not take " + left[0]);
    session.err() << "kvex: " << changes.size() << " field(s) written to "
                  << (target == 2 ? "EEPROM" : "RAM") << '\n';
    return kExitOk;
}

}  // namespace kvex
