// The port dialog: the serial devices present now, with their stable names, and the
// choice of one of them for a port number.
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/network_device.h"
#include "platform/qt/qt_impl.h"

namespace kvex {

namespace {

// The order must match the header labels and the cells array in portsPopup; kColumns comes last so
// that it equals the number of columns.
enum Column { kColCom, kColDevice, kColStable, kColDescription, kColUsb, kColumns };

QString UsbIds(const ComDeviceInfo& d) {
    // If either id is negative the cell stays empty, rather than showing half a pair.
    if (d.vendorId < 0 || d.productId < 0) return {};
    // Four hex digits each, padded with zeros: 4660 and 171 give 1234:00ab.
    return QStringLiteral("%1:%2")
        .arg(d.vendorId, 4, 16, QLatin1Char('0'))
        .arg(d.productId, 4, 16, QLatin1Char('0'));
}

// What identifies a device across names: its resolved path; the simulated pair and a
// device server by their names.
QString Canonical(const std::string& path) {
    // These names are no files, so resolving them as paths would give an empty string and lose
    // them.
    if (path == kSimulatorDevice || IsNetworkDeviceName(path)) return toQ(path);
    // Links are followed, so a link and the device node it points to compare equal. A path that
    // doesn't exist gives an empty string.
    return QFileInfo(toQ(path)).canonicalFilePath();
}

// Ascending numbers as runs: 1, 3-5, 9.
QStringList NumberRanges(const std::vector<int>& sorted) {
    QStringList out;
    for (size_t i = 0; i < sorted.size();) {
        // j runs to the last number of the unbroken run that starts at i. For 4, 5, 8 it stops at
        // 5, which writes 4-5, and the next round starts at 8.
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        out << (j == i ? QString::number(sorted[i])
                       : QStringLiteral("%1-%2").arg(sorted[i]).arg(sorted[j]));
        i = j + 1;
    }
    return out;
}

}  // namespace

// Returns 1 when a device was chosen and 0 otherwise, in which case neither output is written.
// Either pointer may be null; port also supplies the number shown first.
int QtProvider::portsPopup(int* port, std::string* device) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("portsDialog"));
    dlg.setWindowTitle(QStringLiteral("Serial ports"));
    dlg.resize(900, 300);

    auto* table = new QTableWidget(0, kColumns, &dlg);
    table->setObjectName(QStringLiteral("portsTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("COM"), QStringLiteral("Device"),
                                      QStringLiteral("Stable name"), QStringLiteral("Description"),
                                      QStringLiteral("USB id")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);

    auto* number = new QSpinBox(&dlg);
    number->setObjectName(QStringLiteral("portsNumber"));
    // The same range that fill scans for numbers in use.
    number->setRange(1, 255);
    number->setPrefix(QStringLiteral("COM "));
    // A starting number outside the range falls back to 1, so 300 opens as COM 1.
    number->setValue(port && *port >= 1 && *port <= 255 ? *port : 1);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), &dlg);
    refresh->setObjectName(QStringLiteral("portsRefresh"));
    auto* assign = new QPushButton(QStringLiteral("Assign"), &dlg);
    assign->setObjectName(QStringLiteral("portsAssign"));
    assign->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Close"), &dlg);
    // A line behind a device server is typed in: nothing on this machine lists it.
    auto* address = new QLineEdit(&dlg);
    address->setObjectName(QStringLiteral("portsAddress"));
    address->setPlaceholderText(QStringLiteral("rfc2217://HOST:PORT or socket://HOST:PORT"));
    address->setClearButtonEnabled(true);
    auto* problem = new QLabel(&dlg);
    problem->setObjectName(QStringLiteral("portsAddressProblem"));
    // Blank text counts as no address and leaves why unset; otherwise the parser decides and puts
    // its reason there. The parsed address isn't needed, hence the null.
    auto typedAddress = [address](std::string* why) {
        const std::string text = fromQ(address->text().trimmed());
        return !text.empty() && ParseNetworkDevice(text, nullptr, why);
    };
    // Typed text decides alone: a malformed address keeps Assign off even with a row selected, and
    // clearing the field lets the selection count again.
    auto enableAssign = [&] {
        std::string why;
        const bool typed = !address->text().trimmed().isEmpty();
        const bool valid = typed && typedAddress(&why);
        problem->setText(typed && !valid ? toQ(why) : QString());
        assign->setEnabled(typed ? valid : !table->selectedItems().isEmpty());
    };

    // Entry r belongs to table row r. The chosen row is looked up here after the dialog closes, so
    // the table must not be sorted on its own.
    std::vector<ComDeviceInfo> devices;
    auto fill = [&] {
        devices = listDevices();
        // The built-in simulated pair is a device too, for a try without sensors.
        ComDeviceInfo sim;
        sim.device = kSimulatorDevice;
        sim.description = "built-in simulated sensor pair";
        devices.push_back(sim);
        // Port numbers that reach each device now, by its resolved path.
        std::map<QString, std::vector<int>> reached;
        std::map<std::string, NetworkAddress> servers;
        // Counting upwards leaves each list sorted, as NumberRanges needs.
        for (int n = 1; n <= 255; ++n) {
            const std::string name = ComDeviceName(n);
            const QString c = Canonical(name);
            // Numbers whose name resolves to nothing are skipped; they would otherwise all gather
            // under one empty key.
            if (!c.isEmpty()) reached[c].push_back(n);
            NetworkAddress a;
            // Keyed by name, so several numbers that lead to the same name add a single row.
            if (ParseNetworkDevice(name, &a)) servers[name] = a;
        }
        // Device servers some port number reaches.
        for (const auto& [name, a] : servers) {
            ComDeviceInfo d;
            d.device = name;
            d.description = NetworkDeviceNote(a);
            devices.push_back(d);
        }
        std::map<QString, QStringList> numbers;
        for (const auto& [device, list] : reached) numbers[device] = NumberRanges(list);
        // After a refresh the same row may hold another device, so the old selection must not
        // carry over.
        table->clearSelection();
        table->setRowCount(static_cast<int>(devices.size()));
        for (int r = 0; r < static_cast<int>(devices.size()); ++r) {
            const ComDeviceInfo& d = devices[static_cast<size_t>(r)];
            // A device no number reaches finds no entry in numbers, and the lookup yields an empty
            // list and a blank first cell.
            const QString cells[kColumns] = {
                numbers[Canonical(d.device)].join(QStringLiteral(", ")), toQ(d.device),
                toQ(d.stableName), toQ(d.description), UsbIds(d)};
            // The table owns its items and deletes the one that setItem replaces, so a refresh
            // needs no cleanup.
            for (int c = 0; c < kColumns; ++c) table->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        table->resizeColumnsToContents();
        // Called directly as well, since filling the table need not change the selection and so
        // may send no signal.
        enableAssign();
    };
    QObject::connect(refresh, &QPushButton::clicked, &dlg, fill);
    QObject::connect(table, &QTableWidget::itemSelectionChanged, &dlg, enableAssign);
    QObject::connect(address, &QLineEdit::textChanged, &dlg, enableAssign);
    // Accepting only ends exec; the choice is read from the widgets afterwards, while they still
    // exist.
    QObject::connect(assign, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Assign the device to"), &dlg));
    buttons->addWidget(number);
    buttons->addWidget(assign);
    buttons->addStretch(1);
    buttons->addWidget(refresh);
    buttons->addWidget(close);
    auto* server = new QHBoxLayout;
    server->addWidget(new QLabel(QStringLiteral("or a device server"), &dlg));
    server->addWidget(address, 1);
    server->addWidget(problem);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(table);
    layout->addLayout(server);
    layout->addLayout(buttons);

    fill();  // devices come and go: list them as they are when the dialog opens
    if (dlg.exec() != QDialog::Accepted) return 0;
    // A typed address wins over a selected row.
    if (typedAddress(nullptr)) {
        if (port) *port = number->value();
        if (device) *device = fromQ(address->text().trimmed());
        return 1;
    }
    const int row = table->currentRow();
    // Covers a table without a current row, and keeps the index within devices.
    if (row < 0 || row >= static_cast<int>(devices.size())) return 0;
    const ComDeviceInfo& d = devices[static_cast<size_t>(row)];
    if (port) *port = number->value();
    // The stable name still reaches the adapter after a replug renumbers it.
    if (device) *device = d.stableName.empty() ? d.device : d.stableName;
    return 1;
}

}  // namespace kvex
