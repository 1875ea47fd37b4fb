#include "history/SwitchValues.h"

namespace quentaris {

namespace {

QString channelName(bool letters, int channel) {
    return letters ? QString(QChar(u'A' + channel)) : QString::number(channel);
}

// The values of `channels` outputs and pins, named by letters (a DS2413) or by numbers.
template <typename OutputOn, typename SensedHigh>
QList<ReadingValue> valuesOf(bool letters, int channels, OutputOn outputOn, SensedHigh sensedHigh) {
    QList<ReadingValue> values;
    for (int channel = 0; channel < channels; ++channel)
        values.append({QStringLiteral("PIO.") + channelName(letters, channel), kStateUnit,
                       outputOn(channel) ? 1.0 : 0.0});
    for (int channel = 0; channel < channels; ++channel)
        values.append({QStringLiteral("sensed.") + channelName(letters, channel), kStateUnit,
                       sensedHigh(channel) ? 1.0 : 0.0});
    return values;
}

} // namespace

QStringList switchOutputQuantities(const QString& romId) {
    const bool letters = isDs2413(romId);
    const int channels = letters ? kDs2413Channels : isDs2408(romId) ? kDs2408Channels : 0;
    QStringList quantities;
    for (int channel = 0; channel < channels; ++channel)
        quantities.append(QStringLiteral("PIO.") + channelName(letters, channel));
    return quantities;
}

QList<ReadingValue> switchValues(const Ds2413State& state) {
    return valuesOf(
        true, kDs2413Channels, [&](int channel) { return state.outputOn[channel]; },
        [&](int channel) { return state.sensedHigh[channel]; });
}

QList<ReadingValue> switchValues(const Ds2408State& state) {
    return valuesOf(
        false, kDs2408Channels, [&](int channel) { return state.outputOn(channel); },
        [&](int channel) { return state.sensedHigh(channel); });
}

} // namespace quentaris
