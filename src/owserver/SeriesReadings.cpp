#include "owserver/SeriesReadings.h"

#include "history/MeasuringSeries.h"
#include "owserver/OwServer.h"

namespace quentaris::owserver {

namespace {

// A cycle's readings stay fresh a little beyond the interval: the next cycle may wait for the
// gate while another operation runs.
constexpr std::chrono::seconds kSlack{5};

} // namespace

void answerFromSeries(OwServer& server, MeasuringSeries& series) {
    QObject::connect(
        &series, &MeasuringSeries::cycleLogged, &server, [&server, &series](qint64 timeMs) {
            QList<Reading> readings;
            // A log that cannot be read gives nothing; the server then asks the bus.
            series.log().forEachReading(timeMs, timeMs,
                                        [&](const Reading& reading) { readings.append(reading); });
            server.space().takeReadings(readings,
                                        std::chrono::seconds(series.intervalSeconds()) + kSlack);
        });
}

} // namespace quentaris::owserver
