// quentaris-cli serve on the paced DS2480B simulator with 20 DS18B20, and Debian's owserver on the
// same simulator, each asked by owserver clients on loopback TCP:
// - a cached READ while 50 clients are connected and ask at once: median and slowest latency;
// - 20 clients each reading another sensor /uncached/ at the same moment: the total time against
//   the 1-Wire line's own time for one conversion shared by all and 20 reads;
// - one /uncached/ temperature against the line's time for one conversion and one read.
// The line's times are the datasheets' regular-speed timings. The simulated sensors convert at
// once and answer 1 to the read slots that poll a conversion: owserver, which polls, is done long
// before the 750 ms a real sensor may take; Quentaris waits the datasheet's time, so its single
// read is quoted against owserver's but bounded only by the line.

#include "Figures.h"
#include "FreePort.h"
#include "OneWireTiming.h"
#include "OwserverMessages.h"
#include "PeerPrograms.h"
#include "ServeProcess.h"
#include "SimulatorProcess.h"
#include "sim/RomCode.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

using Steady = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kSensors = 20;
constexpr int kConnectedClients = 50;
constexpr int kCachedReadsPerClient = 40;
constexpr int kRuns = 3;
constexpr qint32 kRead = 2;
constexpr qint32 kDirAll = 7;
constexpr quint32 kPersistent = 0x04;

constexpr double kCachedMedianBoundMs = 5.0;
constexpr double kCachedSlowestBoundMs = 100.0;
constexpr double kSharedConversionBound = 1.1;
constexpr double kSingleReadBound = 1.1;

// The line's time of the bytes and slots named, at regular speed.
double lineMs(int resets, int bits) {
    return Milliseconds(resets * bench::kResetTime + bits * bench::kSlotTime).count();
}

// One conversion of every sensor at once (reset, SKIP ROM, CONVERT T) and its 750 ms.
double sharedConversionMs() {
    return lineMs(1, 16) + Milliseconds(bench::kConversionTime).count();
}

// Reset, MATCH ROM and the code, READ SCRATCHPAD and its nine bytes.
double scratchpadReadMs() {
    return lineMs(1, 8 + 64 + 8 + 72);
}

QByteArray sensorPath(int index, bool uncached) {
    const QString hex =
        QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(sim::romCode(0x28, index + 1).data()), 8)
                .toHex())
            .toUpper();
    return QByteArray(uncached ? "/uncached/" : "/") + hex.left(2).toLatin1() + '.' +
           hex.mid(2, 12).toLatin1() + "/temperature";
}

// One owserver client on a blocking socket of its own.
class Client {
public:
    explicit Client(quint16 port) : port_(port) {}
    ~Client() { disconnect(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connect() {
        disconnect();
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return socket_ >= 0 &&
               ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // A READ of `path` on a connection kept open when the server grants it; the value, or
    // nothing on an error or a lost connection.
    std::optional<QByteArray> read(const QByteArray& path) {
        if (socket_ < 0 && !connect())
            return std::nullopt;
        const QByteArray request = owserverRequest(kRead, path, kPersistent, 8192);
        if (!sendAll(request))
            return std::nullopt;
        // Keep-alive messages (no payload length) come while the bus is busy.
        for (;;) {
            QByteArray header = receive(kOwserverHeaderBytes);
            if (header.size() != kOwserverHeaderBytes)
                return std::nullopt;
            const qint32 length = qFromBigEndian<qint32>(header.constData() + 4);
            const qint32 result = qFromBigEndian<qint32>(header.constData() + 8);
            const quint32 flags = qFromBigEndian<quint32>(header.constData() + 12);
            if (length < 0)
                continue;
            const QByteArray payload = receive(length);
            if (payload.size() != length)
                return std::nullopt;
            if (!(flags & kPersistent))
                disconnect();
            if (result < 0)
                return std::nullopt;
            return payload;
        }
    }

private:
    void disconnect() {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }
    bool sendAll(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(socket_, bytes.constData() + sent,
                                         size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += count;
        }
        return true;
    }
    QByteArray receive(qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < size) {
            const ssize_t count = ::recv(socket_, bytes.data() + got, size_t(size - got), 0);
            if (count <= 0)
                return bytes.left(got);
            got += count;
        }
        return bytes;
    }

    quint16 port_;
    int socket_ = -1;
};

// Every client reads its path at the same moment, once connected: the time from that moment to
// the last answer, or nothing when a read failed.
std::optional<double> readTogether(quint16 port, const QList<QByteArray>& paths) {
    std::vector<std::unique_ptr<Client>> clients;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        clients.push_back(std::make_unique<Client>(port));
        if (!clients.back()->connect())
            return std::nullopt;
    }
    std::barrier start(std::ptrdiff_t(paths.size()) + 1);
    std::vector<char> read(size_t(paths.size()), 0);
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < paths.size(); ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            read[size_t(i)] = clients[size_t(i)]->read(paths[i]).has_value();
        });
    const auto began = Steady::now();
    start.arrive_and_wait();
    for (std::thread& thread : threads)
        thread.join();
    const double spent = Milliseconds(Steady::now() - began).count();
    if (std::count(read.begin(), read.end(), 0) != 0)
        return std::nullopt;
    return spent;
}

struct Latencies {
    double medianMs = 0;
    double slowestMs = 0;
};

// kConnectedClients clients, all connected, each reading cached temperatures as fast as answered.
std::optional<Latencies> cachedReads(quint16 port) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kConnectedClients; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        if (!clients.back()->connect())
            return std::nullopt;
    }
    std::barrier start(kConnectedClients);
    std::vector<std::vector<double>> spent(kConnectedClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kConnectedClients; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            for (int n = 0; n < kCachedReadsPerClient; ++n) {
                const auto began = Steady::now();
                if (!clients[size_t(i)]->read(sensorPath((i + n) % kSensors, false)))
                    return;
                spent[size_t(i)].push_back(Milliseconds(Steady::now() - began).count());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<double> all;
    for (const std::vector<double>& each : spent) {
        if (each.size() != size_t(kCachedReadsPerClient))
            return std::nullopt;
        all.insert(all.end(), each.begin(), each.end());
    }
    return Latencies{bench::median(all), *std::max_element(all.begin(), all.end())};
}

QList<QByteArray> uncachedPaths() {
    QList<QByteArray> paths;
    for (int i = 0; i < kSensors; ++i)
        paths.append(sensorPath(i, true));
    return paths;
}

// The median of kRuns once the server knows its bus: 20 clients at once, and one read alone.
struct Uncached {
    double togetherMs = 0;
    double singleMs = 0;
};

std::optional<Uncached> uncachedReads(quint16 port) {
    // The server's first request finds the device and searches the bus: not timed.
    if (!readTogether(port, uncachedPaths()))
        return std::nullopt;
    std::vector<double> together;
    std::vector<double> single;
    for (int run = 0; run < kRuns; ++run) {
        const std::optional<double> all = readTogether(port, uncachedPaths());
        const std::optional<double> one = readTogether(port, {sensorPath(run, true)});
        if (!all || !one)
            return std::nullopt;
        together.push_back(*all);
        single.push_back(*one);
    }
    return Uncached{bench::median(together), bench::median(single)};
}

QString slaveList() {
    QStringList slaves;
    for (int i = 0; i < kSensors; ++i)
        slaves.append(QStringLiteral("28@%1").arg(15.5 + i * 0.25));
    return slaves.join(u',');
}

// Debian's owserver on the simulator: the same reads, once it lists every sensor.
std::optional<Uncached> owserverReads(const QString& folder) {
    const std::optional<quint16> port = freePort();
    const QString executable = program("owserver");
    if (!port || executable.isEmpty()) {
        std::fprintf(stderr, "owserver_serve: no owserver (package owserver) or no free port\n");
        return std::nullopt;
    }
    const QString configuration = folder + QStringLiteral("/owfs.conf");
    QFile(configuration).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUENTARIS_SERIAL_LINE_FLUSH));
    OwserverProcess owserver(executable, folder + QStringLiteral("/ports/COM1"), *port,
                             configuration, {QStringLiteral("--readonly")}, environment);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QList<QByteArray> listing =
            owserverAnswer(owserverExchange(*port, owserverRequest(kDirAll, "/uncached")));
        if (listing.value(0).count("/28.") == kSensors)
            return uncachedReads(*port);
        QThread::msleep(200);
    }
    std::fprintf(stderr, "owserver_serve: owserver did not list the sensors\n%s\n",
                 qPrintable(owserver.output()));
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    SimulatorProcess simulator(folder.path(), 1,
                               {QStringLiteral("--adapter"), QStringLiteral("ds2480b"),
                                QStringLiteral("--pace"), QStringLiteral("--slaves"), slaveList()});
    if (!folder.isValid() || !simulator.serving()) {
        std::fprintf(stderr, "owserver_serve: no simulator\n");
        return 2;
    }

    std::optional<Latencies> cached;
    std::optional<Uncached> ours;
    {
        ServeProcess served({QStringLiteral("serve"), QStringLiteral("--folder"), folder.path(),
                             QStringLiteral("--port"), QStringLiteral("1"),
                             QStringLiteral("--interface"), QStringLiteral("ds2480b"),
                             QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        if (served.port() == 0) {
            std::fprintf(stderr, "owserver_serve: serve did not listen\n%s\n",
                         served.errors().constData());
            return 2;
        }
        ours = uncachedReads(served.port());
        // Every sensor read once: what follows comes from the cache.
        if (ours && readTogether(served.port(), [] {
                QList<QByteArray> paths;
                for (int i = 0; i < kSensors; ++i)
                    paths.append(sensorPath(i, false));
                return paths;
            }()))
            cached = cachedReads(served.port());
        if (!ours || !cached) {
            std::fprintf(stderr, "owserver_serve: a read from quentaris-cli serve failed\n%s\n",
                         served.errors().constData());
            return 2;
        }
    }
    const std::optional<Uncached> theirs = owserverReads(folder.path());
    if (!theirs)
        return 2;

    const double sharedFloorMs = sharedConversionMs() + kSensors * scratchpadReadMs();
    const double singleFloorMs = sharedConversionMs() + scratchpadReadMs();
    std::printf("# 1-Wire line: %d reads after one shared conversion %.1f ms, one read %.1f ms\n",
                kSensors, sharedFloorMs, singleFloorMs);
    std::printf(
        "# uncached, median of %d: Quentaris %.0f ms together, %.0f ms alone; owserver %.0f "
        "ms together, %.0f ms alone\n",
        kRuns, ours->togetherMs, ours->singleMs, theirs->togetherMs, theirs->singleMs);
    bool kept = bench::printFigure("owserver cached READ, 50 clients, median", cached->medianMs,
                                   "ms", kCachedMedianBoundMs);
    kept &= bench::printFigure("owserver cached READ, 50 clients, slowest", cached->slowestMs, "ms",
                               kCachedSlowestBoundMs);
    kept &= bench::printFigure("20 clients uncached at once", ours->togetherMs / sharedFloorMs,
                               "x line", kSharedConversionBound);
    kept &= bench::printFigure("one uncached temperature", ours->singleMs / singleFloorMs, "x line",
                               kSingleReadBound);
    bench::printReport("20 clients uncached at once, owserver over Quentaris",
                       theirs->togetherMs / ours->togetherMs, "x");
    bench::printReport("one uncached temperature, owserver over Quentaris",
                       theirs->singleMs / ours->singleMs, "x");
    return kept ? 0 : 1;
}
