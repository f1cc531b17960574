// Digit editors of the numeric page and the recorder increment buttons.
#pragma once

namespace kvex {

// 1 closes an editor, anything else opens it.
void DimmTSD_MVALDigits(int state);
// Closing the setpoint or a tolerance editor hides its decade fields but leaves the up and down
// buttons visible and dimmed. Unlike DimmTSD_MVALDigits, these three change no mode flag.
void DimmTSD_SETPTDigits(int state);
void DimmTSD_TOLPLUSDigits(int state);
void DimmTSD_TOLMINUSDigits(int state);

// Callbacks of the layout resource, bound by name.
int CC_BTNReadVirtOffsetFromEE(int panel, int control, int event, void* callbackData,
                               int eventData1, int eventData2);
// Relies on the reference that CC_TEXTmeasvalue captures when it opens the editor. Both offset
// callbacks need the press and the commit, because the press selects the memory that the commit
// uses.
int CC_BTNWriteVirtOffsetToEE(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);
// The decade callbacks act on the press and change nothing but the step size, which the four
// editors share.
int CC_DECO_100mm(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_DECO_100um(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_DECO_10mm(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_DECO_10um(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_DECO_1mm(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int CC_DECO_1um(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
// The setpoint and tolerance callbacks open their editor and never close it; a second press just
// sets the step back to 0.001 mm.
int CC_NDISPmmSetpoint(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NDISPmmTolMinus(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NDISPmmTolPlus(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
// The increment buttons change the interval field on commit. A recording already under way keeps
// its interval, since the field is read when the start toggle is pressed.
int CC_PICBTNinctimeDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_PICBTNinctimeUP(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
// An up or down button needs both events: the press stops a running loop and the commit makes one
// step.
int CC_PICBTNmvalueDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_PICBTNmvalueUP(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_PICBTNsetpDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_PICBTNsetpUP(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_PICBTNtolminusDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int CC_PICBTNtolminusUP(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_PICBTNtolplusDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_PICBTNtolplusUP(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
// Works as a toggle on the press: vioff_flag 0 opens the editor, any other value closes it and
// drops the reference.
int CC_TEXTmeasvalue(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);

}  // namespace kvex
