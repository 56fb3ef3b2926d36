/*
 * Runs the Astrel view against a simulated controller over a real bus object, so a test can follow
 * a value from the simulator to the window and a write back again. A test first sets up its
 * devices with astrelDevice, then calls startBus and then open, because the view receives the bus
 * that startBus creates. From then on a timer drives the polling engine, which moves only while
 * the event loop runs, so tests wait through waitFor or polled. The simulator's request list shows
 * what was sent on the bus.
 */
#pragma once
// A station polling the controller simulator, with the Astrel Detail View opened through its
// menu function on the station's bus.
#include "astrel/LampButton.h"
#include "astrel/astrelMenu.h"
#include "astrel/frm_MainFacePlate.h"
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/pollingEngine.h"
#include "comms/screenConfigCls.h"
#include "platform/modbus/ModbusBus.h"
#include "support/ControllerSim.h"
#include "support/TestSupport.h"
#include "thumbnails/ThumbFixture.h"

#include <QAction>
#include <QJsonArray>
#include <QMdiArea>
#include <QPointer>

#include <memory>

struct MarkerRow {
    int16_t device;
    QString user, batch, lot;
};

class AstrelViewTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        for (int i = 0; i < screenConfigCls::kOptions; ++i) services->screenConfig->screenOption(i, 1) = QStringLiteral("True");
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        menuItem = std::make_unique<QAction>(QStringLiteral("&Astrel Detail View"));
    }
    void TearDown() override {
        // The order follows who uses whom. The view goes first because it was given the bus, area
        // and menu item; the timer stops before the engine it calls; the engine goes before the
        // bus whose channels it refers to; and the simulator goes last, after its client.
        if (view) view->close();
        // If closing already deleted the window, the guarded pointer is null and this does
        // nothing.
        delete view.data();
        timer.stop();
        engine.reset();
        area.reset();
        bus.reset();
        sim.reset();
        StationTest::TearDown();
    }
    // An Astrel device with one named loop (2 decimals), loop 2 and two monitor points.
    void astrelDevice(int d, int type, const QString& name) {
        thumbfix::device(d, type, name);
        ctrlDataCls& c = *services->ctrlData;
        // Entries 3 and 4 are the input and output counts, 12 and 20. More names than that are
        // filled in below, so a view that ignored the counts would show surplus lamps.
        c.devSetup[d] = {2, 0, 20, 12, 20, 30};
        for (int k = 0; k < 32; ++k) {
            c.optionNames[d][k] = QStringLiteral("Event %1").arg(k + 1);
            c.optionEnable[d][k] = QStringLiteral("1");  // as the configurator writes OptionsEnable.cfg
            c.outputNames[d][k] = QStringLiteral("Out %1").arg(k + 1);
        }
        for (int k = 0; k < 16; ++k) c.diNames[d][k] = QStringLiteral("In %1").arg(k + 1);
        for (int k = 0; k < 30; ++k) c.alarmNames[d][k] = QStringLiteral("Alarm %1").arg(k + 1);
        // The second and third values are reciprocal scale factors, 0.01 and 100, so a raw 2500
        // stands for 25.00. Tags come in threes per loop, as PV, SP and output.
        thumbfix::tag(d, 0, {QStringLiteral("Chamber PV"), 0.01, 100, -100, 200});
        thumbfix::tag(d, 1, {QStringLiteral("Chamber SP"), 0.01, 100, -100, 200});
        thumbfix::tag(d, 2, {QStringLiteral("Chamber Out"), 0.01, 100, -100, 100});
        thumbfix::tag(d, 3, {QStringLiteral("Humidity PV"), 0.1, 10, 0, 100});
        thumbfix::tag(d, 4, {QStringLiteral("Humidity SP"), 0.1, 10, 0, 100});
        thumbfix::tag(d, 5, {QStringLiteral("Humidity Out"), 0.01, 100, -100, 100});
        // Tag k sits in register 61 + k, so tags 45 and 46 are registers 106 and 107, the first
        // two monitor points. They follow the places for fifteen loops of three tags.
        thumbfix::tag(d, 45, {QStringLiteral("Probe 1"), 0.1, 10, -50, 50});
        thumbfix::tag(d, 46, {QStringLiteral("Probe 2"), 1, 1, -50, 50});
    }
    // Starts the simulator for the switched-on devices and polls them.
    void startBus(const QString& simNodes, const QStringList& extra = {QStringLiteral("--preset")}) {
        services->ctrlData->activateControllers();
        sim = std::make_unique<ControllerSim>(simNodes, extra);
        // A failure here leaves only startBus, so bus and engine stay null in the calling test.
        ASSERT_TRUE(sim->ready());
        bus = std::make_unique<ModbusBus>(sim->settings());
        // Polling and writing each get a channel of their own on the same bus. The bus keeps
        // ownership, and both the engine and the station's comms object merely borrow them.
        ModbusChannel* read = bus->channel();
        ModbusChannel* write = bus->channel();
        services->comms->modbusWriteControl = write;
        engine = std::make_unique<pollingEngine>(*read, *write);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, engine.get(), &pollingEngine::tick);
        timer.start();
    }
    frm_MainFacePlate* open() {
        astrel::DetailViewPorts p;
        p.area = area.get();
        p.menuItem = menuItem.get();
        p.bus = bus.get();
        // Calls are recorded instead of writing a file, and success is reported each time.
        p.writeDeviceFile = [this](int16_t d, const QString& u, const QString& b, const QString& l) {
            markers.push_back({d, u, b, l});
            return true;
        };
        view = astrel::mnuChamberView_Click(p);
        return view;
    }
    bool waitFor(const std::function<bool()>& f, int ms = 15000) { return QTest::qWaitFor(f, ms); }
    // The failure value lies outside the 16-bit range, so it cannot be mistaken for a register's
    // content.
    int simWord(int node, int reg) {
        const QString a = sim->command(QStringLiteral("get %1 r%2").arg(node).arg(reg));
        return a.startsWith(QLatin1String("ok ")) ? a.mid(3).toInt() : -99999;
    }
    void setSim(int node, int reg, std::initializer_list<int> words) {
        QStringList w;
        for (int v : words) w << QString::number(v);
        ASSERT_EQ(sim->command(QStringLiteral("set %1 r%2 %3").arg(node).arg(reg).arg(w.join(QLatin1Char(' ')))), QStringLiteral("ok"));
    }
    // Waits until the poll brought register reg of device d to the value.
    bool polled(int d, int reg, int value) {
        // Registers count from 1 and the image from 0. The cast lets a test name a value such as
        // 32768 and still match the signed word -32768.
        return waitFor([&] { return services->comms->rawRegisterImage[d][reg - 1] == int16_t(value); });
    }
    // The writes a node received: (register, value) of FC06, in order.
    QList<std::pair<int, int>> singleWrites(int node) const {
        QList<std::pair<int, int>> out;
        // Addresses in the request list count from 0, hence the + 1 to get a register number. The
        // value is made signed, so 65535 on the bus is reported as -1.
        for (const QJsonObject& r : sim->requests())
            if (r[QStringLiteral("node")].toInt() == node && r[QStringLiteral("fc")].toInt() == 6)
                out.push_back({r[QStringLiteral("addr")].toInt() + 1, int16_t(r[QStringLiteral("value")].toInt())});
        return out;
    }
    // Returns the requests as recorded, so unlike singleWrites the addresses in them still count
    // from 0.
    QList<QJsonObject> requestsOf(int node, int fc) const {
        QList<QJsonObject> out;
        for (const QJsonObject& r : sim->requests())
            if (r[QStringLiteral("node")].toInt() == node && r[QStringLiteral("fc")].toInt() == fc) out << r;
        return out;
    }
    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }

    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<QAction> menuItem;
    std::unique_ptr<ControllerSim> sim;
    std::unique_ptr<ModbusBus> bus;
    std::unique_ptr<pollingEngine> engine;
    QTimer timer;
    // Becomes null by itself when the window is deleted, which is what lets TearDown run after a
    // test that closed the view.
    QPointer<frm_MainFacePlate> view;
    std::vector<MarkerRow> markers;
};
