// kvex-sensor-sim seen through QSerialPort, the port class the real station uses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include "unit/sensor/request.h"
#include "unit/sensor/sim_process.h"

using namespace sensortest;

namespace {

// Checks that the simulator's terminal works with Qt's serial port class: it opens the port twice
// in a row, sends a line check each time and expects the data word back in a 36-byte reply. The
// simulator keeps running between the rounds and must then exit with code 0.
TEST(SimProgramQt, AnswersTheLineCheckThroughQSerialPort) {
    int argc = 1;
    char name[] = "unit_sensor_qt";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive it.
    QCoreApplication app(argc, argv);

    SimProcess sim;
    const std::string path = sim.start({"--seed", "3"});
    ASSERT_FALSE(path.empty());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QSerialPort port(QString::fromStdString(path));
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        port.setBaudRate(QSerialPort::Baud19200);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        port.clear();
        const auto req = Request(5, 0, {0x0102});
        port.write(reinterpret_cast<const char*>(req.data()), qint64(req.size()));
        ASSERT_TRUE(port.waitForBytesWritten(1000));
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        // The reply may arrive in pieces, so reading goes on until 36 bytes are there or two
        // seconds have passed.
        while (got.size() < 36 && timer.elapsed() < 2000) {
            if (port.waitForReadyRead(100)) got += port.readAll();
        }
        ASSERT_EQ(got.size(), 36);
        const std::vector<uint8_t> r(got.begin(), got.end());
        EXPECT_EQ(W(r, 0), 0x00AA);
        EXPECT_EQ(W(r, 2), 5);
        EXPECT_EQ(D(r, 0), 0x0102);
        port.close();
    }
    const int status = sim.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
