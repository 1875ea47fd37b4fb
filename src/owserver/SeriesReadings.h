#pragma once

namespace quentaris {
class MeasuringSeries;
}

namespace quentaris::owserver {

class OwServer;

// The readings of each cycle the series logs answer the server's reads of their sensors until
// the next cycle is due, so that clients cost the bus nothing while a series measures anyway.
void answerFromSeries(OwServer& server, MeasuringSeries& series);

} // namespace quentaris::owserver
