// A small stand-in platform for the link tests: a virtual clock, a control table and
// one serial port whose far end answers from a test-supplied function.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"

using namespace kvex;

// Plays the platform in memory, so link code can run without hardware and without real waiting. A
// frame written with ComWrt is logged and handed to the responder, whose answer waits in a
// time-stamped queue until the virtual clock reaches it and then moves to the input queue that
// ComRd drains. Delay and ProcessSystemEvents move the clock, and the latter also runs the receive
// callback. Values set on controls land in maps that tests read back, while many panel and graph
// calls just return a fixed result.
class FakePort : public PlatformProvider {
public:
    struct Frame {
        double time;
        std::vector<uint8_t> bytes;
        // Gives -1 when fewer than four bytes were written, so a truncated frame cannot pass for
        // command 0. Bytes 0x00 and 0xB4 at positions 2 and 3 give 180.
        int command() const { return bytes.size() >= 4 ? (bytes[2] << 8) | bytes[3] : -1; }
        int index() const { return bytes.size() >= 6 ? (bytes[4] << 8) | bytes[5] : -1; }
        // Has no length check, unlike command() and index(): the frame must hold at least 8 + 2 *
        // i bytes. In a 36-byte frame i runs from 0 to 14, and word(14) reads bytes 34 and 35.
        int word(int i) const { return (bytes[6 + 2 * i] << 8) | bytes[7 + 2 * i]; }
    };
    // Answers a request: bytes to send back (empty for none) after `delay` seconds.
    using Responder = std::function<std::vector<uint8_t>(const Frame& request, double* delay)>;

    // The provider is handed over as a raw pointer, so this object must outlive the code under
    // test that calls the platform.
    FakePort() { InstallPlatformProvider(this); }
    ~FakePort() override { InstallPlatformProvider(nullptr); }

    // Runs inside ComWrt. Left empty, requests are still logged but get no answer, which plays a
    // silent sensor.
    Responder responder;
    std::vector<Frame> writes;
    std::vector<std::tuple<double, std::string>> popupsSeen;
    // A test that wants a file chosen sets this together with filePath, because FileSelectPopup
    // hands out the path whatever the result is.
    int fileResult = VAL_NO_FILE_SELECTED;
    std::string filePath;
    int confirmAnswer = 0;
    // A negative value plays a failed open and leaves portOpen false; zero and positive values
    // count as open.
    int openResult = 0;
    long openBaud = 0;
    int openCount = 0;
    // Virtual seconds. Assigning it directly delivers no pending bytes; they move when Delay or
    // ProcessSystemEvents next runs.
    double now = 0;

    // Control state, keyed by (panel, control, attribute); attribute 0 is the value.
    std::map<std::tuple<int, int, int>, double> num;
    std::map<std::tuple<int, int, int>, std::string> text;
    std::map<std::tuple<int, int, int>, std::string> textLines;  // (panel, ctrl, line)
    std::map<std::tuple<int, int, int>, std::string> listItems;  // (panel, ctrl, index)
    struct Rectangle {
        int panel, control;
        double x1, y1, x2, y2;
        int color;
    };
    // A history of draw calls, not the graph's present content: DeleteGraphPlot leaves it alone.
    std::vector<Rectangle> rectangles;
    std::map<std::tuple<int, int, int>, std::pair<double, double>> axes;     // min, max
    std::map<std::tuple<int, int, int>, std::pair<double, double>> cursors;  // x, y

    // NAN marks a value that was not set. It compares unequal to everything, so an equality check
    // on a missing value fails instead of matching a default 0.
    double value(int panel, int control, int attr = 0) const {
        auto it = num.find({panel, control, attr});
        return it == num.end() ? NAN : it->second;
    }
    std::string str(int panel, int control, int attr = 0) const {
        auto it = text.find({panel, control, attr});
        return it == text.end() ? std::string() : it->second;
    }

    // Bytes that reach the port at time t.
    void queueIncoming(double t, const std::vector<uint8_t>& bytes) {
        // Bytes are appended without sorting, and delivery stops at the first one not yet due. A
        // batch queued for 0.5 holds back a batch queued after it for 0.2, so both arrive at 0.5.
        for (uint8_t b : bytes) pending_.push_back({t, b});
    }

    // ---- panels -------------------------------------------------------------------
    int LoadPanel(int, const std::string&, int) override { return -1; }
    int DisplayPanel(int panel) override {
        // Visibility is filed under control 0 of the panel, so value(panel, 0, ATTR_PANEL_VISIBLE)
        // reads it back.
        num[{panel, 0, ATTR_PANEL_VISIBLE}] = 1;
        return 0;
    }
    int HidePanel(int panel) override {
        num[{panel, 0, ATTR_PANEL_VISIBLE}] = 0;
        return 0;
    }
    int DiscardPanel(int) override { return 0; }
    int SetPanelPos(int, int, int) override { return 0; }
    int SetPanelSize(int, int, int) override { return 0; }
    int SetPanelAttribute(int, int, double) override { return 0; }
    int SetPanelAttribute(int, int, const std::string&) override { return 0; }
    int GetPanelAttribute(int, int, double*) override { return 0; }
    int GetPanelAttribute(int, int, std::string*) override { return 0; }
    int SetActivePanel(int) override { return 0; }
    int GetActivePanel() override { return 0; }
    int SetActiveCtrl(int, int) override { return 0; }
    int InstallPanelCallback(int, PanelCallbackPtr, void*) override { return 0; }

    // ---- controls -------------------------------------------------------------------
    int SetCtrlVal(int p, int c, double v) override {
        num[{p, c, 0}] = v;
        return 0;
    }
    int SetCtrlVal(int p, int c, const std::string& v) override {
        text[{p, c, 0}] = v;
        return 0;
    }
    // An unset value fails with -1 and leaves *v untouched, whereas GetCtrlAttribute reports
    // success with 0 for an unset attribute.
    int GetCtrlVal(int p, int c, double* v) override {
        auto it = num.find({p, c, 0});
        if (it == num.end()) return -1;
        *v = it->second;
        return 0;
    }
    int GetCtrlVal(int p, int c, std::string* v) override {
        *v = str(p, c);
        return 0;
    }
    int SetCtrlAttribute(int p, int c, int a, double v) override {
        num[{p, c, a}] = v;
        return 0;
    }
    int SetCtrlAttribute(int p, int c, int a, const std::string& v) override {
        text[{p, c, a}] = v;
        return 0;
    }
    int GetCtrlAttribute(int p, int c, int a, double* v) override {
        auto it = num.find({p, c, a});
        *v = it == num.end() ? 0 : it->second;
        return 0;
    }
    int GetCtrlAttribute(int p, int c, int a, std::string* v) override {
        *v = str(p, c, a);
        return 0;
    }
    int GetCtrlBoundingRect(int, int, Rect* r) override {
        *r = Rect{100, 200, 30, 80};
        return 0;
    }
    int ResetTextBox(int p, int c, const std::string& t) override {
        // Uses the same slot as a text set by SetCtrlVal, so str(p, c) reads either. Entries in
        // textLines stay as they are.
        text[{p, c, 0}] = t;
        return 0;
    }
    int ReplaceTextBoxLine(int p, int c, int line, const std::string& t) override {
        textLines[{p, c, line}] = t;
        return 0;
    }
    int ReplaceListItem(int p, int c, int i, const std::string& label, double) override {
        listItems[{p, c, i}] = label;
        return 0;
    }
    int InsertListItem(int, int, int, const std::string&, double) override { return -1; }
    int GetValueFromIndex(int, int, int, double*) override { return -1; }
    int NewCtrl(int, int, const std::string&, int, int) override { return -1; }
    int DisplayImageFile(int, int, const std::string&) override { return 0; }
    int SetCtrlToolTipAttribute(int, int, const std::string&) override { return 0; }

    // ---- graphs -------------------------------------------------------------------------
    int PlotXY(int, int, const double*, const double*, int, int, int, int, int) override {
        return 1;
    }
    int PlotRectangle(int p, int c, double x1, double y1, double x2, double y2, int color,
                      int) override {
        rectangles.push_back({p, c, x1, y1, x2, y2, color});
        return 1;
    }
    int PlotStripChart(int, int, const double*, int) override { return 0; }
    int ClearStripChart(int, int) override { return 0; }
    int DeleteGraphPlot(int, int, int) override { return 0; }
    int SetAxisScalingMode(int p, int c, int axis, int, double mn, double mx) override {
        axes[{p, c, axis}] = {mn, mx};
        return 0;
    }
    int SetGraphCursor(int p, int c, int n, double x, double y) override {
        cursors[{p, c, n}] = {x, y};
        return 0;
    }
    int GetGraphCursor(int, int, int, double*, double*) override { return 0; }
    int SetCursorAttribute(int, int, int, int, double) override { return 0; }
    int SetTraceAttribute(int, int, int, int, double) override { return 0; }

    // ---- pop-ups ----------------------------------------------------------------------------
    int FileSelectPopup(const std::string&, const std::string& defaultName, const std::string&,
                        const std::string& title, int, std::string* chosen) override {
        popupsSeen.emplace_back(now, "file:" + defaultName + ":" + title);
        *chosen = filePath;
        return fileResult;
    }
    int ConfirmPopup(const std::string& title, const std::string& question) override {
        popupsSeen.emplace_back(now, "confirm:" + title + ":" + question);
        return confirmAnswer;
    }

    // ---- time and events ----------------------------------------------------------------------
    int RunUserInterface() override { return 0; }
    int QuitUserInterface(int) override { return 0; }
    int ProcessSystemEvents() override {
        // Each call costs one virtual millisecond, so a polling loop that watches Timer() does
        // reach its deadline: a wait of 0.5 s takes about 500 calls.
        advanceTo(now + 0.001);
        // Runs at most once per call, and again on the next call if the bytes were left unread.
        // With a threshold of 36, a partial frame of 20 bytes stays unannounced.
        if (cb_ && static_cast<int>(inq_.size()) >= notify_) cb_(1, LWRS_RECEIVE, cbData_);
        return 0;
    }
    double Timer() override { return now; }
    // Bytes that fall due reach the input queue, but the callback has to wait for
    // ProcessSystemEvents.
    void Delay(double s) override { advanceTo(now + s); }

    // ---- serial
    // ----------------------------------------------------------------------------------
    int OpenComConfig(int, const std::string&, long baud, int, int, int, int, int) override {
        ++openCount;
        openBaud = baud;
        portOpen = openResult >= 0;
        return openResult;
    }
    int CloseCom(int) override {
        portOpen = false;
        return 0;
    }
    int SetComTime(int, double) override { return 0; }
    int SetCTSMode(int, int) override { return 0; }
    int ComWrt(int, const uint8_t* data, int count) override {
        Frame f{now, std::vector<uint8_t>(data, data + count)};
        // Logged before the responder runs, so a responder that looks at writes finds the current
        // request at the back.
        writes.push_back(f);
        if (responder) {
            // The responder may overwrite this default of 20 ms. A request written at 1.0 is then
            // answered at 1.02; even a delay of 0 needs a clock step before ComRd sees the bytes.
            double delay = 0.02;
            std::vector<uint8_t> reply = responder(f, &delay);
            if (!reply.empty()) queueIncoming(now + delay, reply);
        }
        return count;
    }
    // Does not wait: it hands over what has arrived, up to count bytes, and returns 0 on an empty
    // queue.
    int ComRd(int, uint8_t* data, int count) override {
        int n = 0;
        while (n < count && !inq_.empty()) {
            data[n++] = inq_.front();
            inq_.pop_front();
        }
        return n;
    }
    int FlushInQ(int) override {
        // Drops only what has arrived. Bytes still pending come in later, like a late reply on a
        // real line.
        inq_.clear();
        return 0;
    }
    int FlushOutQ(int) override { return 0; }
    int GetInQLen(int) override { return static_cast<int>(inq_.size()); }
    int InstallComCallback(int, int mask, int notify, int, ComCallbackPtr cb, void* data) override {
        // A zero mask removes the callback; any other mask installs it for the receive event.
        cb_ = mask ? cb : nullptr;
        // A threshold of 0 would make the callback run on an empty queue, so anything below 1
        // becomes 1.
        notify_ = notify > 0 ? notify : 1;
        cbData_ = data;
        return 0;
    }
    std::string ComDeviceName(int port) override { return "/dev/fake" + std::to_string(port); }

    std::string GetProjectDir() override { return "/tmp"; }
    int LaunchExecutableEx(const std::string&, int, int*) override { return -1; }
    int TerminateExecutable(int) override { return 0; }

    // Follows the last open or close; ComWrt and ComRd do not consult it.
    bool portOpen = false;
    bool callbackInstalled() const { return cb_ != nullptr; }

private:
    void advanceTo(double t) {
        now = t;
        // The small margin absorbs rounding when many 0.001 steps are added up, so a byte due at
        // 0.02 is not held back a step by a sum that falls a hair short.
        while (!pending_.empty() && pending_.front().first <= now + 1e-12) {
            inq_.push_back(pending_.front().second);
            pending_.pop_front();
        }
    }
    std::deque<std::pair<double, uint8_t>> pending_;
    std::deque<uint8_t> inq_;
    ComCallbackPtr cb_ = nullptr;
    int notify_ = 36;
    void* cbData_ = nullptr;
};

// A 36-byte reply frame: sync, command, index, 15 words.
inline std::vector<uint8_t> ReplyFrame(uint16_t sync, uint16_t command, uint16_t index,
                                       const std::vector<uint16_t>& words) {
    std::vector<uint8_t> f(36, 0);
    auto put = [&](int at, uint16_t w) {
        f[at] = static_cast<uint8_t>(w >> 8);
        f[at + 1] = static_cast<uint8_t>(w & 0xFF);
    };
    put(0, sync);
    put(2, command);
    put(4, index);
    // Word 14 ends at byte 35, the last of the frame, so further words are dropped and missing
    // ones stay 0. In a measurement reply, whose words start at byte 4, the index argument takes
    // the place of word 0.
    for (size_t i = 0; i < words.size() && i < 15; ++i) put(6 + 2 * static_cast<int>(i), words[i]);
    return f;
}
