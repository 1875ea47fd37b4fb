#pragma once

#include "sim/FunctionBytes.h"
#include "sim/Slave.h"

#include <array>
#include <optional>

namespace quentaris::sim {

inline constexpr quint8 kFamilyDS18S20 = 0x10;
inline constexpr quint8 kFamilyDS1822 = 0x22;
inline constexpr quint8 kFamilyDS18B20 = 0x28;
inline constexpr quint8 kFamilyDS28EA00 = 0x42;

bool isTemperatureFamily(quint8 family);

// A DS18S20, DS1822 or DS18B20 (by the family in its ROM code). It converts at once to the
// temperature set on it, and holds its scratchpad and EEPROM (TH, TL, config) as the real one.
// Any family other than 10h converts as the DS18B20 does (the DS28EA00 derives from it).
class TemperatureSensor : public Slave {
public:
    using Scratchpad = std::array<quint8, 9>;

    TemperatureSensor(const RomCode& rom, double celsius);

    quint8 family() const { return rom()[0]; }

    // The temperature the next CONVERT T measures (-55..125 degC); ends setRawScratchpad().
    void setTemperature(double celsius);
    double temperature() const { return celsius_; }

    // Parasite-powered sensors answer 0 to READ POWER SUPPLY, and carry out CONVERT T and COPY
    // SCRATCHPAD only when the master's strong pull-up follows the command before any reset or
    // time slot; without it the scratchpad or EEPROM stays as it was.
    void setParasitePower(bool parasite) { parasite_ = parasite; }
    bool parasitePower() const { return parasite_; }

    // Puts bytes 0..7 into the scratchpad as they are (for values no temperature gives) and keeps
    // them through conversions until setTemperature(); byte 8 is their CRC.
    void setRawScratchpad(const std::array<quint8, 8>& bytes);

    // Bytes 0..8 as READ SCRATCHPAD sends them when undamaged.
    Scratchpad scratchpad() const;

    // The next `reads` READ SCRATCHPADs (every one when nullopt, none when 0) send byte 8 wrong
    // and bytes 0..7 as they are, so that a master's CRC check and its retry have work.
    void damageScratchpadCrc(std::optional<int> reads);

    // While on, the sensor reads as one that has not converted since power-on: its temperature
    // bytes go back to the power-on 85 degC and CONVERT T changes nothing, alarm flag included.
    void setStuckAtPowerOn(bool stuck);

    // A clone that takes WRITE SCRATCHPAD's configuration byte without a word but keeps
    // converting at 12 bits, and reads its configuration back as 12 bits.
    void setIgnoresResolution(bool ignores) { ignoresResolution_ = ignores; }

    // A sensor whose EEPROM keeps its bytes on COPY SCRATCHPAD (worn out, or its write cut short)
    // while the bus sees nothing of it: COPY SCRATCHPAD is never answered.
    void setEepromWriteFails(bool fails) { eepromWriteFails_ = fails; }

    // A DS18B20 or DS1822 that leaves the register bits below its resolution set (the datasheets
    // call them undefined) instead of zeroing them.
    void setLeavesUndefinedBitsSet(bool leaves) { leavesUndefinedBitsSet_ = leaves; }

    // Power off and on: the scratchpad's TH, TL and config come back from the EEPROM and the
    // temperature reads the power-on 85 degC until the next conversion.
    void powerCycle();

    // TH, TL and (families 22h/28h) the config byte as stored by COPY SCRATCHPAD.
    std::array<quint8, 3> eeprom() const { return eeprom_; }

    // Set by each conversion: the integer degrees reached TH or fell to TL.
    bool alarm() const override { return alarm_; }

    void strongPullUp() override;

protected:
    void enterFunctionLayer() override;
    void lineActive() override { awaitingPower_ = PoweredWork::None; }
    bool functionDrive() const override;
    // An unknown command leaves the sensor driving 1s until the next reset.
    void functionSlotEnded(bool level) override;

private:
    enum class Function { Command, SendScratchpad, WriteScratchpad, Answer, Ignore };
    // What a parasite-powered sensor waits to do on the strong pull-up.
    enum class PoweredWork { None, Convert, Copy };

    void functionCommand(quint8 command);
    void writtenByte(quint8 byte);
    void convert();
    void copyScratchpad();
    void loadPowerOnReading();
    void recallEeprom();
    int resolutionBits() const;

    double celsius_;
    bool parasite_ = false;
    PoweredWork awaitingPower_ = PoweredWork::None;
    bool ignoresResolution_ = false;
    bool eepromWriteFails_ = false;
    bool leavesUndefinedBitsSet_ = false;
    bool holdRaw_ = false;
    bool stuckAtPowerOn_ = false;
    // READ SCRATCHPADs still to damage; nullopt for every one.
    std::optional<int> damagedReads_ = 0;
    bool alarm_ = false;
    std::array<quint8, 8> pad_{};
    std::array<quint8, 3> eeprom_{};

    Function function_ = Function::Command;
    FunctionBytes bytes_;
    int bytesWritten_ = 0;
    bool answerLevel_ = true;
};

} // namespace quentaris::sim
