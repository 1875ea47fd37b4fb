#include "switches/SwitchOutputs.h"

#include "switches/Ds2408Switch.h"
#include "switches/Ds2413Switch.h"

namespace quentaris {

OutputStates outputsOf(const Ds2413State& state) {
    OutputStates outputs;
    for (int channel = 0; channel < kDs2413Channels; ++channel)
        outputs.append({state.outputOn[channel], state.sensedHigh[channel]});
    return outputs;
}

OutputStates outputsOf(const Ds2408State& state) {
    OutputStates outputs;
    for (int channel = 0; channel < kDs2408Channels; ++channel)
        outputs.append({state.outputOn(channel), state.sensedHigh(channel)});
    return outputs;
}

namespace {

template <typename State> std::optional<OutputStates> outputsOf(const std::optional<State>& state) {
    if (!state)
        return std::nullopt;
    return outputsOf(*state);
}

template <typename State>
SwitchOutcomeOf<OutputStates> outcomeOf(const SwitchOutcomeOf<State>& outcome) {
    return {outcome.result, outputsOf(outcome.state)};
}

} // namespace

std::optional<SwitchModel> switchModelOf(const QString& romId) {
    if (isDs2413(romId))
        return SwitchModel{QStringLiteral("DS2413"), {QStringLiteral("A"), QStringLiteral("B")}};
    if (!isDs2408(romId))
        return std::nullopt;
    SwitchModel model{QStringLiteral("DS2408"), {}};
    for (int channel = 0; channel < kDs2408Channels; ++channel)
        model.outputNames.append(QString::number(channel));
    return model;
}

std::optional<OutputStates> readOutputs(Station& station, const QString& romId) {
    if (isDs2413(romId))
        return outputsOf(readDs2413(station, romId));
    if (isDs2408(romId))
        return outputsOf(readDs2408(station, romId));
    return std::nullopt;
}

SwitchOutcomeOf<OutputStates> switchOutput(Station& station, const QString& romId, int channel,
                                           bool on) {
    const std::optional<SwitchModel> model = switchModelOf(romId);
    if (!model || channel < 0 || channel >= model->outputNames.size())
        return {SwitchResult::Unreadable, std::nullopt};
    if (isDs2413(romId))
        return outcomeOf(switchDs2413(station, romId, channel, on));
    return outcomeOf(switchDs2408(station, romId, channel, on));
}

} // namespace quentaris
