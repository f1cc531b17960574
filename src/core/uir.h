// Panel resource numbers and control identifiers of the layout resource
// "K-VEX-ZR-MS-ScopeV314-TSD.uir".
//
// A control constant is <PANEL>_<NAME>: the panel prefix (PA, PARA0, ..., TCONN) and
// the control's callback name without "CC_" in upper case, or a descriptive name for a
// control without a callback. Identifiers are unique within a panel and start at 2.
// The resource carries the same names in its "constName" fields; a unit test keeps the
// two in agreement, so change both together.
#pragma once

namespace kvex {

// ---- panels (resource numbers) ----------------------------------------------------
constexpr int PNL_CALIB = 1;
constexpr int PNL_CONN = 2;
constexpr int PNL_PA = 3;
constexpr int PNL_PARA0 = 4;
constexpr int PNL_PARA1 = 5;
constexpr int PNL_PARA2 = 6;
constexpr int PNL_REC = 7;
constexpr int PNL_TCONN = 8;
constexpr int PNL_TGRAPH = 9;
constexpr int PNL_TMVAL = 10;
constexpr int PNL_TNUM = 11;
constexpr int PNL_TPARA0 = 12;
constexpr int PNL_TPARA1 = 13;
constexpr int PNL_TPARA2 = 14;
constexpr int PNL_TREC = 15;
constexpr int PNL_TSD = 16;
constexpr int PNL_TVIDEO = 17;
constexpr int PNL_LINK = 18;

// The constant prefix of a panel's controls ("PA" for PNL_PA), "" for an unknown number.
constexpr const char* kPanelPrefix(int panelNumber) {
    switch (panelNumber) {
        case PNL_CALIB:
            return "CALIB";
        case PNL_CONN:
            return "CONN";
        case PNL_PA:
            return "PA";
        case PNL_PARA0:
            return "PARA0";
        case PNL_PARA1:
            return "PARA1";
        case PNL_PARA2:
            return "PARA2";
        case PNL_REC:
            return "REC";
        case PNL_TCONN:
            return "TCONN";
        case PNL_TGRAPH:
            return "TGRAPH";
        case PNL_TMVAL:
            return "TMVAL";
        case PNL_TNUM:
            return "TNUM";
        case PNL_TPARA0:
            return "TPARA0";
        case PNL_TPARA1:
            return "TPARA1";
        case PNL_TPARA2:
            return "TPARA2";
        case PNL_TREC:
            return "TREC";
        case PNL_TSD:
            return "TSD";
        case PNL_TVIDEO:
            return "TVIDEO";
        case PNL_LINK:
            return "LINK";
        default:
            return "";
    }
}

// ---- pPA: main desktop panel --------------------------------------------------------
constexpr int PA_BTNRUN = 2;
constexpr int PA_BTNSTOP = 3;
constexpr int PA_BTNVIDEO = 4;
constexpr int PA_BTNSEND = 5;
constexpr int PA_BTNGET = 6;
constexpr int PA_BUTTONTEACH = 7;
constexpr int PA_BUTTONRESET = 8;
constexpr int PA_RBTRAM = 9;
constexpr int PA_RBTEEPROM = 10;
constexpr int PA_RBTFILE = 11;
constexpr int PA_NUMTOLERANCEUP = 12;  // mm
constexpr int PA_NUMTOLERANCELO = 13;  // mm
constexpr int PA_NUMVALUE = 14;        // main value (umValue, umMax or umMin), mm
constexpr int PA_NUMVALA = 15;         // master value umValA, mm
constexpr int PA_NUMVALB = 16;         // slave value umValB, mm
constexpr int PA_NUMMAX = 17;
constexpr int PA_NUMMIN = 18;
constexpr int PA_NUMAVAL = 19;    // master edge Aval, virtual pixels
constexpr int PA_NUMBVAL = 20;    // slave edge Bval, virtual pixels
constexpr int PA_NUMMVALUE = 21;  // evaluated value Mvalue, virtual pixels
constexpr int PA_TEXTEVALMODE = 22;
constexpr int PA_TEXTPMODEA = 23;
constexpr int PA_TEXTPMODEB = 24;
constexpr int PA_TEXTTRIGMODE = 25;
constexpr int PA_TEXTPOLARITY = 26;
constexpr int PA_GRAPH_A = 27;     // master bar graph, cursor 1 edge, cursor 2 setpoint
constexpr int PA_GRAPH_B = 28;     // slave bar graph
constexpr int PA_STRIPCHART = 29;  // trend graph, 7 traces
constexpr int PA_RINGGTYPE = 30;
constexpr int PA_TOGGBTNZOOM = 31;
constexpr int PA_GRAPHVIDEOMASTER = 32;
constexpr int PA_GRAPHVIDEOSLAVE = 33;
constexpr int PA_HELPTEXT1 = 34;  // button help box
constexpr int PA_HELPTEXT2 = 35;  // video-graph help box
constexpr int PA_TOGGBTNCONNECT = 36;
constexpr int PA_TOGGBTN_PARA0 = 37;
constexpr int PA_TOGGBTN_PARA1 = 38;
constexpr int PA_TOGGBTN_PARA2 = 39;
constexpr int PA_TOGGBTN_CALIB = 40;
constexpr int PA_TOGGBTN_RECORDER = 41;
constexpr int PA_TOGGBTNTOUCHPANEL = 42;  // 0 desktop face, 1 touch face
constexpr int PA_STATUS = 43;             // status line (szStatus on the desktop face)
constexpr int PA_NUMPORT = 44;            // port indicator
constexpr int PA_LOGOFRAME = 45;          // logo background decoration
constexpr int PA_LOGO = 46;               // logo picture
constexpr int PA_BTNLINK = 47;            // opens the Link view
constexpr int PA_TEXTSTATS1 = 61;         // statistics strip, first line
constexpr int PA_TEXTSTATS2 = 62;         // statistics strip, second line
constexpr int PA_BTNSTATRESET = 63;
constexpr int PA_TOGGBTNFREEZE = 70;   // holds the trend for a closer look
constexpr int PA_BTNSAVEPICTURE = 71;  // the trend (or the window) as PNG
constexpr int PA_BTNSAVEDATA = 72;     // the trend's samples as CSV
constexpr int PA_BTNREPORT = 78;       // the measurement report as PDF
constexpr int PA_TEXTWINDOW = 80;      // the window in force: reference, thresholds, sources

// ---- pPara0: general parameter set --------------------------------------------------
constexpr int PARA0_DROPEVALMODE = 2;
constexpr int PARA0_DROPOPMODE = 3;
constexpr int PARA0_DROPTRIGMODE = 4;
constexpr int PARA0_DROPANAMODE = 5;
constexpr int PARA0_DROPHARDWAREMODE = 6;
constexpr int PARA0_RINGAVERAGE = 7;
constexpr int PARA0_DROPPOLARITY = 8;
constexpr int PARA0_RINGANAZOOM = 9;  // Analog-Out-Zoom
constexpr int PARA0_BTNCOMPARE = 61;  // RAM and EEPROM side by side, nothing sent

// ---- pPara1: master parameter set ---------------------------------------------------
constexpr int PARA1_NUMPOWER = 2;
constexpr int PARA1_DROPPMODEA = 3;
constexpr int PARA1_SLIDEVIDEOTHD_A = 4;
constexpr int PARA1_NUMTEACHA = 5;  // teach position, virtual pixels
constexpr int PARA1_NUMEVALBEGIN = 6;
constexpr int PARA1_NUMEVALEND = 7;
constexpr int PARA1_DROPEDMODEA = 8;
constexpr int PARA1_RINGCCDMODE = 9;
constexpr int PARA1_NEDITEACHA = 10;  // teach value, mm

// ---- pPara2: slave parameter set ----------------------------------------------------
constexpr int PARA2_NUMPOWER = 2;
constexpr int PARA2_DROPPMODEB = 3;
constexpr int PARA2_SLIDEVIDEOTHD_B = 4;
constexpr int PARA2_NUMTEACHB = 5;  // teach position, virtual pixels
constexpr int PARA2_NUMEVALBEGIN = 6;
constexpr int PARA2_NUMEVALEND = 7;
constexpr int PARA2_DROPEDMODEB = 8;
constexpr int PARA2_RINGCCDMODE = 9;
constexpr int PARA2_NEDITEACHB = 10;  // teach value, mm

// ---- pCalib: calibration panel ------------------------------------------------------
constexpr int CALIB_TBOXINFO = 2;          // sensor information, 4 lines, normal mode only
constexpr int CALIB_TBOXCALIBRATION = 3;   // calibration file name; right double-click: expert mode
constexpr int CALIB_BINSWMASTERSLAVE = 4;  // 1 master, 0 slave
constexpr int CALIB_HWINFO_A = 5;
constexpr int CALIB_CALWORD1_A = 6;
constexpr int CALIB_CALWORD2_A = 7;
constexpr int CALIB_LINLENGTH_A = 8;
constexpr int CALIB_RANGE_A = 9;    // um
constexpr int CALIB_OFFSET_A = 10;  // um
constexpr int CALIB_HWINFO_B = 11;
constexpr int CALIB_CALWORD1_B = 12;
constexpr int CALIB_CALWORD2_B = 13;
constexpr int CALIB_LINLENGTH_B = 14;
constexpr int CALIB_RANGE_B = 15;                // um
constexpr int CALIB_OFFSET_B = 16;               // um
constexpr int CALIB_CHKWRITEWORDS = 17;          // expert: write the calibration words
constexpr int CALIB_CHKWRITETABLE = 18;          // expert: erase and write the linearisation table
constexpr int CALIB_BTNWRITECALIBXF = 19;        // hidden in normal mode
constexpr int CALIB_BTNREADCALIBXF = 20;         // dimmed in normal mode
constexpr int CALIB_PICBTNSELECTCALIBFILE = 21;  // hidden in normal mode
constexpr int CALIB_NUMSETPOINT = 22;            // mm
constexpr int CALIB_BINSWMMODE = 23;             // Measurement-Mode: 1 relative, 0 absolute

// ---- pRec: desktop data recorder ----------------------------------------------------
constexpr int REC_TBOXFILENAME = 2;
constexpr int REC_PICBTNRECFILE = 3;
constexpr int REC_NEDITRECTIME = 4;     // storage interval, s
constexpr int REC_NEDITRECSAMPLES = 5;  // number of samples
constexpr int REC_RINGRS232MODE = 6;    // master RS-232-Mode
constexpr int REC_NUMDAYS = 7;
constexpr int REC_NUMHOURS = 8;
constexpr int REC_NUMMINUTES = 9;
constexpr int REC_NUMSECONDS = 10;
constexpr int REC_STRDATE = 11;    // start date
constexpr int REC_STRTIME = 12;    // start time
constexpr int REC_NUMSAMPLE = 13;  // samples written
constexpr int REC_TBOXSTATUS = 14;
constexpr int REC_CBTNSTARTRECORD = 15;
constexpr int REC_PICBTNSTOPRECORD = 16;

// ---- pConn: desktop connect pop-up --------------------------------------------------
constexpr int CONN_NUMCOMPORT = 2;
constexpr int CONN_RINGBAUDRATE = 3;  // index 0..4 = 9600..115200
constexpr int CONN_STATUS = 4;
constexpr int CONN_HELPTEXT3 = 5;
constexpr int CONN_BTNTRYCONNECT = 6;
constexpr int CONN_BTNACCEPTCOM = 7;
constexpr int CONN_BTNDISCARDCOM = 8;
constexpr int CONN_BTNCHANGEBAUDRATE = 9;
constexpr int CONN_TEXTDEVICE = 10;  // the device the port number reaches
constexpr int CONN_BTNPORTS = 11;
constexpr int CONN_CHKRECONNECT = 12;  // automatic reconnect of a running loop
constexpr int CONN_TEXTHINT = 80;      // what to check when the sensor pair was not reached

// ---- pTSD: touch panel --------------------------------------------------------------
constexpr int TSD_BTNRUN = 2;
constexpr int TSD_BTNSTOP = 3;
constexpr int TSD_BTNVIDEO = 4;
constexpr int TSD_BTNSEND = 5;
constexpr int TSD_BTNGET = 6;
constexpr int TSD_BUTTONTEACH = 7;
constexpr int TSD_BUTTONRESET = 8;
constexpr int TSD_RBTRAM = 9;
constexpr int TSD_RBTEEPROM = 10;
constexpr int TSD_IDLE = 11;     // idle mark, visible while no loop runs
constexpr int TSD_GRAPH_A = 12;  // MASTER bar graph
constexpr int TSD_GRAPH_B = 13;  // SLAVE bar graph
constexpr int TSD_STATUS = 14;   // status line (szStatus on the touch face)
constexpr int TSD_LEDREC = 15;   // recorder indicator
constexpr int TSD_TTOGG_NUM = 16;
constexpr int TSD_TTOGG_GRAPH = 17;
constexpr int TSD_TTOGG_PARA0 = 18;
constexpr int TSD_TTOGG_PARA1 = 19;
constexpr int TSD_TTOGG_PARA2 = 20;
constexpr int TSD_TTOGG_RECORDER = 21;
constexpr int TSD_TTOGG_CONNECT = 22;
constexpr int TSD_TTOGG_KEYBOARD = 23;
constexpr int TSD_BTNEXITTOUCH = 24;
constexpr int TSD_NUMPORT = 25;     // port indicator
constexpr int TSD_LEDLINK = 26;     // the line's light
constexpr int TSD_TEXTLINK = 27;    // the line's figures in one line
constexpr int TSD_TEXTWINDOW = 80;  // the window in force, as on the desktop face
constexpr int TSD_BTNCOMPARE = 61;  // RAM and EEPROM side by side, nothing sent

// ---- pTNum: touch numeric page ------------------------------------------------------
constexpr int TNUM_TEXTMEASVALUE = 2;  // large measured value, mm
constexpr int TNUM_NDISPMMSETPOINT = 3;
constexpr int TNUM_NDISPMMTOLPLUS = 4;
constexpr int TNUM_NDISPMMTOLMINUS = 5;
constexpr int TNUM_NUMMAX = 6;
constexpr int TNUM_NUMMIN = 7;
constexpr int TNUM_LEDBELOW = 8;  // below the tolerance window
constexpr int TNUM_LEDINSIDE = 9;
constexpr int TNUM_LEDABOVE = 10;
constexpr int TNUM_TEXTEVALMODE = 11;
constexpr int TNUM_TEXTPMODEA = 12;
constexpr int TNUM_TEXTPMODEB = 13;
constexpr int TNUM_TEXTTRIGMODE = 14;
constexpr int TNUM_TEXTPOLARITY = 15;
constexpr int TNUM_PICBTNMVALUEUP = 16;
constexpr int TNUM_PICBTNMVALUEDOWN = 17;
constexpr int TNUM_PICBTNSETPUP = 18;
constexpr int TNUM_PICBTNSETPDOWN = 19;
constexpr int TNUM_PICBTNTOLPLUSUP = 20;
constexpr int TNUM_PICBTNTOLPLUSDOWN = 21;
constexpr int TNUM_PICBTNTOLMINUSUP = 22;
constexpr int TNUM_PICBTNTOLMINUSDOWN = 23;
// Decade fields of the four digit editors; each lies over its digit of the value.
constexpr int TNUM_MVALUE_DECO_100MM = 24;
constexpr int TNUM_MVALUE_DECO_10MM = 25;
constexpr int TNUM_MVALUE_DECO_1MM = 26;
constexpr int TNUM_MVALUE_DECO_100UM = 27;
constexpr int TNUM_MVALUE_DECO_10UM = 28;
constexpr int TNUM_MVALUE_DECO_1UM = 29;
constexpr int TNUM_SETP_DECO_100MM = 30;
constexpr int TNUM_SETP_DECO_10MM = 31;
constexpr int TNUM_SETP_DECO_1MM = 32;
constexpr int TNUM_SETP_DECO_100UM = 33;
constexpr int TNUM_SETP_DECO_10UM = 34;
constexpr int TNUM_SETP_DECO_1UM = 35;
constexpr int TNUM_TOLPLUS_DECO_100MM = 36;
constexpr int TNUM_TOLPLUS_DECO_10MM = 37;
constexpr int TNUM_TOLPLUS_DECO_1MM = 38;
constexpr int TNUM_TOLPLUS_DECO_100UM = 39;
constexpr int TNUM_TOLPLUS_DECO_10UM = 40;
constexpr int TNUM_TOLPLUS_DECO_1UM = 41;
constexpr int TNUM_TOLMINUS_DECO_100MM = 42;
constexpr int TNUM_TOLMINUS_DECO_10MM = 43;
constexpr int TNUM_TOLMINUS_DECO_1MM = 44;
constexpr int TNUM_TOLMINUS_DECO_100UM = 45;
constexpr int TNUM_TOLMINUS_DECO_10UM = 46;
constexpr int TNUM_TOLMINUS_DECO_1UM = 47;
constexpr int TNUM_BTNWRITEVIRTOFFSETTOEE = 48;   // measured-value editor: write offset
constexpr int TNUM_BTNREADVIRTOFFSETFROMEE = 49;  // measured-value editor: read offset

// The decade fields by editor (measured value, setpoint, plus, minus tolerance) and
// decade (100 mm, 10 mm, 1 mm, 100 um, 10 um, 1 um).
constexpr int kTNumDecadeFields[4][6] = {
    {TNUM_MVALUE_DECO_100MM, TNUM_MVALUE_DECO_10MM, TNUM_MVALUE_DECO_1MM, TNUM_MVALUE_DECO_100UM,
     TNUM_MVALUE_DECO_10UM, TNUM_MVALUE_DECO_1UM},
    {TNUM_SETP_DECO_100MM, TNUM_SETP_DECO_10MM, TNUM_SETP_DECO_1MM, TNUM_SETP_DECO_100UM,
     TNUM_SETP_DECO_10UM, TNUM_SETP_DECO_1UM},
    {TNUM_TOLPLUS_DECO_100MM, TNUM_TOLPLUS_DECO_10MM, TNUM_TOLPLUS_DECO_1MM,
     TNUM_TOLPLUS_DECO_100UM, TNUM_TOLPLUS_DECO_10UM, TNUM_TOLPLUS_DECO_1UM},
    {TNUM_TOLMINUS_DECO_100MM, TNUM_TOLMINUS_DECO_10MM, TNUM_TOLMINUS_DECO_1MM,
     TNUM_TOLMINUS_DECO_100UM, TNUM_TOLMINUS_DECO_10UM, TNUM_TOLMINUS_DECO_1UM},
};

// ---- pTMval: touch measured-value strip ---------------------------------------------
constexpr int TMVAL_NUMVALUE = 2;   // chosen value, mm
constexpr int TMVAL_NUMVALA = 3;    // MASTER, mm
constexpr int TMVAL_NUMVALB = 4;    // SLAVE, mm
constexpr int TMVAL_NUMMVALUE = 5;  // evaluated value, virtual pixels
constexpr int TMVAL_NUMAVAL = 6;
constexpr int TMVAL_NUMBVAL = 7;

// ---- pTGraph: touch trend page ------------------------------------------------------
constexpr int TGRAPH_STRIPCHART = 2;
constexpr int TGRAPH_RINGGTYPE = 3;
constexpr int TGRAPH_TOGGBTNZOOM = 4;
constexpr int TGRAPH_NUMSETPOINT = 5;
constexpr int TGRAPH_NUMTOLPLUS = 6;
constexpr int TGRAPH_NUMTOLMINUS = 7;
constexpr int TGRAPH_NUMMAX = 8;
constexpr int TGRAPH_NUMMIN = 9;
constexpr int TGRAPH_LEDBELOW = 10;
constexpr int TGRAPH_LEDINSIDE = 11;
constexpr int TGRAPH_LEDABOVE = 12;
constexpr int TGRAPH_TEXTEVALMODE = 13;
constexpr int TGRAPH_TEXTPMODEA = 14;
constexpr int TGRAPH_TEXTPMODEB = 15;
constexpr int TGRAPH_TEXTTRIGMODE = 16;
constexpr int TGRAPH_TEXTPOLARITY = 17;
constexpr int TGRAPH_TEXTSTATS1 = 61;  // statistics strip, first line
constexpr int TGRAPH_TEXTSTATS2 = 62;
constexpr int TGRAPH_BTNSTATRESET = 63;
constexpr int TGRAPH_TOGGBTNFREEZE = 70;
constexpr int TGRAPH_BTNSAVEPICTURE = 71;
constexpr int TGRAPH_BTNSAVEDATA = 72;
constexpr int TGRAPH_BTNREPORT = 78;

// ---- pTRec: touch timer recorder ----------------------------------------------------
constexpr int TREC_TBOXSTATUS = 2;  // 5 lines
constexpr int TREC_TBTN_TSDSTARTRECORD = 3;
constexpr int TREC_PICBTN_TSDSTOPRECORD = 4;
constexpr int TREC_RBTOUTFILE = 5;
constexpr int TREC_TSD_PICBTNRECFILE = 6;
constexpr int TREC_TBOXFILENAME = 7;
constexpr int TREC_NUMINCTIME = 8;     // increment, s (1..60)
constexpr int TREC_NUMINCTIMEADD = 9;  // further seconds added to the increment
constexpr int TREC_PICBTNINCTIMEUP = 10;
constexpr int TREC_PICBTNINCTIMEDOWN = 11;
constexpr int TREC_TIMER1INTERRUPT = 12;
constexpr int TREC_LEDREC = 13;       // recorder indicator
constexpr int TREC_TEXTNEWTIME = 14;  // time of the newest sample on the chart
constexpr int TREC_TEXTOLDTIME = 15;  // time of the oldest sample on the chart
constexpr int TREC_NUMVALUE = 16;     // chosen value, mm
constexpr int TREC_STRIPCHART = 17;   // 4 traces
constexpr int TREC_TOGGZOOM = 18;

// ---- pTVideo: touch video page ------------------------------------------------------
constexpr int TVIDEO_GRAPHVIDEOMASTER = 2;
constexpr int TVIDEO_GRAPHVIDEOSLAVE = 3;

// ---- pTPara0: touch general parameter page ------------------------------------------
constexpr int TPARA0_DROPEVALMODE = 2;
constexpr int TPARA0_DROPOPMODE = 3;
constexpr int TPARA0_DROPTRIGMODE = 4;
constexpr int TPARA0_DROPANAMODE = 5;
constexpr int TPARA0_DROPHARDWAREMODE = 6;
constexpr int TPARA0_RINGAVERAGE = 7;
constexpr int TPARA0_DROPPOLARITY = 8;
constexpr int TPARA0_RINGANAZOOM = 9;
constexpr int TPARA0_BINSWMMODE = 10;
constexpr int TPARA0_NUMSETPOINT = 11;  // mm
constexpr int TPARA0_NUMTOLERANCEUP = 12;
constexpr int TPARA0_NUMTOLERANCELO = 13;

// ---- pTPara1: touch master parameter page -------------------------------------------
constexpr int TPARA1_NUMPOWER = 2;
constexpr int TPARA1_DROPPMODEA = 3;
constexpr int TPARA1_SLIDEVIDEOTHD_A = 4;
constexpr int TPARA1_NUMTEACHA = 5;
constexpr int TPARA1_NUMEVALBEGIN = 6;
constexpr int TPARA1_NUMEVALEND = 7;
constexpr int TPARA1_DROPEDMODEA = 8;
constexpr int TPARA1_RINGCCDMODE = 9;
constexpr int TPARA1_NEDITEACHA = 10;  // teach value, mm; no callback on this face

// ---- pTPara2: touch slave parameter page --------------------------------------------
constexpr int TPARA2_NUMPOWER = 2;
constexpr int TPARA2_DROPPMODEB = 3;
constexpr int TPARA2_SLIDEVIDEOTHD_B = 4;
constexpr int TPARA2_NUMTEACHB = 5;
constexpr int TPARA2_NUMEVALBEGIN = 6;
constexpr int TPARA2_NUMEVALEND = 7;
constexpr int TPARA2_DROPEDMODEB = 8;
constexpr int TPARA2_RINGCCDMODE = 9;
constexpr int TPARA2_NEDITEACHB = 10;  // teach value, mm; no callback on this face

// ---- pTConn: touch connect overlay --------------------------------------------------
constexpr int TCONN_NUMCOMPORT = 2;
constexpr int TCONN_RINGBAUDRATE = 3;
constexpr int TCONN_STATUS = 4;
constexpr int TCONN_HELPTEXT = 5;  // stays hidden: help notes belong to the desktop face
constexpr int TCONN_BTNTRYCONNECT = 6;
constexpr int TCONN_BTNACCEPTCOM = 7;
constexpr int TCONN_BTNDISCARDCOM = 8;
constexpr int TCONN_BTNCHANGEBAUDRATE = 9;
constexpr int TCONN_TEXTDEVICE = 10;
constexpr int TCONN_BTNPORTS = 11;
constexpr int TCONN_CHKRECONNECT = 12;
constexpr int TCONN_TEXTHINT = 80;

// ---- pLink: the Link view (line health), a pop-up of the desktop face ----------------
constexpr int LINK_LEDLIGHT = 2;
constexpr int LINK_TEXTLIGHT = 3;
constexpr int LINK_TBOXFIGURES = 4;
constexpr int LINK_GRAPHLATENCY = 5;  // the last minute's round trips, ms
constexpr int LINK_BTNRESET = 6;
constexpr int LINK_BTNCLOSE = 7;
constexpr int LINK_TIMERREFRESH = 8;  // twice a second: the view and the touch line

}  // namespace kvex
