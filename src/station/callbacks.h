// Every callback the layout resource names, and the table that binds them by name.
//
// The resource refers to callbacks by their names; RegisterStationCallbacks() registers
// each function below under its own name before the panels are loaded.
#pragma once

#include <string>
#include <vector>

// ---- panel callbacks

int CC_PANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);
int CC_TSDPANEL(int panel, int event, void* callbackData, int eventData1, int eventData2);

// ---- control callbacks

int CC_BINSWmasterslave(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_BINSWmMode(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_BTNAcceptCom(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_BTNChangeBaudrate(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_BTNDiscardCom(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_BTNexittouch(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_BTNGet(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int CC_BTNReadCalibXF(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_BTNReadVirtOffsetFromEE(int panel, int control, int event, void* callbackData,
                               int eventData1, int eventData2);
int CC_BTNRun(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int CC_BTNSend(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_BTNStop(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_BTNTryConnect(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_BTNVideo(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
int CC_BTNWriteCalibXF(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_BTNWriteVirtOffsetToEE(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);
int CC_ButtonReset(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_ButtonTeach(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_CBTNStartRecord(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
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
int CC_DROPAnaMode(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_DROPedmodeA(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_DROPedmodeB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_DropEvalMode(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_DROPHardwareMode(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_DROPopMode(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_DROPpmodeA(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_DROPpmodeB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_DROPpolarity(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_DROPtrigMode(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_GRAPHVideoMaster(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_GRAPHVideoSlave(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_HelpText1(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_HelpText2(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_HelpText3(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_NDISPmmSetpoint(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NDISPmmTolMinus(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NDISPmmTolPlus(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_NEDITeachA(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_NEDITeachB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_NEDITRecSamples(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_NEDITRecTime(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_NUMComPort(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_NUMTeachA(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_NUMTeachB(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_NUMToleranceLO(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_NUMToleranceUP(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_PICBTN_TSDStopRecord(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
int CC_PICBTNinctimeDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_PICBTNinctimeUP(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_PICBTNmvalueDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_PICBTNmvalueUP(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_PICBTNrecfile(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_PICBTNSelectCalibFile(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int CC_PICBTNsetpDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_PICBTNsetpUP(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_PICBTNStopRecord(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_PICBTNtolminusDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int CC_PICBTNtolminusUP(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_PICBTNtolplusDOWN(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_PICBTNtolplusUP(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_RBTEeprom(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_RBTFile(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
int CC_RBToutfile(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_RBTRam(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int CC_RINGgtype(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_SLIDEVideoTHD_A(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_SLIDEVideoTHD_B(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_TBOXCalibration(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_TBTN_TSDStartRecord(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
int CC_TEXTmeasvalue(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TIMER1interrupt(int panel, int control, int event, void* callbackData, int eventData1,
                       int eventData2);
int CC_TOGGBTN_Calib(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Para0(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Para1(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Para2(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Recorder(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_TOGGBTNConnect(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_TOGGBTNtouchpanel(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_TOGGBTNZoom(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TSD_PICBTNrecfile(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CC_TTOGG_Connect(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TTOGG_Graph(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Keyboard(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_TTOGG_Num(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_TTOGG_Para0(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Para1(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Para2(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_TTOGG_Recorder(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);

// Registers every callback above under its name (RegisterCtrlCallback,
// RegisterPanelCallback). Safe to call more than once.
void RegisterStationCallbacks();

// The names RegisterStationCallbacks() registers, panel callbacks first.
const std::vector<std::string>& StationCallbackNames();
