#pragma once

#include "rom/RomIdText.h"

#include <QByteArray>
#include <optional>

namespace quentaris::owserver {

// Where a request's path leads: the bus's directory, a device, one of its properties, the
// simultaneous directory or the alarm directory, each also below /uncached.
struct BusPath {
    enum class Place { Root, Device, Property, Simultaneous, SimultaneousProperty, Alarm };
    Place place = Place::Root;
    bool uncached = false;
    RomBytes code{};     // Device, Property
    QByteArray property; // Property, SimultaneousProperty
    // The path without a trailing slash, as the entries of its listing begin ("" for the bus's
    // directory, "/uncached/28.010000000000" for a device below /uncached).
    QByteArray prefix;

    bool isDirectory() const {
        return place != Place::Property && place != Place::SimultaneousProperty;
    }
};

// The place a path names; nullopt for a path that names none (an empty step "//", a device name
// that is none, a step below a property, a property with a trailing slash). The leading slash
// may be missing. Whether the device or property exists is the namespace's to say.
std::optional<BusPath> parsePath(QByteArrayView path);

} // namespace quentaris::owserver
