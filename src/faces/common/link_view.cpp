// The Link view: the line's health figures in a pop-up of the desktop face and in one
// line on the touch face's status strip, refreshed twice a second by the view's timer.
#include "faces/common/link_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "link/link_counters.h"
#include "link/link_figures.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

// The sparkline shows the newest round trips only: more would be a grey band.
constexpr size_t kSparkPoints = 120;
constexpr int kSparkColour = 0x0050C0;

int LightColour(LinkLight light) {
    switch (light) {
        case LinkLight::Green:
            return 0x00A000;
        case LinkLight::Amber:
            return 0xFFB000;
        case LinkLight::Red:
            return 0xFF0000;
    }
    // A value outside the three named lights falls through the switch and is drawn green.
    return 0x00A000;
}

// Set by the open button and cleared by the close button; RefreshLinkViews fills the pop-up only
// while it is true.
bool dialogShown = false;

void SetLight(int panel, int led, LinkLight light) {
    // Both colours are set alike, so the lamp shows the light's colour whether it is switched on
    // or off.
    SetCtrlAttribute(panel, led, ATTR_ON_COLOR, LightColour(light));
    SetCtrlAttribute(panel, led, ATTR_OFF_COLOR, LightColour(light));
}

void DrawSparkline(const std::vector<double>& latency) {
    DeleteGraphPlot(pLink, LINK_GRAPHLATENCY, -1);
    const size_t n = std::min(latency.size(), kSparkPoints);
    if (n == 0) return;
    // Takes the last n entries and numbers them from 0: of 300 round trips, entries 180 to 299 are
    // drawn at x = 0 to 119.
    std::vector<double> x(n), y(latency.end() - static_cast<long>(n), latency.end());
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
    const double top = *std::max_element(y.begin(), y.end());
    // At least two points are assumed for the axis, so a single round trip gives 0 to 1 and not an
    // empty range.
    SetAxisScalingMode(pLink, LINK_GRAPHLATENCY, VAL_XAXIS, VAL_MANUAL, 0,
                       static_cast<double>(std::max<size_t>(n, 2) - 1));
    // A fifth of headroom above the highest point, 50 giving a top of 60; the floor of 1.0 keeps
    // the range open when all values are 0.
    SetAxisScalingMode(pLink, LINK_GRAPHLATENCY, VAL_LEFT_YAXIS, VAL_MANUAL, 0,
                       std::max(1.0, top * 1.2));
    PlotXY(pLink, LINK_GRAPHLATENCY, x.data(), y.data(), static_cast<int>(n), VAL_THIN_LINE,
           VAL_NO_POINT, VAL_SOLID, kSparkColour);
}

void ShowDialog(const LinkCounters& c) {
    SetLight(pLink, LINK_LEDLIGHT, c.light);
    SetCtrlVal(pLink, LINK_TEXTLIGHT, std::string(LinkLightText(c.light)));
    std::string text;
    for (const std::string& line : LinkViewLines(c)) text += (text.empty() ? "" : "\n") + line;
    ResetTextBox(pLink, LINK_TBOXFIGURES, text);
    DrawSparkline(c.recentLatency);
}

void ShowTouchLine(const LinkCounters& c) {
    SetLight(pTSD, TSD_LEDLINK, c.light);
    SetCtrlVal(pTSD, TSD_TEXTLINK, TouchLinkLine(c));
}

}  // namespace

void RefreshLinkViews() {
    // Figures nobody sees are not worth their sorting.
    if (!dialogShown && tsd_flag != 1) return;
    // One reading serves both views, so they cannot disagree within a refresh.
    const LinkCounters c = ReadLinkCounters();
    if (dialogShown && pLink > 0) ShowDialog(c);
    if (tsd_flag == 1 && pTSD > 0) ShowTouchLine(c);
}

int CC_BTNLink(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT || pLink <= 0) return 0;
    // Must be set before the refresh below, which would otherwise skip the pop-up and open it with
    // old figures.
    dialogShown = true;
    DisplayPanel(pLink);
    RefreshLinkViews();
    return 0;
}

int CC_BTNLinkClose(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    dialogShown = false;
    HidePanel(pLink);
    return 0;
}

int CC_BTNLinkReset(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    ResetLinkCounters();
    // Shows the figures after the reset at once, without waiting for the next timer tick.
    RefreshLinkViews();
    return 0;
}

}  // namespace kvex
