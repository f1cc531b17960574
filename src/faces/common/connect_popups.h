// Showing a connect pop-up: what it says beside its port field is brought up to date as
// it opens, so the operator never sees a listing taken while it was hidden.
#pragma once

namespace kvex {

// What brings the pop-ups' contents up to date; the station sets it.
void SetConnectPopupRefresh(void (*refresh)());
// Shows `panel` (pConn or pTConn), refreshed first if it was hidden.
int DisplayConnectPopup(int panel);
// Whether the operator may be looking at either connect pop-up.
bool ConnectPopupShown();

}  // namespace kvex
