/*
 * Runs the registered refresh callback just before a hidden connect pop-up is displayed; with the
 * panel already shown, or no callback set, it goes straight to DisplayPanel.
 */
#include "faces/common/connect_popups.h"

#include "core/records.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

void (*g_refresh)() = nullptr;

bool Shown(int panel) {
    int visible = 0;
    return GetPanelAttribute(panel, ATTR_PANEL_VISIBLE, &visible) >= 0 && visible != 0;
}

}  // namespace

void SetConnectPopupRefresh(void (*refresh)()) { g_refresh = refresh; }

int DisplayConnectPopup(int panel) {
    if (g_refresh && !Shown(panel)) g_refresh();
    return DisplayPanel(panel);
}

bool ConnectPopupShown() { return Shown(pConn) || Shown(pTConn); }

}  // namespace kvex
