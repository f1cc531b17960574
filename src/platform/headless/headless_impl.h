// What the headless provider's sources share: its panels and controls, and the limits
// of what it keeps. Not for outside this folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/control_model.h"
#include "platform/control_rules.h"
#include "platform/graph_model.h"
#include "platform/headless/headless.h"

namespace kvex {

namespace headless_detail {
constexpr size_t kMaxEventRecords = 200000;
constexpr size_t kMaxStripPoints = 100000;  // per trace; older points are dropped
constexpr int kErr = -1;
}  // namespace headless_detail

struct HeadlessProvider::Control {
    int id = 0;
    ControlModel m;
    std::string name;
    std::string callback;
    std::string toolTip;
    std::string image;
    // graphs and strip charts
    GraphModel graph;
    std::map<int, Trace> traces;
    std::vector<std::vector<double>> strip;
    // timers
    double nextTick = 0;
};

struct HeadlessProvider::Panel {
    int handle = 0;
    int number = 0;
    int parent = 0;
    std::string name, title;
    int top = 0, left = 0, width = 0, height = 0;
    bool visible = false;
    int zoom = VAL_NO_ZOOM;
    int backColor = 0;
    PanelCallbackSlot callback;
    std::map<int, Control> controls;
    int activeCtrl = 0;
};

}  // namespace kvex
