#include "history/SwitchValues.h"

#include <algorithm>

namespace quentaris {

namespace {

QStringList outputNames(const QString& romId) {
    const std::optional<SwitchModel> model = switchModelOf(romId);
    return model ? model->outputNames : QStringList();
}

} // namespace

QStringList switchOutputQuantities(const QString& romId) {
    QStringList quantities;
    for (const QString& name : outputNames(romId))
        quantities.append(QStringLiteral("PIO.") + name);
    return quantities;
}

QList<ReadingValue> switchValues(const QString& romId, const OutputStates& outputs) {
    const QStringList names = outputNames(romId);
    const qsizetype channels = std::min(names.size(), outputs.size());
    QList<ReadingValue> values;
    for (qsizetype channel = 0; channel < channels; ++channel)
        values.append(
            {QStringLiteral("PIO.") + names[channel], kStateUnit, outputs[channel].on ? 1.0 : 0.0});
    for (qsizetype channel = 0; channel < channels; ++channel)
        values.append({QStringLiteral("sensed.") + names[channel], kStateUnit,
                       outputs[channel].sensedHigh ? 1.0 : 0.0});
    return values;
}

} // namespace quentaris
