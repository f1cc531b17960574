// Calibration sets, virtual offset and linearisation table in the sensors' flash.
#include "link/flash_transfer.h"

#include <cstdio>
#include <cstring>

#include "core/records.h"
#include "core/uir.h"
#include "link/com232.h"
#include "link/frame.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t kEmptyPageAbove = 65000;

CalibSet* CalibOf(int set, int masterNumber, int slaveNumber) {
    if (set == masterNumber) return &calibdata.master;
    if (set == slaveNumber) return &calibdata.slave;
    return nullptr;
}

void PutHigh32(int word, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    pp[word] = static_cast<uint16_t>(v >> 16);
    pp[word + 1] = static_cast<uint16_t>(v & 0xFFFF);
}

int32_t GetHigh32(int word) {
    return static_cast<int32_t>((static_cast<uint32_t>(pp[word]) << 16) | pp[word + 1]);
}

std::string Hex(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", value);
    return buf;
}

void PutWord(uint8_t* p, uint16_t w) {
    p[0] = static_cast<uint8_t>(w >> 8);
    p[1] = static_cast<uint8_t>(w & 0xFF);
}

void ShowTouchStatus(const char* text) {
    SetStatus(text);
    ShowStatusTouch();
}

}  // namespace

void CopyCalibToPP(int set) {
    std::memset(pp, 0, sizeof pp);
    const CalibSet* c = CalibOf(set, 1, 0);
    if (!c) return;
    pp[0] = c->hwInfo;
    pp[1] = c->calWord1;
    pp[2] = c->calWord2;
    pp[3] = c->linLength;
    for (int i = 0; i < 7; ++i) pp[4 + i] = c->reserved[i];
    PutHigh32(11, c->range);
    PutHigh32(13, c->offset);
}

void CopyPPtoCalib(int set) {
    CalibSet* c = CalibOf(set, 1, 2);
    if (!c) return;
    c->hwInfo = pp[0];
    c->calWord1 = pp[1];
    c->calWord2 = pp[2];
    c->linLength = pp[3];
    for (int i = 0; i < 7; ++i) c->reserved[i] = pp[4 + i];
    c->range = GetHigh32(11);
    c->offset = GetHigh32(13);
}

std::string XFPageText(const char* action, int master, uint16_t address) {
    int page = (address - kXFPage0) / 0x100;
    char buf[64];
    // The slave texts carry a second blank so that both columns line up.
    std::snprintf(buf, sizeof buf, "XF-%s-%s%s OK: PAGE%d ... 0x", master ? "master" : "slave",
                  action, master ? "" : " ", page);
    return buf;
}

void BuildEraseFrame(uint8_t* buf, uint16_t command, uint16_t pageAddress) {
    std::memset(buf, 0, kFrameLen);
    PutWord(buf, 0x0055);
    PutWord(buf + 2, command);
    PutWord(buf + 4, pageAddress);
}

void BuildWriteWordFrame(uint8_t* buf, uint16_t command, uint16_t address, int count,
                         const uint16_t* words) {
    std::memset(buf, 0, kFrameLen);
    PutWord(buf, 0x0055);
    PutWord(buf + 2, command);
    PutWord(buf + 4, address);
    if (count < 0) count = 0;
    if (count > 14) count = 14;  // what fits behind the count word
    PutWord(buf + 6, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) PutWord(buf + 8 + 2 * i, words[i]);
}

int WriteXFCALIB(int master) {
    calibdata.sync = 0x0055;
    calibdata.command = 23;
    calibdata.index = master ? kXFCalibMaster : kXFCalibSlave;
    CopyCalibToPP(master ? 1 : 0);
    FlushInQ(rs232port);
    FlushOutQ(rs232port);
    FillTxBuf(calibdata.command, calibdata.index, pp);
    ComWrt(rs232port, szWriteBuf, kFrameLen);
    timeout_flag = 0;
    rx_flag = 0;
    int ok = WaitForReply(1);
    if (ok)
        SetStatus(master ? "XF-write-master OK: PAGE1 ..." : "XF-write-slave  OK: PAGE1 ...");
    else
        SetStatus("Timeout-RS-232...");
    ShowStatusDesktop();
    return ok;
}

int ReadXFCALIB(int set) {
    calibdata.sync = 0x0055;
    calibdata.command = 24;
    calibdata.index = set == 1 ? kXFCalibMaster : kXFCalibSlave;
    FlushInQ(rs232port);
    FlushOutQ(rs232port);
    FillTxBuf(calibdata.command, calibdata.index, pp);
    ComWrt(rs232port, szWriteBuf, kFrameLen);
    timeout_flag = 0;
    rx_flag = 0;
    int result = 0;
    if (WaitForReply(1)) {
        SetStatus(set == 1 ? "XF-read-master OK: PAGE1" : "XF-read-slave  OK: PAGE1");
        result = 1;
        CopyPPtoCalib(set);
        const CalibSet* c = CalibOf(set, 1, 2);
        if (c && c->hwInfo > kEmptyPageAbove) {
            if (set == 1) {
                SetStatus("Error-read-MASTER-hw-info");
                result = -1;
            } else {
                SetStatus("Error-read-SLAVE-hw-info");
                result = -2;
            }
        }
    } else {
        SetStatus("Timeout-RS-232...");
    }
    ShowStatusDesktop();
    return result;
}

int WriteCALIBVirtOffset(int where, int32_t value) {
    bool flash = where == kXFCalibMaster;
    calibdata.sync = 0x0055;
    calibdata.command = 25;
    calibdata.index = flash ? kXFCalibMaster : 1;
    ShowTouchStatus(flash ? "Writing virtual-offset to XF" : "Writing virtual-offset to RAM");
    std::memset(pp, 0, sizeof pp);
    PutHigh32(0, value);
    FlushInQ(rs232port);
    FlushOutQ(rs232port);
    FillTxBuf(calibdata.command, calibdata.index, pp);
    ComWrt(rs232port, szWriteBuf, kFrameLen);
    timeout_flag = 0;
    rx_flag = 0;
    int ok = WaitForReply(1);
    if (ok)
        ShowTouchStatus(flash ? "XF-write OK:  XF-PAGE1 ..." : "RAM-write OK: ...");
    else
        ShowTouchStatus("Timeout-RS-232...");
    return ok;
}

int32_t ReadCALIBVirtOffset(int where) {
    bool flash = where == kXFCalibMaster;
    calibdata.sync = 0x0055;
    calibdata.command = 26;
    calibdata.index = flash ? kXFCalibMaster : 1;
    ShowTouchStatus(flash ? "Reading virtual-offset from XF" : "Reading virtual-offset from RAM");
    FlushInQ(rs232port);
    FlushOutQ(rs232port);
    std::memset(pp, 0, sizeof pp);
    FillTxBuf(calibdata.command, calibdata.index, pp);
    ComWrt(rs232port, szWriteBuf, kFrameLen);
    timeout_flag = 0;
    rx_flag = 0;
    if (!WaitForReply(1)) {
        ShowTouchStatus("Timeout-RS-232...");
        return 0;
    }
    ShowTouchStatus(flash ? "XF-read  OK: PAGE1" : "RAM-read OK:");
    return flash ? GetHigh32(0) : GetHigh32(2);
}

int ClearXFPAGE(uint16_t pageAddress, int master) {
    FlushInQ(rs232port);
    FlushOutQ(rs232port);
    rx_flag = 0;
    timeout_flag = 0;
    parameter.command = master ? 180 : 100;
    parameter.index = pageAddress;
    BuildEraseFrame(szWriteBuf, parameter.command, pageAddress);
    ComWrt(rs232port, szWriteBuf, kFrameLen);
    int ok = WaitForReply(1);
    if (ok)
        SetStatus(XFPageText("erase", master, pageAddress) + Hex(pageAddress));
    else
        SetStatus("Timeout-RS-232...");
    ShowStatusDesktop();
    return ok;
}

int WriteXFLASH(int count, uint16_t base, int offset, const uint16_t* table, int master) {
    FlushInQ(rs232port);
    FlushOutQ(rs232port);
    timeout_flag = 0;
    rx_flag = 0;
    parameter.command = master ? 182 : 102;
    uint16_t address = static_cast<uint16_t>(base + offset);
    parameter.index = address;
    BuildWriteWordFrame(szWriteBuf, parameter.command, address, count, table + offset);
    ComWrt(rs232port, szWriteBuf, kFrameLen);
    int ok = WaitForReply(1);
    if (ok) {
        // Every frame of a page shows the page text with its own last address, also
        // when the page's first frame went unanswered.
        SetStatus(XFPageText("write", master, address) + Hex(address + 7u));
    } else {
        SetStatus("Timeout-RS-232...");
    }
    ShowStatusDesktop();

    // Progress on the sensor's bar graph, growing with the address.
    int graph = master ? PA_GRAPH_A : PA_GRAPH_B;
    SetAxisScalingMode(pPA, graph, VAL_XAXIS, VAL_MANUAL, 0x1000, 0x1A00);
    PlotRectangle(pPA, graph, 1, 0, address, 1, VAL_GREEN, VAL_GREEN);
    return ok;
}

int WriteXFLinTable(int master) {
    const uint16_t* table = master ? linArrayA : linArrayB;
    int failedErases = 0;
    for (uint16_t page = kXFTableBase; page <= 0x1900; page += 0x100) {
        if (!ClearXFPAGE(page, master)) ++failedErases;
        Delay(0.1);
    }
    const int blocks = kXFTableWords / kXFWordsPerFrame;
    int failedBlocks = 0;
    for (int k = 0; k < blocks; ++k) {
        if (!WriteXFLASH(kXFWordsPerFrame, kXFTableBase, kXFWordsPerFrame * k, table, master))
            ++failedBlocks;
    }
    if (failedErases || failedBlocks) {
        // A later block's success text must not hide a gap in the table.
        char buf[96];
        std::snprintf(buf, sizeof buf, "XF-%s-table ERROR: %d of %d blocks, %d of 8 erases failed!",
                      master ? "master" : "slave", failedBlocks, blocks, failedErases);
        SetStatus(buf);
        ShowStatusDesktop();
        timeout_flag = 1;
    }
    return failedErases + failedBlocks;
}
