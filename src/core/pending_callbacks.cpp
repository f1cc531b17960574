// Callbacks the resource names whose behaviour is not written yet. Each one accepts
// every event and does nothing, so the panels load and run; the folder that implements
// a callback removes its entry here in the same change.
#include "core/callbacks.h"

// ---- touch: navigation, digit editors and the timer recorder of the touch face
int CC_TTOGG_Num(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Graph(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Para0(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Para1(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Para2(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Recorder(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Connect(int, int, int, void*, int, int) { return 0; }
int CC_TTOGG_Keyboard(int, int, int, void*, int, int) { return 0; }
int CC_BTNexittouch(int, int, int, void*, int, int) { return 0; }
int CC_TEXTmeasvalue(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNmvalueUP(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNmvalueDOWN(int, int, int, void*, int, int) { return 0; }
int CC_BTNWriteVirtOffsetToEE(int, int, int, void*, int, int) { return 0; }
int CC_BTNReadVirtOffsetFromEE(int, int, int, void*, int, int) { return 0; }
int CC_DECO_100mm(int, int, int, void*, int, int) { return 0; }
int CC_DECO_10mm(int, int, int, void*, int, int) { return 0; }
int CC_DECO_1mm(int, int, int, void*, int, int) { return 0; }
int CC_DECO_100um(int, int, int, void*, int, int) { return 0; }
int CC_DECO_10um(int, int, int, void*, int, int) { return 0; }
int CC_DECO_1um(int, int, int, void*, int, int) { return 0; }
int CC_NDISPmmSetpoint(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNsetpUP(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNsetpDOWN(int, int, int, void*, int, int) { return 0; }
int CC_NDISPmmTolPlus(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNtolplusUP(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNtolplusDOWN(int, int, int, void*, int, int) { return 0; }
int CC_NDISPmmTolMinus(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNtolminusUP(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNtolminusDOWN(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNinctimeDOWN(int, int, int, void*, int, int) { return 0; }
int CC_PICBTNinctimeUP(int, int, int, void*, int, int) { return 0; }
int CC_RBToutfile(int, int, int, void*, int, int) { return 0; }
int CC_TSD_PICBTNrecfile(int, int, int, void*, int, int) { return 0; }
int CC_TBTN_TSDStartRecord(int, int, int, void*, int, int) { return 0; }
int CC_PICBTN_TSDStopRecord(int, int, int, void*, int, int) { return 0; }
int CC_TIMER1interrupt(int, int, int, void*, int, int) { return 0; }

// Touch operations other layers call: the digit editors' open/close (SEND press) and the
// touch loops and idle state (RUN, VIDEO and STOP handlers).
void DimmTSD_MVALDigits(int) {}
void DimmTSD_SETPTDigits(int) {}
void DimmTSD_TOLPLUSDigits(int) {}
void DimmTSD_TOLMINUSDigits(int) {}
void PushTSD_RUN() {}
void PushTSD_VIDEO() {}
void RestoreTouchIdleState() {}
