#pragma once
// A station's communication set-up against the controller simulator: the bus with its read
// and write controls, the polling engine, the error window and the device tables.
#include "comms/commsCls.h"
#include "comms/ctrlDataCls.h"
#include "comms/pollingEngine.h"
#include "comms/replyDecoder.h"
#include "core/frmLogger.h"
#include "platform/modbus/ModbusBus.h"
#include "support/ControllerSim.h"
#include "support/TestSupport.h"

#include <QTableWidget>

#include <memory>

struct DecodeCall {
    int16_t device, type, group;
    QVector<int16_t> words;
};

class PollingTest : public StationTest {
protected:
    // station: "node:type" items the station has switched on; simNodes: what the simulator
    // serves (defaults to the same list).
    void start(const QString& station, const QString& simNodes = {}) {
        switchOn(station);
        sim = std::make_unique<ControllerSim>(simNodes.isEmpty() ? station : simNodes);
        ASSERT_TRUE(sim->ready());
        attach(sim->settings());
    }
    // The devices the station has switched on ("node:type" items), without a simulator.
    void switchOn(const QString& station) {
        for (const QString& item : station.split(QLatin1Char(','))) {
            const QStringList p = item.split(QLatin1Char(':'));
            const int node = p[0].toInt();
            services->ctrlData->controllerOn[node - 1] = true;
            services->ctrlData->controllerType[node - 1] = int16_t(p[1].toInt());
            services->ctrlData->deviceNames[node - 1] = QStringLiteral("Dev%1").arg(node);
        }
        for (int d = 0; d < kDevices; ++d) services->ctrlData->valPos[d] = int16_t(d * kTagsPerDevice);
        services->ctrlData->activateControllers();
    }
    // The demo project's own files and its five devices served as the demo starts the simulator,
    // replies decoded as the station decodes them.
    void startDemo() {
        copyDemoDefaults();
        ctrlDataCls& c = *services->ctrlData;
        c.initFiles();
        c.readCtrlNumFile();
        c.readOptionFile();
        c.readOptionEnableFile();
        c.activateControllers();
        sim = std::make_unique<ControllerSim>(QStringLiteral("1:0,2:2,3:8,4:18,5:14"), QStringList{QStringLiteral("--preset")});
        ASSERT_TRUE(sim->ready());
        attach(sim->settings());
        engine->setDecoder(&decodePollReply);
    }
    void attach(const SerialSettings& s) {
        bus = std::make_unique<ModbusBus>(s);
        read = bus->channel();
        write = bus->channel();
        services->comms->modbusWriteControl = write;
        // Before the engine's own handler, which may already set up the next read.
        QObject::connect(read, &ModbusChannel::commError, [this] { failedNodes << read->slaveAddress; });
        engine = std::make_unique<pollingEngine>(*read, *write);
        engine->setDecoder([this](int16_t d, int16_t t, int16_t g, const QVector<int16_t>& w) {
            decoded.push_back({d, t, g, w});
        });
        QObject::connect(engine.get(), &pollingEngine::statusText, [this](const QString& t) { status << t; });
        logger = std::make_unique<frmLogger>();
        services->logger = logger.get();
        timer.setInterval(5);  // the shortest polling interval
        QObject::connect(&timer, &QTimer::timeout, engine.get(), &pollingEngine::tick);
        engine->setTickTimer(&timer);
    }
    void TearDown() override {
        timer.stop();
        services->logger = nullptr;
        engine.reset();
        bus.reset();
        logger.reset();
        sim.reset();
        StationTest::TearDown();
    }
    bool waitFor(const std::function<bool()>& f, int ms = 20000) { return QTest::qWaitFor(f, ms); }
    // Waits until no transaction of the read or write control is still on its way.
    bool settled() { return waitFor([&] { return !read->transactionBusy() && !write->transactionBusy(); }); }
    // Simulator requests of one node (and function code, 0 = any).
    QList<QJsonObject> requestsOf(int node, int fc = 0) const {
        QList<QJsonObject> out;
        for (const QJsonObject& r : sim->requests())
            if (r[QStringLiteral("node")].toInt() == node && (fc == 0 || r[QStringLiteral("fc")].toInt() == fc)) out << r;
        return out;
    }
    int decodedCount(int device) const {
        return int(std::count_if(decoded.begin(), decoded.end(), [&](const DecodeCall& c) { return c.device == device; }));
    }
    QStringList loggerRows() const {
        QStringList out;
        for (int r = 0; r < logger->errorGrid->rowCount(); ++r)
            out << (logger->errorGrid->item(r, 1) ? logger->errorGrid->item(r, 1)->text() : QString());
        return out;
    }
    commsCls& comms() { return *services->comms; }

    std::unique_ptr<ControllerSim> sim;
    std::unique_ptr<ModbusBus> bus;
    ModbusChannel* read = nullptr;
    ModbusChannel* write = nullptr;
    std::unique_ptr<pollingEngine> engine;
    std::unique_ptr<frmLogger> logger;
    PollTimer timer;
    std::vector<DecodeCall> decoded;
    QList<int> failedNodes;  // the node of each failed read of the read control
    QStringList status;
};
