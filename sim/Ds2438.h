#pragma once

#include "sim/FunctionBytes.h"
#include "sim/Slave.h"

#include <array>

namespace quentaris::sim {

// A DS2438 smart battery monitor (family 26h): a temperature sensor and a voltage A/D converter
// that measures either its supply VDD or its input VAD (where a humidity sensor such as the
// HIH-4000 hangs). Its memory is 8 pages of 8 bytes, each with a scratchpad of its own:
//   WRITE SCRATCHPAD (4Eh) p, then up to 8 bytes     RECALL MEMORY (B8h) p: page into scratchpad
//   COPY SCRATCHPAD (48h) p: scratchpad into page    READ SCRATCHPAD (BEh) p: 8 bytes, CRC8, 1s
//   CONVERT T (44h), CONVERT V (B4h): into page 0, done at once (read slots then give 1s)
// Page 0 holds the status/configuration byte, the temperature (1/256 degC, the lowest 3 bits 0:
// 0.03125 degC steps), the voltage (10 mV, 10 bits), the current (always 0 here) and the
// threshold; only the configuration bits and the threshold take a copy, and the configuration
// bits also take effect when written into the scratchpad. The current A/D and its accumulators
// are not modelled.
class Ds2438 final : public Slave {
public:
    using Page = std::array<quint8, 8>;

    static constexpr quint8 kFamily = 0x26;
    static constexpr quint8 kConvertT = 0x44;
    static constexpr quint8 kConvertV = 0xB4;
    static constexpr quint8 kWriteScratchpad = 0x4E;
    static constexpr quint8 kCopyScratchpad = 0x48;
    static constexpr quint8 kRecallMemory = 0xB8;
    static constexpr quint8 kReadScratchpad = 0xBE;
    static constexpr int kPages = 8;
    // Status/configuration: IAD, CA, EE and AD set, no conversion busy.
    static constexpr quint8 kPowerOnStatus = 0x0F;
    // AD: 1 converts VDD, 0 converts VAD.
    static constexpr quint8 kAdBit = 0x08;
    // A fresh supply and an HIH-4000 at about 50 %RH at 20 degC.
    static constexpr double kDefaultVdd = 5.0;
    static constexpr double kDefaultVad = 2.37;

    Ds2438(const RomCode& rom, double celsius);

    // What the next CONVERT T and CONVERT V measure.
    void setTemperature(double celsius) { celsius_ = celsius; }
    void setVdd(double volts) { vdd_ = volts; }
    void setVad(double volts) { vad_ = volts; }
    double temperature() const { return celsius_; }
    double vdd() const { return vdd_; }
    double vad() const { return vad_; }

    // The memory page, as RECALL MEMORY would bring it into the scratchpad.
    const Page& page(int index) const { return memory_.at(index); }

    // After `skipping` good ones, the next `count` READ SCRATCHPADs send a wrong CRC (the data as
    // it is), so that a master's check has something to catch.
    void damageScratchpadCrcs(int count, int skipping = 0) {
        damagedReads_ = count;
        goodReadsFirst_ = skipping;
    }

protected:
    void enterFunctionLayer() override;
    bool functionDrive() const override;
    void functionSlotEnded(bool level) override;

private:
    enum class Function { Command, TakePage, Write, Send, Ignore };

    void byteTaken(quint8 byte);
    void commandWithPage(quint8 page);
    // The configuration bits (IAD, CA, EE, AD) of the status byte set from a written byte.
    void takeConfiguration(quint8 byte);
    // Sends the scratchpad page and its CRC as READ SCRATCHPAD does, faults included.
    void sendScratchpad();

    double celsius_;
    double vdd_ = kDefaultVdd;
    double vad_ = kDefaultVad;
    std::array<Page, kPages> memory_{};
    std::array<Page, kPages> scratchpads_{};

    Function function_ = Function::Ignore;
    quint8 command_ = 0;
    int page_ = 0;
    FunctionBytes bytes_;
    int written_ = 0;
    int damagedReads_ = 0;
    int goodReadsFirst_ = 0;
};

} // namespace quentaris::sim
