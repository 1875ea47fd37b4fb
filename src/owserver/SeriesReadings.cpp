#include "owserver/SeriesReadings.h"

#include "history/MeasuringSeries.h"
#include "owserver/OwServer.h"

#include <QDateTime>

namespace quentaris::owserver {

namespace {

// A cycle's readings stay fresh a little beyond the interval: the next cycle may wait for the
// gate while another operation runs. A cycle the log took later than that after its measurement
// (the log was busy) is old news, and the bus answers instead.
constexpr std::chrono::milliseconds kSlack{5000};

} // namespace

void answerFromSeries(OwServer& server, MeasuringSeries& series) {
    QObject::connect(
        &series, &MeasuringSeries::cycleLogged, &server,
        [&server, &series](qint64 timeMs, const QList<Reading>& readings) {
            const std::chrono::milliseconds age(QDateTime::currentMSecsSinceEpoch() - timeMs);
            if (age > kSlack)
                return;
            server.space().takeReadings(readings, std::chrono::seconds(series.intervalSeconds()) +
                                                      kSlack - age);
        });
}

} // namespace quentaris::owserver
