#pragma once

#include "sim/FunctionBytes.h"
#include "sim/Slave.h"

#include <QByteArray>
#include <array>

namespace quentaris::sim {

// A DS2423 4 kbit RAM with counters (family 1Dh): 16 pages of 32 bytes. Pages 12 and 13 have
// write cycle counters, pages 14 and 15 count the falling edges on inputs A and B.
// READ MEMORY + COUNTER (A5h) takes TA1 TA2 and sends from there to the end of the page, the
// page's counter (LSB first), 32 zero bits and the inverted CRC16 (over command, address and
// all that for the first page, over the data, counter and zeros for the next), then each
// following page whole, until a reset; past the last page only 1s. READ MEMORY (F0h) sends the
// memory from TA1 TA2 to its end, then 1s. Nothing is written: the RAM holds what a test sets.
class Ds2423 final : public Slave {
public:
    static constexpr quint8 kFamily = 0x1D;
    static constexpr quint8 kReadMemory = 0xF0;
    static constexpr quint8 kReadMemoryCounter = 0xA5;
    static constexpr int kPages = 16;
    static constexpr int kPageBytes = 32;
    static constexpr int kFirstCounterPage = 12;
    static constexpr int kInputAPage = 14;
    static constexpr int kInputBPage = 15;
    // What a page without a counter sends in its place.
    static constexpr quint32 kNoCounter = 0xFFFFFFFF;

    explicit Ds2423(const RomCode& rom) : Slave(rom) {}

    // The counter sent with `page`: kNoCounter below page 12.
    quint32 counter(int page) const;
    // Sets the counter of page 12 to 15.
    void setCounter(int page, quint32 value);
    // `edges` falling edges on input A (0) or B (1): its counter goes up by that many.
    void countFallingEdges(int input, quint32 edges = 1);
    // Sets the RAM from `address` on (wrapping at the end of the memory).
    void setMemory(int address, const QByteArray& bytes);

    // After `skipping` good ones, the next `count` pages sent by READ MEMORY + COUNTER go out
    // with their check word damaged, so that a master's check has something to catch.
    void damagePageCrcs(int count, int skipping = 0) {
        damagedPages_ = count;
        goodPagesFirst_ = skipping;
    }

protected:
    void enterFunctionLayer() override;
    bool functionDrive() const override;
    void functionSlotEnded(bool level) override;

private:
    enum class Function { Command, TakeAddressLow, TakeAddressHigh, Send, Ignore };

    void byteTaken(quint8 byte);
    // The bytes of the page at address_ as they go out, built when its first byte is due: the
    // counter is what it is then, and a page the master never reads counts for no fault.
    void preparePage() const;

    std::array<quint8, kPages * kPageBytes> memory_{};
    std::array<quint32, kPages - kFirstCounterPage> counters_{};
    Function function_ = Function::Ignore;
    quint8 command_ = 0;
    mutable FunctionBytes bytes_;
    // The memory address whose page comes next; past the memory only 1s go out.
    mutable int address_ = 0;
    // The first page of a READ MEMORY + COUNTER: its check word covers command and address too.
    mutable bool firstPage_ = true;
    mutable int damagedPages_ = 0;
    mutable int goodPagesFirst_ = 0;
};

} // namespace quentaris::sim
